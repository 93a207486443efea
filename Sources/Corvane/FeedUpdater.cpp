/*
 * Checks a signed update feed over HTTPS. Each check fetches the feed and then the .sig file
 * beside it, verifies the Ed25519 signature against the configured key before any JSON is read,
 * and compares the offered version with the running one. The results go to the delegate first and
 * then to the user driver. A scheduled check shows nothing on failure and may announce gently.
 * start() must succeed before the schedule is armed, and the canCheckForUpdates signals fire
 * around starting and around each check in flight.
 */
#include "Corvane/FeedUpdater.h"

#include "Corvane/Logging.h"
#include "Corvane/UpdaterSettings.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QTimeZone>
#include <QVersionNumber>

#include <sodium.h>

namespace Corvane {

namespace {

// Given to setTransferTimeout, so a transfer that moves no data for 30 seconds is aborted.
constexpr int transferTimeoutMilliseconds = 30 * 1000;

void report(const QString &message)
{
    qCWarning(feedUpdaterLog).noquote() << QStringLiteral("FeedUpdater: ") + message;
}

std::optional<QVersionNumber> parseVersion(const QString &text)
{
    // Allows one to eight dot-separated parts of at most nine digits each, so every part fits in
    // an int. For example, "1.2.10" matches, but "1.2-beta", "v1" and "1." do not.
    static const QRegularExpression pattern(QStringLiteral("^\\d{1,9}(\\.\\d{1,9}){0,7}$"));
    if (!pattern.match(text).hasMatch()) {
        return std::nullopt;
    }
    return QVersionNumber::fromString(text);
}

std::optional<QUrl> parseHttpsUrl(const QJsonValue &value)
{
    if (!value.isString()) {
        return std::nullopt;
    }
    const QUrl url(value.toString(), QUrl::StrictMode);
    // Release links must be absolute https addresses with a host; plain http and file addresses
    // are refused.
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty()) {
        return std::nullopt;
    }
    return url;
}

QUrl signatureUrl(const QUrl &feedUrl)
{
    QUrl url = feedUrl;
    url.setPath(feedUrl.path() + QStringLiteral(".sig"));
    return url;
}

// The feed's update, once its signature has been checked against the key; nothing of the feed is read before.
std::optional<AvailableUpdate> readSignedFeed(const QByteArray &feed, const QByteArray &signatureText,
                                              const QByteArray &publicKey, QString *errorString)
{
    const auto signature =
        QByteArray::fromBase64Encoding(signatureText.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    // Strict decoding rejects stray characters, and the decoded signature must be exactly
    // crypto_sign_BYTES long.
    if (!signature || signature.decoded.size() != crypto_sign_BYTES) {
        *errorString = QStringLiteral("The update feed's signature is malformed.");
        return std::nullopt;
    }
    // m_publicKey is set only by start(), after its length has been checked.
    Q_ASSERT(publicKey.size() == crypto_sign_PUBLICKEYBYTES);
    // Verifies over the exact bytes fetched. A nonzero result means no match, and the JSON is
    // never parsed.
    if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char *>(signature.decoded.constData()),
                                    reinterpret_cast<const unsigned char *>(feed.constData()),
                                    static_cast<unsigned long long>(feed.size()),
                                    reinterpret_cast<const unsigned char *>(publicKey.constData())) != 0) {
        *errorString = QStringLiteral("The update feed's signature does not match its public key.");
        return std::nullopt;
    }

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(feed, &parseError);
    // object() of a broken or non-object document is empty, so the lookups below are harmless and
    // one combined test rejects every bad case.
    const QJsonObject object = document.object();
    const QJsonValue version = object.value(QLatin1String("version"));
    const auto releaseNotes = parseHttpsUrl(object.value(QLatin1String("releaseNotesURL")));
    const auto downloadPage = parseHttpsUrl(object.value(QLatin1String("downloadPageURL")));
    // A version that does not match the pattern, such as "2.0-rc", makes the whole feed malformed
    // rather than counting as older.
    if (parseError.error != QJsonParseError::NoError || !document.isObject() || !version.isString() ||
        !parseVersion(version.toString()) || !releaseNotes || !downloadPage) {
        *errorString = QStringLiteral("The update feed is malformed.");
        return std::nullopt;
    }
    return AvailableUpdate{version.toString(), *releaseNotes, *downloadPage};
}

} // namespace

