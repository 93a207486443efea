/*
 * Tests Degradation::boundary, a named logging point that unwraps an optional. A present value
 * passes through with no log. An absent one logs one critical line "source: message" under the
 * category "QuilletKit.<source>" and yields either an empty optional or the given fallback. The
 * last case runs boundaries from four threads and checks that every line arrives with the right
 * category.
 */
#include "QuilletKit/Platform/Degradation.h"
#include "Support/LogCapture.h"

#include <QtTest>

using namespace QuilletKit;

class tst_Degradation : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void presentValuePassesSilently_data();
    void presentValuePassesSilently();
    void absentValueLogsOneLine_data();
    void absentValueLogsOneLine();
    void fallbackFormYieldsFallback();
    void usableFromManyThreads();
};

void tst_Degradation::presentValuePassesSilently_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("ordinary") << QStringLiteral("name");
    // An empty string and a value equal to the fallback still count as present; only an empty
    // optional triggers the fallback.
    QTest::newRow("empty text") << QString();
    QTest::newRow("equal to the fallback") << QStringLiteral("fallback");
}

void tst_Degradation::presentValuePassesSilently()
{
    QFETCH(QString, value);
    TestSupport::LogCapture log;
    const auto boundary = Degradation::boundary(QStringLiteral("AppDesktopStateStore"));

    // The two-argument form hands back the optional; the three-argument form takes a fallback
    // before the message.
    QCOMPARE(boundary.require(std::optional<QString>(value), QStringLiteral("missing")), value);
    QCOMPARE(boundary.require(std::optional<QString>(value), QStringLiteral("fallback"), QStringLiteral("missing")),
             value);
    QVERIFY(log.lines().isEmpty());
}

void tst_Degradation::absentValueLogsOneLine_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("expected");
    QTest::newRow("menu bar") << QStringLiteral("MenuBarPresenter") << QStringLiteral("Status item has no button")
                              << QStringLiteral("MenuBarPresenter: Status item has no button");
    // An empty message still logs the source followed by ": ".
    QTest::newRow("empty message") << QStringLiteral("LaunchAtLoginStore") << QString()
                                   << QStringLiteral("LaunchAtLoginStore: ");
}

void tst_Degradation::absentValueLogsOneLine()
{
    QFETCH(QString, source);
    QFETCH(QString, message);
    QFETCH(QString, expected);
    TestSupport::LogCapture log;

    const std::optional<int> result = Degradation::boundary(source).require(std::optional<int>(), message);

    QVERIFY(!result);
    QCOMPARE(log.lines(), QStringList{expected});
    // The category is "QuilletKit." followed by the source name.
    QCOMPARE(log.categories(), QStringList{QStringLiteral("QuilletKit.") + source});
    QCOMPARE(log.types(), QList<QtMsgType>{QtCriticalMsg});
}

void tst_Degradation::fallbackFormYieldsFallback()
{
    TestSupport::LogCapture log;
    const auto boundary = Degradation::boundary(QStringLiteral("ActiveDesktopReader"));

    // The fallback 7.5 is returned, and the absence is still logged once.
    QCOMPARE(boundary.require(std::optional<double>(), 7.5, QStringLiteral("no frame")), 7.5);
    QCOMPARE(log.lines(), QStringList{QStringLiteral("ActiveDesktopReader: no frame")});
}

void tst_Degradation::usableFromManyThreads()
{
    TestSupport::LogCapture log;
    QList<QThread *> threads;
    for (int i = 0; i < 4; ++i) {
        threads << QThread::create([i] {
            // i % 2 gives two sources, each shared by two threads; 4 threads × 50 calls = 200
            // lines.
            const auto boundary = Degradation::boundary(QStringLiteral("Worker%1").arg(i % 2));
            for (int n = 0; n < 50; ++n) {
                boundary.require(std::optional<int>(), QStringLiteral("absent"));
            }
        });
        threads.last()->start();
    }
    for (QThread *thread : threads) {
        // Each thread is waited for before it is deleted, so no line is still in flight when the
        // count is checked.
        QVERIFY(thread->wait());
        delete thread;
    }
    QCOMPARE(log.lines().size(), 200);
    const QStringList categories = log.categories();
    QCOMPARE(QSet<QString>(categories.begin(), categories.end()),
             (QSet<QString>{QStringLiteral("QuilletKit.Worker0"), QStringLiteral("QuilletKit.Worker1")}));
}

QTEST_GUILESS_MAIN(tst_Degradation)
#include "tst_Degradation.moc"
