#pragma once

#include "Corvane/AppUpdating.h"

#include "Concurrency/Clock.h"
#include "Concurrency/Scheduler.h"

#include <QByteArray>

#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace Corvane {

class UpdaterSettings;

// Reads one file of an update feed. Answers once, on the main thread and never inline; nothing arrives after the
// fetcher is gone.
class UpdateFeedFetching
{
public:
    struct Result
    {
        std::optional<QByteArray> bytes;
        QString errorString;
    };

    virtual ~UpdateFeedFetching() = default;
    // A body larger than `maximumSize` bytes is a failure.
    virtual void fetch(const QUrl &url, qint64 maximumSize, std::function<void(Result)> done) = 0;
};

// Fetches over HTTPS with a QNetworkAccessManager; redirects never lead from https to http.
class NetworkUpdateFeedFetcher final : public UpdateFeedFetching
{
public:
    NetworkUpdateFeedFetcher();
    ~NetworkUpdateFeedFetcher() override;

    void fetch(const QUrl &url, qint64 maximumSize, std::function<void(Result)> done) override;

private:
    std::unique_ptr<QNetworkAccessManager> m_network;
};

// What the user sees of the updater's checks. Lives on the main thread.
class UpdateUserDriver
{
public:
    virtual ~UpdateUserDriver() = default;

    // Shows the update; `dismissed` runs once when the user closes the announcement.
    virtual void showUpdate(const AvailableUpdate &update, std::function<void()> dismissed) = 0;
    // The answer to a check the user asked for.
    virtual void showUpToDate(const QString &currentVersion) = 0;
    virtual void showCheckFailed(const QString &reason) = 0;
};

// A small updater over a signed feed. It announces a newer release and leaves downloading and installing to the
// user: it never downloads or runs code.
//
// Settings (UpdaterSettings):
// - "updateFeedURL": text, the feed's https address, naming a file (not ending in '/');
// - "updateFeedPublicKey": text, the base64 form of the 32-byte Ed25519 public key that signs the feed;
// - "automaticallyChecksForUpdates": Boolean, default true; written by setAutomaticallyChecksForUpdates().
// There is no built-in address or key: without both, start() fails and nothing is ever fetched.
//
// The feed is a UTF-8 JSON object of at most 64 KiB:
//     { "version": "1.3.0",
//       "releaseNotesURL": "https://example.org/verrow/notes/1.3.0",
//       "downloadPageURL": "https://example.org/verrow/download" }
// "version" is dot-separated numbers, compared number by number with the running version; both addresses are
// https. Other members are ignored.
// Its detached signature is the Ed25519 signature of the feed's exact bytes, base64 (surrounding white space
// ignored), at the feed's address with ".sig" appended to its path. Nothing in a feed is believed until the
// signature matches the configured key.
//
// After start(), a check runs a minute later and then once a day while automatic checks are on. Every check that
// ends, with or without an answer, counts as the last check; that date is kept in memory only.
class FeedUpdater final : public AppUpdating
{
    Q_OBJECT

public:
    static const QString feedUrlKey;
    static const QString publicKeyKey;
    static const QString automaticChecksKey;
    static constexpr Concurrency::Duration firstScheduledCheckDelay = std::chrono::minutes(1);
    static constexpr Concurrency::Duration scheduledCheckInterval = std::chrono::hours(24);
    static constexpr qint64 maximumFeedSize = 64 * 1024;
    static constexpr qint64 maximumSignatureSize = 1024;

    // `settings`, `scheduler` and `wallClock` must outlive the updater.
    FeedUpdater(UpdaterSettings &settings, const QString &currentVersion, std::unique_ptr<UpdateFeedFetching> fetcher,
                std::unique_ptr<UpdateUserDriver> driver, Concurrency::Scheduler &scheduler,
                const Concurrency::WallClock &wallClock, QObject *parent = nullptr);
    ~FeedUpdater() override;

    void setDelegate(AppUpdaterDelegate *delegate) override { m_delegate = delegate; }
    bool start(QString *errorString) override;
    void checkForUpdates() override { check(true); }
    bool canCheckForUpdates() const override { return m_started && !m_checkInFlight; }
    bool automaticallyChecksForUpdates() const override { return m_automaticChecks; }
    void setAutomaticallyChecksForUpdates(bool enabled) override;
    std::optional<QDateTime> lastUpdateCheckDate() const override { return m_lastCheckDate; }

private:
    struct CheckOutcome
    {
        std::optional<AvailableUpdate> update;
        QString errorString;
    };

    void scheduleCheck(Concurrency::Duration delay);
    void check(bool userInitiated);
    void fetchSignature(const QByteArray &feed, bool userInitiated);
    void finishCheck(const CheckOutcome &outcome, bool userInitiated);
    void announce(const AvailableUpdate &update, bool userInitiated);
    void finishSession();
    void setCheckInFlight(bool inFlight);

    UpdaterSettings &m_settings;
    QString m_currentVersion;
    std::unique_ptr<UpdateFeedFetching> m_fetcher;
    std::unique_ptr<UpdateUserDriver> m_driver;
    Concurrency::Scheduler &m_scheduler;
    const Concurrency::WallClock &m_wallClock;
    AppUpdaterDelegate *m_delegate = nullptr;
    bool m_automaticChecks = true;
    bool m_started = false;
    bool m_checkInFlight = false;
    bool m_sessionOpen = false;
    QUrl m_feedUrl;
    QByteArray m_publicKey;
    std::optional<QDateTime> m_lastCheckDate;
    Concurrency::TaskHandle m_scheduledCheck;
};

} // namespace Corvane
