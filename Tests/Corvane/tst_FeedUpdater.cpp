/*
 * Runs FeedUpdater against a virtual scheduler, a manual wall clock, in-memory settings, and fakes
 * for fetching and display, to check what it decides to show. Its configuration comes from two
 * settings: a feed address and a base64 Ed25519 public key. start fails with a reason when either
 * is missing or unusable. A check fetches the feed and then its detached signature, and believes
 * the feed only when the signature verifies with the configured key and the JSON is well formed;
 * it then compares versions numerically against 1.2.4. Results go to the driver, the delegate and
 * the last-check date. Automatic checks run on the scheduler after a first delay and then at a
 * fixed interval.
 */
#include "Corvane/FeedUpdater.h"
#include "Corvane/UpdaterSettings.h"
#include "Support/LogCapture.h"
#include "Support/ManualWallClock.h"
#include "Support/VirtualScheduler.h"

#include <QSignalSpy>
#include <QtTest>

#include <sodium.h>

using namespace Corvane;
using namespace std::chrono_literals;

namespace {

const QUrl feedUrl(QStringLiteral("https://updates.example.org/verrow/feed.json"));
const QUrl signatureUrl(QStringLiteral("https://updates.example.org/verrow/feed.json.sig"));

// A fresh Ed25519 key pair from libsodium. sodium_init must already have run, which initTestCase
// ensures.
struct KeyPair
{
    // The buffers are sized by libsodium's constants, and crypto_sign_keypair fills them in place.
    QByteArray publicKey = QByteArray(crypto_sign_PUBLICKEYBYTES, '\0');
    QByteArray secretKey = QByteArray(crypto_sign_SECRETKEYBYTES, '\0');

    KeyPair()
    {
        crypto_sign_keypair(reinterpret_cast<unsigned char *>(publicKey.data()),
                            reinterpret_cast<unsigned char *>(secretKey.data()));
    }

    // Signs the bytes exactly as given and returns the detached signature as base64 followed by a
    // newline, which is the form this test serves as the signature file.
    QByteArray sign(const QByteArray &message) const
    {
        QByteArray signature(crypto_sign_BYTES, '\0');
        crypto_sign_detached(reinterpret_cast<unsigned char *>(signature.data()), nullptr,
                             reinterpret_cast<const unsigned char *>(message.constData()),
                             static_cast<unsigned long long>(message.size()),
                             reinterpret_cast<const unsigned char *>(secretKey.constData()));
        return signature.toBase64() + '\n';
    }
};

// A feed in JSON form in which only the version varies; both of its page addresses use https.
QByteArray feedFor(const QString &version)
{
    return QStringLiteral("{\"version\": \"%1\", \"releaseNotesURL\": \"https://example.org/notes\", "
                          "\"downloadPageURL\": \"https://example.org/download\"}")
        .arg(version)
        .toUtf8();
}

// Serves canned files, always on a later turn of the scheduler; an unknown address is a failed fetch.
class FakeFetcher final : public UpdateFeedFetching
{
public:
    explicit FakeFetcher(Concurrency::Scheduler &scheduler)
        : m_scheduler(scheduler)
    {}

    // A known file no larger than maximumSize yields its bytes. Anything else, including an
    // oversized file, yields no data and the error Not found. The reply is posted, so the updater
    // never receives it inside fetch.
    void fetch(const QUrl &url, qint64 maximumSize, std::function<void(Result)> done) override
    {
        requests.append(url);
        Result result{std::nullopt, QStringLiteral("Not found")};
        if (files.contains(url) && files.value(url).size() <= maximumSize) {
            result = {files.value(url), QString()};
        }
        m_scheduler.post([done = std::move(done), result] { done(result); });
    }

    QHash<QUrl, QByteArray> files;
    QList<QUrl> requests;

private:
    Concurrency::Scheduler &m_scheduler;
};

// Records what the user would see.
class RecordingDriver final : public UpdateUserDriver
{
public:
    void showUpdate(const AvailableUpdate &update, std::function<void()> dismiss) override
    {
        shown.append(QStringLiteral("update ") + update.version);
        // The dismiss callback is kept so a test can end the update session the way a user would.
        dismissed = std::move(dismiss);
    }
    void showUpToDate(const QString &currentVersion) override
    {
        shown.append(QStringLiteral("up to date at ") + currentVersion);
    }
    void showCheckFailed(const QString &reason) override { shown.append(QStringLiteral("failed: ") + reason); }