NetworkUpdateFeedFetcher::NetworkUpdateFeedFetcher()
    : m_network(std::make_unique<QNetworkAccessManager>())
{}

NetworkUpdateFeedFetcher::~NetworkUpdateFeedFetcher() = default;

// Answers done from the reply's finished signal, with the bytes or with a sentence explaining the
// error.
void NetworkUpdateFeedFetcher::fetch(const QUrl &url, qint64 maximumSize, std::function<void(Result)> done)
{
    QNetworkRequest request(url);
    // Redirects are followed except those that would go from https to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(transferTimeoutMilliseconds);
    QNetworkReply *reply = m_network->get(request);
    // Replies belong to the manager: when the fetcher goes, they go with their connections, and nothing answers.
    auto tooLarge = std::make_shared<bool>(false);
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, maximumSize, tooLarge](qint64 received) {
        // The flag stops later progress signals from aborting again. With maximumSize 65536, the
        // first report of 70000 bytes aborts the reply.
        if (received > maximumSize && !*tooLarge) {
            *tooLarge = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, maximumSize, tooLarge, done = std::move(done)] {
        reply->deleteLater();
        // Tested before error(), because the abort itself leaves the reply with a cancellation
        // error, and the size sentence is the one that explains it.
        if (*tooLarge) {
            done({std::nullopt, QStringLiteral("The file is larger than %1 bytes.").arg(maximumSize)});
            return;
        }
        if (reply->error() != QNetworkReply::NoError) {
            done({std::nullopt, reply->errorString()});
            return;
        }
        // read() never hands back more than maximumSize bytes.
        done({reply->read(maximumSize), QString()});
    });
}

const QString UpdaterError::updaterDomain = QStringLiteral("Corvane.Updater");

const QString FeedUpdater::feedUrlKey = QStringLiteral("updateFeedURL");
const QString FeedUpdater::publicKeyKey = QStringLiteral("updateFeedPublicKey");
const QString FeedUpdater::automaticChecksKey = QStringLiteral("automaticallyChecksForUpdates");

FeedUpdater::FeedUpdater(UpdaterSettings &settings, const QString &currentVersion,
                         std::unique_ptr<UpdateFeedFetching> fetcher, std::unique_ptr<UpdateUserDriver> driver,
                         Concurrency::Scheduler &scheduler, const Concurrency::WallClock &wallClock, QObject *parent)
    : AppUpdating(parent)
    , m_settings(settings)
    , m_currentVersion(currentVersion)
    , m_fetcher(std::move(fetcher))
    , m_driver(std::move(driver))
    , m_scheduler(scheduler)
    , m_wallClock(wallClock)
{
    // Asserted only in debug builds. finishCheck parses the version again and treats one it cannot
    // read as no update.
    Q_ASSERT(parseVersion(currentVersion));
    const QVariant stored = m_settings.value(automaticChecksKey);
    // Only a stored bool is used. A missing value silently keeps the member's initial value, and
    // any other type keeps it too but logs a warning.
    if (stored.typeId() == QMetaType::Bool) {
        m_automaticChecks = stored.toBool();
    } else if (stored.isValid()) {
        report(QStringLiteral("Invalid automatic update check preference; enabled by default"));
    }
}

FeedUpdater::~FeedUpdater()
{
    // Cancelled first, so that no scheduled check can begin during teardown.
    m_scheduledCheck.cancel();
    // Closing a window on screen ends its announcement: the delegate may already be on its way out.
    m_delegate = nullptr;
    // The guard in showUpdate's callback is still live here, so a closing window may run
    // finishSession. It finds no delegate to tell.
    m_driver.reset();
}

