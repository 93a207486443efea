/*
 * Drives the launch-at-startup row and the updates section through HostScript, which finds
 * controls on the simulated desktop by their listed text and clicks them. Each test gets a fresh
 * virtual scheduler, a simulated desktop built from a generated scenario, and a host script. The
 * startup test points XDG_CONFIG_HOME at a temporary folder so that the autostart entry file can
 * be checked on disk. The updates test gives the null controller two scripted replies, and each
 * check uses up one of them.
 */
#include "Corvane/AppUpdateController.h"
#include "Corvane/AutostartEntry.h"
#include "Corvane/FeedUpdater.h"
#include "Corvane/LaunchAtStartup.h"
#include "Corvane/LaunchAtStartupRow.h"
#include "Corvane/UpdaterSettings.h"
#include "Corvane/UpdatesSection.h"
#include "MenuBar/HostScript.h"

#include "PlatformHost/Scenario.h"

#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

using namespace Corvane;

namespace {

// A page of the given width holding `content`, as a popover would hold it.
struct Page
{
    // Fixes the width at 340 so the content is laid out at popover width. The layout reparents the
    // content into the page, so it is destroyed with the Page. HostScript::show makes the page
    // visible on the simulated desktop, where clicks can reach it.
    explicit Page(QWidget *content)
    {
        page.setFixedWidth(340);
        (new QVBoxLayout(&page))->addWidget(content);
        HostScript::show(page);
    }

    QWidget page;
};

} // namespace

// The kit's launch-at-startup row and updates section on the simulated desktop, clicked as a person does.
class tst_InspectorKitOnTheDesktop : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void launchAtStartupWritesAndRemovesTheEntry();
    void updatesSectionChecksAndSwitches();

private:
    std::unique_ptr<TestSupport::VirtualScheduler> m_scheduler;
    std::unique_ptr<PlatformHost::SimulatedDesktop> m_desktop;
    std::unique_ptr<HostScript> m_host;
};

void tst_InspectorKitOnTheDesktop::init()
{
    m_scheduler = std::make_unique<TestSupport::VirtualScheduler>();
    // The desktop runs its timers on the virtual scheduler, and it is built from a freshly
    // generated scenario each time.
    m_desktop = std::make_unique<PlatformHost::SimulatedDesktop>(PlatformHost::Scenario::generate(), *m_scheduler);
    m_host = std::make_unique<HostScript>(*m_desktop, *m_scheduler);
}

// Resets in reverse order of creation. The host holds references to the desktop and the scheduler,
// and the desktop holds one to the scheduler, so each object goes before what it was built on.
void tst_InspectorKitOnTheDesktop::cleanup()
{
    m_host.reset();
    m_desktop.reset();
    m_scheduler.reset();
}

void tst_InspectorKitOnTheDesktop::launchAtStartupWritesAndRemovesTheEntry()
{
    QTemporaryDir configHome;
    const QByteArray previousConfigHome = qgetenv("XDG_CONFIG_HOME");
    // The scope guard restores the previous value even when a QVERIFY returns early.
    qputenv("XDG_CONFIG_HOME", configHome.path().toUtf8());
    const auto restore = qScopeGuard([&previousConfigHome] { qputenv("XDG_CONFIG_HOME", previousConfigHome); });
    // The entry is the id plus ".desktop", inside the autostart folder under the temporary config
    // home.
    const QString entryPath = configHome.filePath(QStringLiteral("autostart/org.example.mapper.desktop"));
    LaunchAtStartup login(QStringLiteral("org.example.mapper"), QStringLiteral("Mapper"));
    Page page(new LaunchAtStartupRow(&login));

    // The first click turns launching on. The entry file and the model's state are only checked
    // after the event loop has had its turn.
    QVERIFY(m_host->click(QStringLiteral("Launch at Startup"), QStringLiteral("text")));
    // The toggle runs on the turn after the click, as in the running program's event loop.
    QCoreApplication::processEvents();
    QVERIFY(QFileInfo(entryPath).isFile());
    QVERIFY(login.isEnabled());

    // The second click on the same control turns it off, and the file is removed.
    QVERIFY(m_host->click(QStringLiteral("Launch at Startup"), QStringLiteral("text")));
    QCoreApplication::processEvents();
    QVERIFY(!QFileInfo::exists(entryPath));
    QVERIFY(!login.isEnabled());
}

void tst_InspectorKitOnTheDesktop::updatesSectionChecksAndSwitches()
{
    InMemoryUpdaterSettings settings;
    // An https feed and a base64 key of 32 bytes make a configuration that the controller accepts,
    // so start() builds an updater.
    settings.setValue(FeedUpdater::feedUrlKey, QStringLiteral("https://updates.example.org/feed.json"));
    settings.setValue(FeedUpdater::publicKeyKey, QString::fromLatin1(QByteArray(32, 'k').toBase64()));
    const QDateTime checkedAt = QDateTime::fromSecsSinceEpoch(1'800'000'000);
    // The replies are used in order, one per check: the first check reads up to date, the second
    // finds version 2.1.
    const auto updates =
        AppUpdateController::create_null(settings, {UpdateCheckReply::upToDate(checkedAt),
                                                    UpdateCheckReply::available(QStringLiteral("2.1"), checkedAt)});
    // Must come before any click, because the controller ignores checks while it has no updater.
    updates->start();
    Page page(new UpdatesSection(updates.get()));
    QVERIFY(m_host->isListed(QStringLiteral("Not checked yet"), QStringLiteral("text")));

    QVERIFY(m_host->click(QStringLiteral("Check for Updates"), QStringLiteral("text")));
    QVERIFY(m_host->isListed(QStringLiteral("Up to date"), QStringLiteral("text")));

    QVERIFY(m_host->click(QStringLiteral("Update Notifications"), QStringLiteral("text")));
    QVERIFY(updates->notificationsEnabled());

    // Uses the second reply. Once an update is available, the section swaps the check button for
    // an install button.
    QVERIFY(m_host->click(QStringLiteral("Check for Updates"), QStringLiteral("text")));
    QVERIFY(m_host->isListed(QStringLiteral("Version 2.1 available"), QStringLiteral("text")));
    QVERIFY2(!m_host->isListed(QStringLiteral("Check for Updates"), QStringLiteral("text")),
             "the install button is the way to check now");
    // The test expects that clicking Install leaves the outcome at checking, because no scripted
    // reply is left to answer.
    QVERIFY(m_host->click(QStringLiteral("Install\u2026"), QStringLiteral("text")));
    QCOMPARE(updates->checkOutcome().kind, AppUpdateController::CheckOutcome::Kind::checking);
}

QTEST_MAIN(tst_InspectorKitOnTheDesktop)
#include "tst_InspectorKitOnTheDesktop.moc"