    QStringList shown;
    std::function<void()> dismissed;
};

class RecordingDelegate final : public AppUpdaterDelegate
{
public:
    bool supportsGentleScheduledUpdateReminders() const override { return gentle; }
    // Encodes the flags into the event text. A user-requested update shown by the driver gives
    // "will show 1.3.0 in a window on request"; a gentle scheduled one gives just "will show
    // 1.3.0".
    void updateWillBeShown(bool shownByDriver, const AvailableUpdate &update, bool userInitiated) override
    {
        events.append(QStringLiteral("will show %1%2%3")
                          .arg(update.version, shownByDriver ? QStringLiteral(" in a window") : QString(),
                               userInitiated ? QStringLiteral(" on request") : QString()));
        lastUpdate = update;
    }
    void updateSessionWillFinish() override { events.append(QStringLiteral("session ends")); }
    void didFindValidUpdate(const AvailableUpdate &update) override
    {
        checkResults.append(QStringLiteral("found ") + update.version);
    }
    void didNotFindUpdate() override { checkResults.append(QStringLiteral("no update")); }
    void didAbortWithError(const UpdaterError &error) override
    {
        // Writes the error's domain, code and description as one line, the form the dated-check
        // rows expect.
        checkResults.append(
            QStringLiteral("aborted %1 %2: %3").arg(error.domain).arg(error.code).arg(error.localizedDescription));
    }

    // Reported through supportsGentleScheduledUpdateReminders; only the scheduled-announcement
    // test turns it on.
    bool gentle = false;
    QStringList events;
    QStringList checkResults;
    AvailableUpdate lastUpdate;
};

} // namespace

class tst_FeedUpdater : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void startFailsWithoutAUsableFeed_data();
    void startFailsWithoutAUsableFeed();
    void feedIsBelievedOnlyWhenSigned_data();
    void feedIsBelievedOnlyWhenSigned();
    void everyEndedCheckIsReportedAndDated_data();
    void everyEndedCheckIsReportedAndDated();
    void checkInFlightBlocksAnotherCheck();
    void scheduledAnnouncementWaitsForTheUser();
    void automaticChecksFollowTheSwitch();
    void storedAutomaticCheckSettingIsRead_data();
    void storedAutomaticCheckSettingIsRead();

private:
    void configure(const QByteArray &publicKey);
    void makeUpdater();
    void serve(const QByteArray &feed, const std::optional<QByteArray> &signature);

    // One key pair serves the whole run. The scheduler and settings are rebuilt for each test.
    std::optional<KeyPair> m_keys;
    std::unique_ptr<TestSupport::VirtualScheduler> m_scheduler;
    std::unique_ptr<InMemoryUpdaterSettings> m_defaults;
    TestSupport::ManualWallClock m_wallClock;
    std::unique_ptr<FeedUpdater> m_updater;
    // These pointers do not own anything: the updater owns the fetcher and driver, and the test
    // only keeps a view of them.
    FakeFetcher *m_fetcher = nullptr;
    RecordingDriver *m_driver = nullptr;
    RecordingDelegate m_delegate;
};

void tst_FeedUpdater::initTestCase()
{
    QVERIFY(sodium_init() >= 0);
    m_keys.emplace();
}

void tst_FeedUpdater::init()
{
    m_scheduler = std::make_unique<TestSupport::VirtualScheduler>();
    m_defaults = std::make_unique<InMemoryUpdaterSettings>();
    // The delegate lives on the fixture across tests, so its recorded events and flag are reset
    // here.
    m_delegate = RecordingDelegate();
}

void tst_FeedUpdater::cleanup()
{
    // The updater was given the settings and the scheduler when it was built, so it is destroyed
    // before either of them.
    m_updater.reset();
    m_defaults.reset();
    m_scheduler.reset();
}

void tst_FeedUpdater::configure(const QByteArray &publicKey)
{
    m_defaults->setValue(FeedUpdater::feedUrlKey, feedUrl.toString());
    // The key is stored as the Latin-1 text of its base64 form.
    m_defaults->setValue(FeedUpdater::publicKeyKey, QString::fromLatin1(publicKey.toBase64()));
}

