/*
 * Tests the windows UpdateDialogDriver shows, without a real browser. A UrlRecorder registered for
 * the whole run as the https URL handler collects the pages that buttons ask the desktop to open.
 * After each action, the test flushes pending deferred deletions so that a QPointer to a window
 * turns null only if the driver really deleted it. Each test then compares the recorded URLs, how
 * many times the dismissal callback ran, and whether the window survived.
 */
#include "Corvane/UpdateDialogDriver.h"

#include <QDesktopServices>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

using namespace Corvane;

namespace {

// Stands in for the desktop's browser.
class UrlRecorder : public QObject
{
    Q_OBJECT

public:
    // URLs in the order they arrive; the recorder lives across all tests, so the data-driven test
    // clears it at the start of each row.
    QList<QUrl> opened;

public Q_SLOTS:
    // Must stay a slot named open, because setUrlHandler reaches it by the method name given as a
    // string.
    void open(const QUrl &url) { opened.append(url); }
};

// Returns the first push button whose text matches exactly, or null, which callers check with
// QVERIFY before clicking.
QPushButton *button(QDialog *window, const QString &text)
{
    for (QPushButton *candidate : window->findChildren<QPushButton *>()) {
        if (candidate->text() == text) {
            return candidate;
        }
    }
    return nullptr;
}

// Without this, a window ended with deleteLater would still exist and its QPointer would not yet
// be null.
void processDeletions()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Shared by every test; the data rows build their expected URL lists from its fields, so the two
// stay in step.
const AvailableUpdate update{QStringLiteral("1.3.0"), QUrl(QStringLiteral("https://example.org/notes")),
                             QUrl(QStringLiteral("https://example.org/download"))};

} // namespace

class tst_UpdateDialogDriver : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void buttonsOpenPagesAndEndTheAnnouncement_data();
    void buttonsOpenPagesAndEndTheAnnouncement();
    void aNewerMessageReplacesTheWindow();
    void outsideTextIsShownAsPlainText();

private:
    // A member, so it outlives each test's driver and windows; it is unregistered in
    // cleanupTestCase.
    UrlRecorder m_browser;
};

void tst_UpdateDialogDriver::initTestCase()
{
    // Both URLs in the shared update are https, so every page a button opens lands in m_browser.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &m_browser, "open");
}

void tst_UpdateDialogDriver::cleanupTestCase()
{
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
}

void tst_UpdateDialogDriver::buttonsOpenPagesAndEndTheAnnouncement_data()
{
    QTest::addColumn<QString>("buttonText");
    QTest::addColumn<QList<QUrl>>("opened");
    QTest::addColumn<bool>("ends");

    // Download opens its page and ends the announcement, Release Notes opens its page but keeps
    // the window, and Later opens nothing but ends it.
    QTest::newRow("download page") << QStringLiteral("Open Download Page") << QList<QUrl>{update.downloadPageUrl}
                                   << true;
    QTest::newRow("release notes") << QStringLiteral("Release Notes") << QList<QUrl>{update.releaseNotesUrl} << false;
    QTest::newRow("later") << QStringLiteral("Later") << QList<QUrl>{} << true;
}

void tst_UpdateDialogDriver::buttonsOpenPagesAndEndTheAnnouncement()
{
    QFETCH(QString, buttonText);
    QFETCH(QList<QUrl>, opened);
    QFETCH(bool, ends);
    m_browser.opened.clear();
    UpdateDialogDriver driver(QStringLiteral("Verrow"));
    int dismissals = 0;
    driver.showUpdate(update, [&] { ++dismissals; });
    QPointer<QDialog> window = driver.currentWindow();
    QVERIFY(window && window->isVisible());
    QVERIFY(button(window, buttonText));

    button(window, buttonText)->click();
    processDeletions();

    QCOMPARE(m_browser.opened, opened);
    // When a row ends the announcement, the callback must run exactly once and the window must be
    // deleted; otherwise neither happens.
    QCOMPARE(dismissals, ends ? 1 : 0);
    QCOMPARE(window.isNull(), ends);
}

void tst_UpdateDialogDriver::aNewerMessageReplacesTheWindow()
{
    UpdateDialogDriver driver(QStringLiteral("Verrow"));
    int dismissals = 0;
    driver.showUpdate(update, [&] { ++dismissals; });
    QPointer<QDialog> announcement = driver.currentWindow();

    // Showing another message over the announcement counts as ending it, so its dismissal callback
    // fires once.
    driver.showUpToDate(QStringLiteral("1.2.4"));
    processDeletions();

    QVERIFY(announcement.isNull());
    QCOMPARE(dismissals, 1);
    QVERIFY(driver.currentWindow() && driver.currentWindow()->isVisible());
}

void tst_UpdateDialogDriver::outsideTextIsShownAsPlainText()
{
    UpdateDialogDriver driver(QStringLiteral("Verrow"));
    // The reason carries HTML link markup; plain-text format means it appears literally rather
    // than as a clickable link.
    const QString reason = QStringLiteral("server replied: <a href=\"https://evil.example\">click</a>");

    driver.showCheckFailed(reason);

    const QList<QLabel *> labels = driver.currentWindow()->findChildren<QLabel *>();
    // Looks for a label whose text equals the whole reason, so any rewriting of the text also
    // fails the test.
    const auto shown = std::find_if(labels.begin(), labels.end(), [&](QLabel *l) { return l->text() == reason; });
    QVERIFY(shown != labels.end());
    QCOMPARE((*shown)->textFormat(), Qt::PlainText);
}

QTEST_MAIN(tst_UpdateDialogDriver)
#include "tst_UpdateDialogDriver.moc"