bool FeedUpdater::start(QString *errorString)
{
    // Calling start() again succeeds without doing anything, so the schedule is armed only once.
    if (m_started) {
        return true;
    }
    // errorString may be null; the reason is then dropped.
    auto fail = [errorString](const QString &reason) {
        if (errorString) {
            *errorString = reason;
        }
        return false;
    };
    const QVariant feedSetting = m_settings.value(feedUrlKey);
    const QVariant keySetting = m_settings.value(publicKeyKey);
    // A setting of another type fails the same way as a missing one.
    if (feedSetting.typeId() != QMetaType::QString || feedSetting.toString().isEmpty()) {
        return fail(QStringLiteral("No update feed is configured."));
    }
    const QUrl feedUrl(feedSetting.toString(), QUrl::StrictMode);
    if (!feedUrl.isValid() || feedUrl.scheme() != QLatin1String("https") || feedUrl.host().isEmpty() ||
        feedUrl.path().isEmpty() || feedUrl.path().endsWith(QLatin1Char('/'))) {
        return fail(QStringLiteral("The update feed's address is not the https address of a file."));
    }
    if (keySetting.typeId() != QMetaType::QString || keySetting.toString().isEmpty()) {
        return fail(QStringLiteral("No public key for the update feed is configured."));
    }
    const auto key =
        QByteArray::fromBase64Encoding(keySetting.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!key || key.decoded.size() != crypto_sign_PUBLICKEYBYTES) {
        return fail(QStringLiteral("The update feed's public key is not an Ed25519 public key."));
    }
    // sodium_init returns 1 when the library is already initialised, so only a negative result is
    // a failure.
    if (sodium_init() < 0) {
        return fail(QStringLiteral("The signature library cannot be initialised."));
    }
    m_feedUrl = feedUrl;
    m_publicKey = key.decoded;
    Q_EMIT canCheckForUpdatesWillChange();
    m_started = true;
    Q_EMIT canCheckForUpdatesChanged();
    // The first scheduled check waits firstScheduledCheckDelay; scheduleCheck does nothing when
    // automatic checks are off.
    scheduleCheck(firstScheduledCheckDelay);
    return true;
}

void FeedUpdater::setAutomaticallyChecksForUpdates(bool enabled)
{
    if (m_automaticChecks == enabled) {
        return;
    }
    Q_EMIT automaticallyChecksForUpdatesWillChange();
    m_automaticChecks = enabled;
    m_settings.setValue(automaticChecksKey, enabled);
    // Disabling passes zero, but m_automaticChecks is already false, so scheduleCheck cancels the
    // pending check and never uses the delay.
    scheduleCheck(enabled ? firstScheduledCheckDelay : Concurrency::Duration::zero());
    Q_EMIT automaticallyChecksForUpdatesChanged();
}

void FeedUpdater::scheduleCheck(Concurrency::Duration delay)
{
    // The pending check is cancelled first, so at most one is ever scheduled.
    m_scheduledCheck.cancel();
    if (!m_started || !m_automaticChecks) {
        return;
    }
    // Each run checks and then rearms with scheduledCheckInterval, so the first delay is used only
    // once.
    m_scheduledCheck = m_scheduler.after(delay, [this] {
        check(false);
        scheduleCheck(scheduledCheckInterval);
    });
}

void FeedUpdater::check(bool userInitiated)
{
    // Nothing is fetched or reported when canCheckForUpdates() says no.
    if (!canCheckForUpdates()) {
        return;
    }
    // Set before fetching. finishCheck clears it on every path, the failure paths included.
    setCheckInFlight(true);
    QPointer<FeedUpdater> guard(this);
    // The guard drops the answer if the updater is destroyed while the fetch runs.
    m_fetcher->fetch(m_feedUrl, maximumFeedSize, [guard, userInitiated](UpdateFeedFetching::Result feed) {
        if (!guard) {
            return;
        }
        if (!feed.bytes) {
            guard->finishCheck({std::nullopt, QStringLiteral("Cannot read the update feed: ") + feed.errorString},
                               userInitiated);
            return;
        }
        // The feed's bytes are held, unread, until its signature arrives.
        guard->fetchSignature(*feed.bytes, userInitiated);
    });
}