void tst_FeedUpdater::makeUpdater()
{
    // The fetcher posts its replies on the same virtual scheduler the updater uses, so runPending
    // or advanceBy delivers them.
    auto fetcher = std::make_unique<FakeFetcher>(*m_scheduler);
    auto driver = std::make_unique<RecordingDriver>();
    m_fetcher = fetcher.get();
    m_driver = driver.get();
    // 1.2.4 is the running version that every feed is compared against.
    m_updater = std::make_unique<FeedUpdater>(*m_defaults, QStringLiteral("1.2.4"), std::move(fetcher),
                                              std::move(driver), *m_scheduler, m_wallClock);
    // The delegate stays owned by the fixture; the updater only receives a pointer to it.
    m_updater->setDelegate(&m_delegate);
}

void tst_FeedUpdater::serve(const QByteArray &feed, const std::optional<QByteArray> &signature)
{
    m_fetcher->files.insert(feedUrl, feed);
    if (signature) {
        m_fetcher->files.insert(signatureUrl, *signature);
    } else {
        // The signature is removed, not merely left unset, so an earlier serve on the same fetcher
        // cannot answer the signature fetch.
        m_fetcher->files.remove(signatureUrl);
    }
}

void tst_FeedUpdater::startFailsWithoutAUsableFeed_data()
{
    QTest::addColumn<QVariant>("feed");
    QTest::addColumn<QVariant>("key");
    QTest::addColumn<QString>("reason");

    const QVariant goodFeed = feedUrl.toString();
    const QVariant goodKey = QString::fromLatin1(KeyPair().publicKey.toBase64());
    const QString noFeed = QStringLiteral("No update feed is configured.");
    const QString badAddress = QStringLiteral("The update feed's address is not the https address of a file.");
    const QString noKey = QStringLiteral("No public key for the update feed is configured.");
    const QString badKey = QStringLiteral("The update feed's public key is not an Ed25519 public key.");

    QTest::newRow("nothing configured") << QVariant() << QVariant() << noFeed;
    QTest::newRow("a key but no feed") << QVariant() << goodKey << noFeed;
    // A setting of the wrong type counts as no feed at all.
    QTest::newRow("feed stored as a Boolean") << QVariant(true) << goodKey << noFeed;
    QTest::newRow("plain http feed") << QVariant(QStringLiteral("http://updates.example.org/feed.json")) << goodKey
                                     << badAddress;
    // An https address that names no file is rejected just like a plain http address.
    QTest::newRow("feed names a folder") << QVariant(QStringLiteral("https://updates.example.org/")) << goodKey
                                         << badAddress;
    QTest::newRow("a feed but no key") << goodFeed << QVariant() << noKey;
    QTest::newRow("key is not base64") << goodFeed << QVariant(QStringLiteral("not a key!")) << badKey;
    // 16 bytes encode as valid base64 but are the wrong length for an Ed25519 key.
    QTest::newRow("key of the wrong length")
        << goodFeed << QVariant(QString::fromLatin1(QByteArray(16, 'k').toBase64())) << badKey;
}

void tst_FeedUpdater::startFailsWithoutAUsableFeed()
{
    QFETCH(QVariant, feed);
    QFETCH(QVariant, key);
    QFETCH(QString, reason);
    if (feed.isValid()) {
        m_defaults->setValue(FeedUpdater::feedUrlKey, feed);
    }
    if (key.isValid()) {
        m_defaults->setValue(FeedUpdater::publicKeyKey, key);
    }
    makeUpdater();

    QString error;
    // start fails and reports why. A check requested afterwards, and two days of scheduled time,
    // still fetch nothing and show nothing.
    QVERIFY(!m_updater->start(&error));
    m_updater->checkForUpdates();
    m_scheduler->advanceBy(48h);

    QCOMPARE(error, reason);
    QVERIFY(!m_updater->canCheckForUpdates());
    QVERIFY(m_fetcher->requests.isEmpty());
    QVERIFY(m_driver->shown.isEmpty());
}

