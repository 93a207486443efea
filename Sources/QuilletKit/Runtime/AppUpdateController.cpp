/*
 * Wraps an updater behind the properties the menu bar reads. The constructor makes the controller
 * the updater's delegate and forwards its change signals. Update announcements and session ends
 * flip updateAvailable, while canCheckForUpdates and notificationsEnabled are read from the
 * updater on every call. createSystem builds the feed updater over the user defaults and keeps the
 * settings adapter beside it. A failed start leaves one lasting message for the user.
 */
#include "QuilletKit/Runtime/AppUpdateController.h"

#include "QuilletKit/Platform/UserDefaults.h"
#include "QuilletKit/Platform/ProductIdentity.h"

#include "Corvane/FeedUpdater.h"
#include "Corvane/UpdateDialogDriver.h"
#include "Corvane/UpdaterSettings.h"

#include "Concurrency/SystemWallClock.h"

namespace QuilletKit {

namespace {

// The feed updater keeps its feed and the automatic-check switch in the application's user defaults.
class UserDefaultsUpdaterSettings final : public Corvane::UpdaterSettings
{
public:
    explicit UserDefaultsUpdaterSettings(UserDefaults &defaults)
        : m_defaults(defaults)
    {}

    // The updater's keys are read from and written to the user defaults unchanged.
    QVariant value(const QString &key) const override { return m_defaults.value(key); }
    void setValue(const QString &key, const QVariant &value) override { m_defaults.setValue(key, value); }

private:
    UserDefaults &m_defaults;
};

} // namespace

const QString &AppUpdateController::unavailableText()
{
    static const QString text =
        QStringLiteral("Updates are unavailable. Please download the latest app from the website.");
    return text;
}

AppUpdateController::AppUpdateController(std::unique_ptr<AppUpdating> updater, QObject *parent)
    : QObject(parent)
    , m_boundary(QStringLiteral("AppUpdateController"))
    , m_updater(std::move(updater))
{
    Q_ASSERT(m_updater);
    // The destructor clears this registration again.
    m_updater->setDelegate(this);
    AppUpdating *observed = m_updater.get();
    // willChange follows both the will-change and the changed signal, so observers of the whole
    // object hear about it before and after.
    connect(observed, &AppUpdating::canCheckForUpdatesWillChange, this, &AppUpdateController::willChange);
    connect(observed, &AppUpdating::canCheckForUpdatesChanged, this, &AppUpdateController::willChange);
    connect(observed, &AppUpdating::canCheckForUpdatesChanged, this, &AppUpdateController::canCheckForUpdatesChanged);
    connect(observed, &AppUpdating::automaticallyChecksForUpdatesWillChange, this, &AppUpdateController::willChange);
    connect(observed, &AppUpdating::automaticallyChecksForUpdatesChanged, this, &AppUpdateController::willChange);
    // The automatic-check switch is what the notificationsEnabled property exposes, so its change
    // notice is renamed here.
    connect(observed, &AppUpdating::automaticallyChecksForUpdatesChanged, this,
            &AppUpdateController::notificationsEnabledChanged);
}

AppUpdateController::~AppUpdateController()
{
    // The delegate is cleared before the members are destroyed, so the updater has no pointer to a
    // controller being torn down.
    m_updater->setDelegate(nullptr);
}

std::unique_ptr<AppUpdateController> AppUpdateController::createSystem(UserDefaults &defaults,
                                                                       Concurrency::Scheduler &scheduler)
{
    // This is static, so the clock lasts until the process ends and outlives any updater built
    // here.
    static const Concurrency::SystemWallClock wallClock;
    auto settings = std::make_unique<UserDefaultsUpdaterSettings>(defaults);
    auto controller = std::make_unique<AppUpdateController>(std::make_unique<Corvane::FeedUpdater>(
        *settings, ProductIdentity::releaseVersion, std::make_unique<Corvane::NetworkUpdateFeedFetcher>(),
        std::make_unique<Corvane::UpdateDialogDriver>(ProductIdentity::bundleDisplayName), scheduler, wallClock));
    // The updater got a reference to *settings before this move, and moving the unique_ptr keeps
    // the same object. m_updaterSettings is declared before m_updater, so it is destroyed after
    // the updater.
    controller->m_updaterSettings = std::move(settings);
    return controller;
}

void AppUpdateController::start()
{
    QString error;
    // A successful start returns quietly. A failure is reported with the updater's error text.
    if (m_updater->start(&error)) {
        return;
    }
    m_boundary.report(QStringLiteral("Updater unavailable: ") + error);
    // The message is set only once: a second failed start reports again but sends no change
    // notices.
    if (m_unavailableMessage) {
        return;
    }
    // willChange goes out before the value changes, and the property's own notice goes out after.
    Q_EMIT willChange();
    m_unavailableMessage = unavailableText();
    Q_EMIT unavailableMessageChanged();
}

void AppUpdateController::checkForUpdates()
{
    m_updater->checkForUpdates();
}

bool AppUpdateController::canCheckForUpdates() const
{
    return m_updater->canCheckForUpdates();
}

bool AppUpdateController::notificationsEnabled() const
{
    return m_updater->automaticallyChecksForUpdates();
}

void AppUpdateController::setNotificationsEnabled(bool enabled)
{
    m_updater->setAutomaticallyChecksForUpdates(enabled);
}

void AppUpdateController::updateWillBeShown(bool shownByDriver, const AvailableUpdate &update, bool userInitiated)
{
    // The arguments are ignored. Any announced update marks one available, whether the user asked
    // or a schedule did, until its session finishes.
    Q_UNUSED(shownByDriver)
    Q_UNUSED(update)
    Q_UNUSED(userInitiated)
    setUpdateAvailable(true);
}

void AppUpdateController::updateSessionWillFinish()
{
    setUpdateAvailable(false);
}

void AppUpdateController::setUpdateAvailable(bool available)
{
    // Equal values return early, so only real changes are signalled. Two announcements in a row
    // emit signals only for the first.
    if (m_updateAvailable == available) {
        return;
    }
    Q_EMIT willChange();
    m_updateAvailable = available;
    Q_EMIT updateAvailableChanged();
}

} // namespace QuilletKit
