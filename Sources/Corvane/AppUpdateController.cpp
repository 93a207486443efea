/*
 * Validates the feed settings, then builds an updater through the factory, becomes its delegate
 * and mirrors the updater's state into its own fields. start() checks the address and key, builds
 * the updater, connects to its three change signals and reads their current values; a failed start
 * records the error and drops the updater again. Delegate callbacks from a check set the outcome,
 * the availability and the available version. Every field goes through write(), which assigns it
 * and then emits the field's signal and changed(). In create_null, ScriptedUpdater answers each
 * check at once from a list of replies.
 */
#include "Corvane/AppUpdateController.h"

#include "Corvane/FeedUpdater.h"
#include "Corvane/Logging.h"
#include "Corvane/UpdateDialogDriver.h"
#include "Corvane/UpdaterSettings.h"

#include <QNetworkReply>
#include <QUrl>

namespace Corvane {

namespace {

// Plain http is for a feed served on this machine only, as a test or a preview serves it.
bool isLoopbackHost(const QString &host)
{
    // Only these exact host strings count; the IPv6 loopback is compared with brackets, which
    // isUsableFeedAddress puts back.
    return host == QLatin1String("localhost") || host == QLatin1String("127.0.0.1") || host == QLatin1String("[::1]");
}

bool isUsableFeedAddress(const QVariant &setting)
{
    if (setting.typeId() != QMetaType::QString) {
        return false;
    }
    const QString text = setting.toString();
    // Strict mode makes the URL invalid where tolerant parsing would correct the text.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) {
        return false;
    }
    // The scheme as written: the parser would lower-case it.
    const QString scheme = text.left(text.indexOf(QLatin1Char(':')));
    // The parser drops an IPv6 address's brackets; the address itself carries them.
    const QString host =
        url.host().contains(QLatin1Char(':')) ? QLatin1Char('[') + url.host() + QLatin1Char(']') : url.host();
    return scheme == QLatin1String("https") || (scheme == QLatin1String("http") && isLoopbackHost(host));
}

// Accepts only a string that is strict base64 for exactly 32 bytes, which is 44 characters ending
// in one '='.
bool isUsablePublicKey(const QVariant &setting)
{
    if (setting.typeId() != QMetaType::QString) {
        return false;
    }
    const QString text = setting.toString();
    // Strict base64: every character of the alphabet, padded, nothing skipped (no line breaks, no spaces).
    for (const QChar c : text) {
        // isLetterOrNumber alone would let non-ASCII letters and digits through; the < 128 test
        // limits it to A–Z, a–z and 0–9.
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('+') && c != QLatin1Char('/') &&
            c != QLatin1Char('=')) {
            return false;
        }
    }
    // Unpadded input is refused here, since its length is not a multiple of 4.
    if (text.size() % 4 != 0) {
        return false;
    }
    // With AbortOnBase64DecodingErrors, any decoding error makes the result test false.
    const auto key = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    return key && key.decoded.size() == 32;
}

// Answers every check at once with the next scripted reply, as the real updater would answer after a while.
class ScriptedUpdater final : public AppUpdating
{
public:
    explicit ScriptedUpdater(QList<UpdateCheckReply> checks)
        : m_checks(std::move(checks))
    {}

    void setDelegate(AppUpdaterDelegate *delegate) override { m_receiver = delegate; }

    // Never fails: it only becomes ready and announces it, so the controller's readCanCheck then
    // reads true.
    bool start(QString *) override
    {
        m_ready = true;
        Q_EMIT canCheckForUpdatesChanged();
        return true;
    }

    void checkForUpdates() override
    {
        // Once the script is used up, a check does nothing, so the controller's outcome stays at
        // checking.
        if (m_checks.isEmpty()) {
            return;
        }
        const UpdateCheckReply reply = m_checks.takeFirst();
        // The date is recorded and announced before the delegate is told, even when there is no
        // delegate.
        m_checkedAt = reply.checkedAt;
        Q_EMIT lastUpdateCheckDateChanged();
        if (!m_receiver) {
            return;
        }
        switch (reply.kind) {
        // Both addresses of the found update are the same fixed URL; the controller reads only the
        // version.
        case UpdateCheckReply::Kind::available: {
            const QUrl placeholder(QStringLiteral("https://updates.invalid/download"));
            const AvailableUpdate update{reply.version, placeholder, placeholder};
            m_receiver->didFindValidUpdate(update);
            m_receiver->updateWillBeShown(true, update, true);
            break;
        }
        // Sets the controller's outcome to failed with this sentence, then ends the session.
        case UpdateCheckReply::Kind::unsuccessful:
            m_receiver->didAbortWithError({QStringLiteral("QNetworkReply"), QNetworkReply::NetworkSessionFailedError,
                                           QStringLiteral("This computer is not connected to the internet.")});
            m_receiver->updateSessionWillFinish();
            break;
        // didNotFindUpdate sets upToDate; the no-update error that follows keeps that outcome,
        // because didAbortWithError skips such errors.
        case UpdateCheckReply::Kind::upToDate:
            m_receiver->didNotFindUpdate();
            m_receiver->didAbortWithError(
                {UpdaterError::updaterDomain, UpdaterError::noUpdateFound, QStringLiteral("You're up to date.")});
            m_receiver->updateSessionWillFinish();
            break;
        }
    }