void tst_FeedUpdater::feedIsBelievedOnlyWhenSigned_data()
{
    QTest::addColumn<QByteArray>("feed");
    QTest::addColumn<std::optional<QByteArray>>("signature");
    QTest::addColumn<QString>("shown");

    const KeyPair &keys = *m_keys;
    // A second key pair, whose signatures must not verify against the configured key.
    const KeyPair stranger;
    const QByteArray newer = feedFor(QStringLiteral("1.3.0"));
    const QString mismatch = QStringLiteral("failed: The update feed's signature does not match its public key.");
    const QString malformed = QStringLiteral("failed: The update feed is malformed.");

    QTest::newRow("newer, well signed") << newer << std::optional(keys.sign(newer)) << QStringLiteral("update 1.3.0");
    // 1.10 is newer than 1.2.4 because the parts compare as integers and 10 > 2; compared as text
    // it would sort below.
    QTest::newRow("versions compare as numbers")
        << feedFor(QStringLiteral("1.10")) << std::optional(keys.sign(feedFor(QStringLiteral("1.10"))))
        << QStringLiteral("update 1.10");
    QTest::newRow("same version") << feedFor(QStringLiteral("1.2.4"))
                                  << std::optional(keys.sign(feedFor(QStringLiteral("1.2.4"))))
                                  << QStringLiteral("up to date at 1.2.4");
    QTest::newRow("older version") << feedFor(QStringLiteral("1.2"))
                                   << std::optional(keys.sign(feedFor(QStringLiteral("1.2"))))
                                   << QStringLiteral("up to date at 1.2.4");
    QTest::newRow("unsigned") << newer << std::optional<QByteArray>()
                              << QStringLiteral("failed: Cannot read the update feed's signature: Not found");
    QTest::newRow("signed by another key") << newer << std::optional(stranger.sign(newer)) << mismatch;
    // A 9.0.0 feed carrying the signature of the 1.3.0 feed: the bytes differ, so verification
    // fails.
    QTest::newRow("altered after signing")
        << feedFor(QStringLiteral("9.0.0")) << std::optional(keys.sign(newer)) << mismatch;
    QTest::newRow("signature is not base64") << newer << std::optional(QByteArray("%%%%"))
                                             << QStringLiteral("failed: The update feed's signature is malformed.");
    // A signature file that is present but empty counts as malformed, not as missing.
    QTest::newRow("empty signature") << newer << std::optional(QByteArray())
                                     << QStringLiteral("failed: The update feed's signature is malformed.");

    const QByteArray notJson("1.3.0");
    QTest::newRow("signed, but not JSON") << notJson << std::optional(keys.sign(notJson)) << malformed;
    const QByteArray suffixed = feedFor(QStringLiteral("1.3.0-beta"));
    // Even a verified feed is rejected when its version has a suffix, is a JSON number, or its
    // download page is not https.
    QTest::newRow("signed, version with a suffix") << suffixed << std::optional(keys.sign(suffixed)) << malformed;
    const QByteArray numeric("{\"version\": 2, \"releaseNotesURL\": \"https://example.org/notes\", "
                             "\"downloadPageURL\": \"https://example.org/download\"}");
    QTest::newRow("signed, version as a number") << numeric << std::optional(keys.sign(numeric)) << malformed;
    const QByteArray localPage("{\"version\": \"2.0\", \"releaseNotesURL\": \"https://example.org/notes\", "
                               "\"downloadPageURL\": \"file:///etc/passwd\"}");
    QTest::newRow("signed, download page not https") << localPage << std::optional(keys.sign(localPage)) << malformed;
}

void tst_FeedUpdater::feedIsBelievedOnlyWhenSigned()
{
    QFETCH(QByteArray, feed);
    QFETCH(std::optional<QByteArray>, signature);
    QFETCH(QString, shown);
    TestSupport::LogCapture log;
    configure(m_keys->publicKey);
    makeUpdater();
    // Passing nullptr means no error string is wanted.
    QVERIFY(m_updater->start(nullptr));
    serve(feed, signature);

    m_updater->checkForUpdates();
    m_scheduler->runPending();

    // The feed is fetched before its signature, even when the signature then fails.
    QCOMPARE(m_fetcher->requests, (QList<QUrl>{feedUrl, signatureUrl}));
    QCOMPARE(m_driver->shown, QStringList{shown});
    const bool announced = shown.startsWith(QLatin1String("update"));
    const bool failed = shown.startsWith(QLatin1String("failed"));
    // Only an announced update reaches the delegate's will-show event; up-to-date and failed
    // checks add no event.
    QCOMPARE(m_delegate.events.size(), announced ? 1 : 0);
    if (announced) {
        QCOMPARE(m_delegate.events.first(),
                 QStringLiteral("will show %1 in a window on request").arg(m_delegate.lastUpdate.version));
        QCOMPARE(m_delegate.lastUpdate.downloadPageUrl, QUrl(QStringLiteral("https://example.org/download")));
    }
    // A failed check logs exactly one line under FeedUpdater, and every other outcome logs none.
    QCOMPARE(log.linesOf(QStringLiteral("FeedUpdater")).size(), failed ? 1 : 0);
    // After a check ends, whatever its outcome, another may be started.
    QVERIFY(m_updater->canCheckForUpdates());
}

