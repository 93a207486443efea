/*
 * Uses BrowserLauncher::create_null, whose flag decides whether each open succeeds or fails, to
 * check the reported outcome, its change signal and the navigation history.
 */
#include "Corvane/BrowserLauncher.h"

#include <QSignalSpy>
#include <QtTest>

using namespace Corvane;

// The launcher over an in-memory workspace: what it reports of each attempt and what it remembers.
class tst_BrowserLauncher : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void reportsTheLastAttemptAndNotifiesOnlyOnChange_data();
    void reportsTheLastAttemptAndNotifiesOnlyOnChange();
    void remembersEveryAddressInCallOrder();
};

void tst_BrowserLauncher::reportsTheLastAttemptAndNotifiesOnlyOnChange_data()
{
    QTest::addColumn<bool>("accepts");
    QTest::addColumn<BrowserLauncher::Outcome>("outcome");
    QTest::newRow("a workspace that opens") << true << BrowserLauncher::Outcome::opened;
    QTest::newRow("a workspace that refuses") << false << BrowserLauncher::Outcome::failed;
}

void tst_BrowserLauncher::reportsTheLastAttemptAndNotifiesOnlyOnChange()
{
    QFETCH(bool, accepts);
    QFETCH(BrowserLauncher::Outcome, outcome);
    const std::unique_ptr<BrowserLauncher> launcher = BrowserLauncher::create_null(accepts);
    // Before any open, the outcome is notAttempted.
    QCOMPARE(launcher->outcome(), BrowserLauncher::Outcome::notAttempted);
    QSignalSpy changed(launcher.get(), &BrowserLauncher::outcomeChanged);

    launcher->open(QUrl(QStringLiteral("https://example.org/a")));
    QCOMPARE(launcher->outcome(), outcome);
    // A refusing workspace still moves the outcome, here to failed, and emits one change.
    QCOMPARE(changed.size(), 1);

    launcher->open(QUrl(QStringLiteral("https://example.org/b")));
    QCOMPARE(launcher->outcome(), outcome);
    // The second open gives the same outcome, so outcomeChanged still has fired only once, for the
    // change away from notAttempted.
    QCOMPARE(changed.size(), 1);
}

void tst_BrowserLauncher::remembersEveryAddressInCallOrder()
{
    // The workspace refuses, yet every address is still remembered.
    const std::unique_ptr<BrowserLauncher> launcher = BrowserLauncher::create_null(false);
    // Taken before the calls: the same history sees them.
    const std::shared_ptr<const BrowserNavigationHistory> history = launcher->track_navigations();
    const QUrl site(QStringLiteral("https://example.org/"));
    const QUrl page(QStringLiteral("https://example.org/about"));

    launcher->open(site);
    launcher->open(page);
    // The repeated address becomes a new entry; the history keeps duplicates.
    launcher->open(site);

    QCOMPARE(history->urls(), (QList<QUrl>{site, page, site}));
    // track_navigations returns the same shared history object each time.
    QCOMPARE(launcher->track_navigations(), history);
}

QTEST_GUILESS_MAIN(tst_BrowserLauncher)
#include "tst_BrowserLauncher.moc"