    bool canCheckForUpdates() const override { return m_ready; }
    bool automaticallyChecksForUpdates() const override { return m_automatic; }
    void setAutomaticallyChecksForUpdates(bool enabled) override
    {
        m_automatic = enabled;
        Q_EMIT automaticallyChecksForUpdatesChanged();
    }
    std::optional<QDateTime> lastUpdateCheckDate() const override { return m_checkedAt; }

private:
    QList<UpdateCheckReply> m_checks;
    AppUpdaterDelegate *m_receiver = nullptr;
    bool m_ready = false;
    std::optional<QDateTime> m_checkedAt;
    bool m_automatic = false;
};

} // namespace

// A function-local static is built once on first use, so callers can keep the returned reference.
const QString &AppUpdateController::notConfiguredMessage()
{
    static const QString text =
        QStringLiteral("Automatic updates are not configured for this build. Download releases from the Product Page.");
    return text;
}

AppUpdateController::AppUpdateController(UpdaterSettings &settings, UpdaterFactory makeUpdater, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_makeUpdater(std::move(makeUpdater))
{}

AppUpdateController::~AppUpdateController()
{
    dropUpdater();
}

std::unique_ptr<AppUpdateController> AppUpdateController::createSystem(UpdaterSettings &settings,
                                                                       const QString &applicationName,
                                                                       const QString &currentVersion,
                                                                       Concurrency::Scheduler &scheduler,
                                                                       const Concurrency::WallClock &wallClock)
{
    // The factory captures the scheduler and wall clock by reference, so they must outlive the
    // controller; the two strings are copied.
    return std::make_unique<AppUpdateController>(
        settings, [applicationName, currentVersion, &scheduler, &wallClock](UpdaterSettings &feed) {
            return std::make_unique<FeedUpdater>(feed, currentVersion, std::make_unique<NetworkUpdateFeedFetcher>(),
                                                 std::make_unique<UpdateDialogDriver>(applicationName), scheduler,
                                                 wallClock);
        });
}

std::unique_ptr<AppUpdateController> AppUpdateController::create_null(UpdaterSettings &settings,
                                                                      QList<UpdateCheckReply> checks)
{
    // Each updater built gets its own copy of the whole script.
    return std::make_unique<AppUpdateController>(settings, [checks = std::move(checks)](UpdaterSettings &) {
        return std::make_unique<ScriptedUpdater>(checks);
    });
}

void AppUpdateController::start()
{
    // Once an updater exists, start() does nothing; after a failed start there is none, so start()
    // can run again.
    if (m_updater) {
        return;
    }
    // With unusable settings no updater is built; only the not-configured message is recorded.
    if (!hasUsableConfiguration()) {
        write(m_unavailableMessage, std::optional(notConfiguredMessage()),
              &AppUpdateController::unavailableMessageChanged);
        return;
    }
    m_updater = m_makeUpdater(m_settings);
    // The delegate and the observations are set before start(), so signals the updater emits while
    // starting reach the controller.
    m_updater->setDelegate(this);
    observeUpdater();
    QString error;
    if (m_updater->start(&error)) {
        // Success clears any earlier message.
        write(m_unavailableMessage, std::optional<QString>(), &AppUpdateController::unavailableMessageChanged);
        return;
    }
    write(m_unavailableMessage, std::optional<QString>(QStringLiteral("Updates are unavailable: ") + error),
          &AppUpdateController::unavailableMessageChanged);
    // The updater is dropped and canCheck is forced false, because the observation that read it
    // has been disconnected.
    dropUpdater();
    write(m_canCheckForUpdates, false, &AppUpdateController::canCheckForUpdatesChanged);
    qCWarning(appUpdateControllerLog).noquote() << QStringLiteral("AppUpdateController: ") + error;
}

void AppUpdateController::checkForUpdates()
{
    // A check needs a started updater that reports it can check; otherwise the outcome is left
    // unchanged.
    if (!m_updater || !m_canCheckForUpdates) {
        return;
    }
    // The outcome is set to checking first, so an updater that answers synchronously, as
    // ScriptedUpdater does, overwrites it with the result.
    write(m_checkOutcome, CheckOutcome{CheckOutcome::Kind::checking, {}}, &AppUpdateController::checkOutcomeChanged);
    m_updater->checkForUpdates();
}

void AppUpdateController::setNotificationsEnabled(bool enabled)
{
    if (m_updater) {
        m_updater->setAutomaticallyChecksForUpdates(enabled);
    }
}

bool AppUpdateController::hasUsableConfiguration() const
{
    return isUsableFeedAddress(m_settings.value(FeedUpdater::feedUrlKey)) &&
           isUsablePublicKey(m_settings.value(FeedUpdater::publicKeyKey));
}

void AppUpdateController::observeUpdater()
{
    AppUpdating *updater = m_updater.get();
    // The lambdas capture the raw updater; dropUpdater disconnects them before the updater is
    // destroyed.
    const auto readCanCheck = [this, updater] {
        write(m_canCheckForUpdates, updater->canCheckForUpdates(), &AppUpdateController::canCheckForUpdatesChanged);
    };
    const auto readAutomatic = [this, updater] {
        write(m_notificationsEnabled, updater->automaticallyChecksForUpdates(),
              &AppUpdateController::notificationsEnabledChanged);
    };
    const auto readLastCheck = [this, updater] {
        write(m_lastCheckedAt, updater->lastUpdateCheckDate(), &AppUpdateController::lastCheckedAtChanged);
    };
    // Each observation hands over the current value at once, then every change.
    m_observations = {connect(updater, &AppUpdating::canCheckForUpdatesChanged, this, readCanCheck),
                      connect(updater, &AppUpdating::automaticallyChecksForUpdatesChanged, this, readAutomatic),
                      connect(updater, &AppUpdating::lastUpdateCheckDateChanged, this, readLastCheck)};
    readCanCheck();
    readAutomatic();
    readLastCheck();
}

void AppUpdateController::dropUpdater()
{
    // Disconnects first, then clears the delegate and destroys the updater, so no late signal or
    // callback reaches this controller.
    for (const QMetaObject::Connection &observation : std::as_const(m_observations)) {
        disconnect(observation);
    }
    m_observations.clear();
    if (m_updater) {
        m_updater->setDelegate(nullptr);
        m_updater.reset();
    }
}

void AppUpdateController::updateWillBeShown(bool shownByDriver, const AvailableUpdate &update, bool userInitiated)
{
    // Shown or kept for later, the update is there.
    Q_UNUSED(shownByDriver)
    Q_UNUSED(userInitiated)
    write(m_updateAvailable, true, &AppUpdateController::updateAvailableChanged);
    write(m_availableVersion, std::optional(update.version), &AppUpdateController::availableVersionChanged);
}

// The end of a session clears availability but keeps the check outcome.
void AppUpdateController::updateSessionWillFinish()
{
    write(m_updateAvailable, false, &AppUpdateController::updateAvailableChanged);
    write(m_availableVersion, std::optional<QString>(), &AppUpdateController::availableVersionChanged);
}

void AppUpdateController::didFindValidUpdate(const AvailableUpdate &)
{
    write(m_checkOutcome, CheckOutcome{CheckOutcome::Kind::available, {}}, &AppUpdateController::checkOutcomeChanged);
}

void AppUpdateController::didNotFindUpdate()
{
    write(m_checkOutcome, CheckOutcome{CheckOutcome::Kind::upToDate, {}}, &AppUpdateController::checkOutcomeChanged);
    write(m_updateAvailable, false, &AppUpdateController::updateAvailableChanged);
    write(m_availableVersion, std::optional<QString>(), &AppUpdateController::availableVersionChanged);
}

void AppUpdateController::didAbortWithError(const UpdaterError &error)
{
    // "No update found" ends a check without failing it.
    if (!error.isNoUpdateFound()) {
        write(m_checkOutcome, CheckOutcome::failed(error.localizedDescription),
              &AppUpdateController::checkOutcomeChanged);
    }
    // Failed or not, availability and the available version are cleared.
    write(m_updateAvailable, false, &AppUpdateController::updateAvailableChanged);
    write(m_availableVersion, std::optional<QString>(), &AppUpdateController::availableVersionChanged);
}

// There is no equality test: writing false over false still assigns and emits both the field's
// signal and changed().
template<typename T>
void AppUpdateController::write(T &field, const T &value, void (AppUpdateController::*notify)())
{
    field = value;
    Q_EMIT(this->*notify)();
    Q_EMIT changed();
}

} // namespace Corvane