void tst_FeedUpdater::everyEndedCheckIsReportedAndDated_data()
{
    QTest::addColumn<QByteArray>("feed");
    QTest::addColumn<bool>("isSigned");
    QTest::addColumn<QString>("result");

    QTest::newRow("newer") << feedFor(QStringLiteral("1.3.0")) << true << QStringLiteral("found 1.3.0");
    QTest::newRow("the same") << feedFor(QStringLiteral("1.2.4")) << true << QStringLiteral("no update");
    QTest::newRow("unsigned") << feedFor(QStringLiteral("1.3.0")) << false
                              << QStringLiteral("aborted Corvane.Updater 1: "
                                                "Cannot read the update feed's signature: Not found");
}

void tst_FeedUpdater::everyEndedCheckIsReportedAndDated()
{
    QFETCH(QByteArray, feed);
    QFETCH(bool, isSigned);
    QFETCH(QString, result);
    configure(m_keys->publicKey);
    makeUpdater();
    QVERIFY(m_updater->start(nullptr));
    serve(feed, isSigned ? std::optional(m_keys->sign(feed)) : std::nullopt);
    QSignalSpy dated(m_updater.get(), &AppUpdating::lastUpdateCheckDateChanged);
    // 1,900,000,000.5 seconds is 1,900,000,000,500 ms, the date expected below.
    m_wallClock.set(1'900'000'000.5);

    m_updater->checkForUpdates();
    QVERIFY2(!m_updater->lastUpdateCheckDate(), "dated when the check ends, not when it starts");
    m_scheduler->runPending();

    // Found, not found and aborted each reach the delegate once, and each ends with exactly one
    // date change.
    QCOMPARE(m_delegate.checkResults, QStringList{result});
    QCOMPARE(dated.count(), 1);
    QCOMPARE(m_updater->lastUpdateCheckDate(), std::optional(QDateTime::fromMSecsSinceEpoch(1'900'000'000'500)));
}

void tst_FeedUpdater::checkInFlightBlocksAnotherCheck()
{
    configure(m_keys->publicKey);
    makeUpdater();
    QVERIFY(m_updater->start(nullptr));
    serve(feedFor(QStringLiteral("1.2.4")), m_keys->sign(feedFor(QStringLiteral("1.2.4"))));
    QSignalSpy canCheck(m_updater.get(), &AppUpdating::canCheckForUpdatesChanged);

    m_updater->checkForUpdates();
    QVERIFY(!m_updater->canCheckForUpdates());
    // A second request while the first check is in flight is ignored, so only the two fetches of
    // one check happen.
    m_updater->checkForUpdates();
    m_scheduler->runPending();

    QCOMPARE(m_fetcher->requests.size(), 2);
    // canCheckForUpdates changes twice: off when the check starts and on when it ends.
    QCOMPARE(canCheck.count(), 2);
    QVERIFY(m_updater->canCheckForUpdates());
}

void tst_FeedUpdater::scheduledAnnouncementWaitsForTheUser()
{
    m_delegate.gentle = true;
    configure(m_keys->publicKey);
    makeUpdater();
    QVERIFY(m_updater->start(nullptr));
    serve(feedFor(QStringLiteral("1.3.0")), m_keys->sign(feedFor(QStringLiteral("1.3.0"))));

    // This scheduled check runs with the delegate gentle. The delegate is told without "in a
    // window" or "on request", and the driver shows nothing.
    m_scheduler->advanceBy(FeedUpdater::firstScheduledCheckDelay);
    QCOMPARE(m_delegate.events, QStringList{QStringLiteral("will show 1.3.0")});
    QVERIFY(m_driver->shown.isEmpty());

    // The next day's check finds the same release: it is still being announced, not announced again.
    m_scheduler->advanceBy(FeedUpdater::scheduledCheckInterval);
    // Two checks of two fetches each make 4 requests.
    QCOMPARE(m_fetcher->requests.size(), 4);
    QCOMPARE(m_delegate.events.size(), 1);

    // A check the user asks for now shows the pending update through the driver.
    m_updater->checkForUpdates();
    m_scheduler->runPending();
    QCOMPARE(m_driver->shown, QStringList{QStringLiteral("update 1.3.0")});
    QVERIFY(m_driver->dismissed);
    // Calling the kept dismiss callback ends the session, which is the last thing the delegate
    // hears.
    m_driver->dismissed();
    QCOMPARE(m_delegate.events.last(), QStringLiteral("session ends"));
}

void tst_FeedUpdater::automaticChecksFollowTheSwitch()
{
    configure(m_keys->publicKey);
    makeUpdater();
    serve(feedFor(QStringLiteral("1.2.4")), m_keys->sign(feedFor(QStringLiteral("1.2.4"))));
    QSignalSpy switched(m_updater.get(), &AppUpdating::automaticallyChecksForUpdatesChanged);

    // 48 hours pass before start without a single request, because scheduling begins only with
    // start.
    m_scheduler->advanceBy(48h);
    QVERIFY2(m_fetcher->requests.isEmpty(), "no check before start");
    QVERIFY(m_updater->start(nullptr));
    // The first scheduled check falls exactly firstScheduledCheckDelay after start. One second
    // short of it gives nothing, and the final second brings its two fetches.
    m_scheduler->advanceBy(FeedUpdater::firstScheduledCheckDelay - 1s);
    QVERIFY(m_fetcher->requests.isEmpty());
    m_scheduler->advanceBy(1s);
    QCOMPARE(m_fetcher->requests.size(), 2);
    // A scheduled check that finds nothing new shows nothing.
    QVERIFY(m_driver->shown.isEmpty());

    // With checks switched off, 72 hours pass with no fetch, and false is stored under the
    // settings key.
    m_updater->setAutomaticallyChecksForUpdates(false);
    m_scheduler->advanceBy(72h);
    QCOMPARE(m_fetcher->requests.size(), 2);
    QCOMPARE(m_defaults->value(FeedUpdater::automaticChecksKey), QVariant(false));

    // Switching on twice emits only one change, so there are two signals in all, counting the
    // switch off. The first delay plus one interval brings two more checks: 2 + 4 = 6 requests.
    m_updater->setAutomaticallyChecksForUpdates(true);
    m_updater->setAutomaticallyChecksForUpdates(true);
    m_scheduler->advanceBy(FeedUpdater::firstScheduledCheckDelay + FeedUpdater::scheduledCheckInterval);
    QCOMPARE(m_fetcher->requests.size(), 6);
    QCOMPARE(switched.count(), 2);
}

void tst_FeedUpdater::storedAutomaticCheckSettingIsRead_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<bool>("expected");
    QTest::addColumn<int>("logLines");

    QTest::newRow("absent") << QVariant() << true << 0;
    QTest::newRow("off") << QVariant(false) << false << 0;
    QTest::newRow("on") << QVariant(true) << true << 0;
    // A stored number is not taken as a Boolean, so the setting falls back to on and one line is
    // logged.
    QTest::newRow("a number is not a Boolean") << QVariant(0) << true << 1;
}

void tst_FeedUpdater::storedAutomaticCheckSettingIsRead()
{
    QFETCH(QVariant, stored);
    QFETCH(bool, expected);
    QFETCH(int, logLines);
    TestSupport::LogCapture log;
    configure(m_keys->publicKey);
    if (stored.isValid()) {
        m_defaults->setValue(FeedUpdater::automaticChecksKey, stored);
    }
    makeUpdater();
    serve(feedFor(QStringLiteral("1.2.4")), m_keys->sign(feedFor(QStringLiteral("1.2.4"))));
    QVERIFY(m_updater->start(nullptr));

    m_scheduler->advanceBy(FeedUpdater::firstScheduledCheckDelay);

    QCOMPARE(m_updater->automaticallyChecksForUpdates(), expected);
    // When off, no request happens after the first delay; when on, the check has run.
    QCOMPARE(m_fetcher->requests.isEmpty(), !expected);
    QCOMPARE(log.lines().size(), logLines);
}

QTEST_GUILESS_MAIN(tst_FeedUpdater)
#include "tst_FeedUpdater.moc"