void FeedUpdater::fetchSignature(const QByteArray &feed, bool userInitiated)
{
    QPointer<FeedUpdater> guard(this);
    m_fetcher->fetch(signatureUrl(m_feedUrl), maximumSignatureSize,
                     [guard, feed, userInitiated](UpdateFeedFetching::Result signature) {
                         if (!guard) {
                             return;
                         }
                         CheckOutcome outcome;
                         if (!signature.bytes) {
                             outcome.errorString =
                                 QStringLiteral("Cannot read the update feed's signature: ") + signature.errorString;
                         } else {
                             outcome.update =
                                 readSignedFeed(feed, *signature.bytes, guard->m_publicKey, &outcome.errorString);
                         }
                         guard->finishCheck(outcome, userInitiated);
                     });
}

void FeedUpdater::finishCheck(const CheckOutcome &outcome, bool userInitiated)
{
    setCheckInFlight(false);
    // Set for failures as well as successes, from the injected clock and truncated to
    // milliseconds: 12.3456 seconds becomes 12345 ms.
    m_lastCheckDate = QDateTime::fromMSecsSinceEpoch(qint64(m_wallClock.secondsSince1970() * 1000.0), QTimeZone::utc());
    Q_EMIT lastUpdateCheckDateChanged();
    // A delegate may end this updater's life from any callback.
    QPointer<FeedUpdater> guard(this);
    if (!outcome.update) {
        report(QStringLiteral("Update check failed: ") + outcome.errorString);
        if (m_delegate) {
            m_delegate->didAbortWithError(
                {UpdaterError::updaterDomain, UpdaterError::checkFailed, outcome.errorString});
        }
        // Only a check the user asked for shows a failure; a scheduled one is logged and told to
        // the delegate.
        if (guard && userInitiated) {
            m_driver->showCheckFailed(outcome.errorString);
        }
        return;
    }
    const auto offered = parseVersion(outcome.update->version);
    const auto running = parseVersion(m_currentVersion);
    // Only a strictly newer release counts. Parts compare as numbers, so 1.10 is newer than 1.9.
    if (offered && running && QVersionNumber::compare(*offered, *running) > 0) {
        if (m_delegate) {
            m_delegate->didFindValidUpdate(*outcome.update);
        }
        // Checked again because the delegate's callback may have destroyed the updater.
        if (guard) {
            announce(*outcome.update, userInitiated);
        }
        return;
    }
    if (m_delegate) {
        m_delegate->didNotFindUpdate();
    }
    if (!guard) {
        return;
    }
    // An announced release that the feed no longer offers is withdrawn.
    finishSession();
    // An unreadable version on either side also ends up here, as no update.
    if (userInitiated) {
        m_driver->showUpToDate(m_currentVersion);
    }
}

void FeedUpdater::announce(const AvailableUpdate &update, bool userInitiated)
{
    // Only a scheduled check can be gentle, and only when the delegate allows it.
    const bool gentle = !userInitiated && m_delegate && m_delegate->supportsGentleScheduledUpdateReminders();
    // The first announcement opens the session and tells the delegate. A user check on an open
    // session shows the window again without telling the delegate a second time.
    if (!m_sessionOpen) {
        m_sessionOpen = true;
        if (m_delegate) {
            m_delegate->updateWillBeShown(!gentle, update, userInitiated);
        }
    } else if (!userInitiated) {
        // Already announced; a scheduled check does not announce it again.
        return;
    }
    // A gentle announcement ends here: the session stays open with no window until the user
    // checks.
    if (gentle) {
        return;
    }
    QPointer<FeedUpdater> guard(this);
    // The driver calls this back when the window closes, which ends the session.
    m_driver->showUpdate(update, [guard] {
        if (guard) {
            guard->finishSession();
        }
    });
}

void FeedUpdater::finishSession()
{
    // A session that is already closed tells the delegate nothing, so a withdrawal with no
    // announcement stays silent.
    if (!m_sessionOpen) {
        return;
    }
    m_sessionOpen = false;
    if (m_delegate) {
        m_delegate->updateSessionWillFinish();
    }
}

void FeedUpdater::setCheckInFlight(bool inFlight)
{
    // Signals only on a real change, so a repeated call emits nothing.
    if (m_checkInFlight == inFlight) {
        return;
    }
    Q_EMIT canCheckForUpdatesWillChange();
    m_checkInFlight = inFlight;
    Q_EMIT canCheckForUpdatesChanged();
}

} // namespace Corvane
