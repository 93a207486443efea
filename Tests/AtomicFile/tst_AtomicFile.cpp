/*
 * Exercises the AtomicFile writer and reader against a real temporary folder on disk, driving them
 * into genuine failures rather than simulated ones. Before each test run, init makes a fresh root
 * folder with a "folder" subfolder inside it, and cleanup restores that subfolder's mode so the
 * whole tree can be deleted. Helpers in the anonymous namespace put the kinds of entries under
 * test at a path, report what lies at a path without following links, and run a replacement in a
 * forked child when a fault must hold only in that process. Most tests compare folder listings
 * before and after to show that nothing extra is left behind and nothing else is removed.
 */
#include "AtomicFile/AtomicFile.h"
#include "Support/FileContents.h"
#include "Support/FileSizeLimit.h"
#include "Support/InterruptedWrite.h"
#include "Support/UnreadableFile.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using TestSupport::readFile;
using TestSupport::writeFile;

namespace {

// Which real fault replaceInChild sets up in the child; folderAtThePath needs nothing there, since
// the test itself puts a folder at the path.
enum class Fault {
    fileSizeLimit,
    readOnlyFolder,
    folderAtThePath,
};

// Used as the uid and gid the child switches to, and as the owner given to the foreign temporary,
// so that neither belongs to this process's user.
constexpr uid_t nobody = 65534;

QStringList entries(const QString &folder)
{
    // Hidden and system entries are included and sorted by name, so a stray temporary with a
    // leading dot or an odd type still shows up when listings are compared.
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden, QDir::Name);
}

mode_t modeOf(const QString &path)
{
    struct stat status = {};
    // lstat makes a link report its own mode, not its target's. Only the permission bits (07777)
    // are kept, and a missing path yields 0.
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// What is at the path, without following a link: "file", "link", "fifo", "folder", or "none".
QString kindAt(const QString &path)
{
    struct stat status = {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0) {
        return QStringLiteral("none");
    }
    // S_IFMT masks out the permission bits and leaves the file type; anything not listed, such as
    // a socket, maps to "other".
    switch (status.st_mode & S_IFMT) {
    case S_IFREG:
        return QStringLiteral("file");
    case S_IFLNK:
        return QStringLiteral("link");
    case S_IFIFO:
        return QStringLiteral("fifo");
    case S_IFDIR:
        return QStringLiteral("folder");
    default:
        return QStringLiteral("other");
    }
}

// Puts `kind` ("file", "link", "fifo", "folder", "zero" for a link to /dev/zero) at `path`; a file or a link's
// target holds `contents`.
bool put(const QString &kind, const QString &path, const QByteArray &contents = "contents")
{
    if (kind == QLatin1String("file")) {
        return writeFile(path, contents);
    }
    if (kind == QLatin1String("link")) {
        // The target sits beside the link with a ".target" suffix in the same folder.
        const QString target = path + QStringLiteral(".target");
        return writeFile(target, contents) && QFile::link(target, path);
    }
    if (kind == QLatin1String("zero")) {
        return TestSupport::putUnreadable(TestSupport::Unreadable::endlessDevice, path);
    }
    if (kind == QLatin1String("fifo")) {
        return TestSupport::putUnreadable(TestSupport::Unreadable::fifo, path);
    }
    if (kind == QLatin1String("folder")) {
        return QDir().mkdir(path);
    }
    // Any other kind string returns false, so a typo in test data fails the caller's QVERIFY
    // instead of silently creating nothing.
    return false;
}

// Replaces `path` in a child process that meets `fault` for real, and answers what the failure said, "ok" when
// there was none. A read-only folder stops even root once the child has become nobody.
QString replaceInChild(Fault fault, const QString &path, const QByteArray &contents)
{
    // The pipe carries the child's answer back, since after fork the child's memory is separate
    // from the test's.
    int channel[2];
    if (::pipe(channel) != 0) {
        return QStringLiteral("no pipe");
    }
    // Forking confines the size limit and the dropped privileges to the child, so the test process
    // itself keeps writing and cleaning up normally.
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        // The limit object lives until _exit. With 10 bytes allowed, the data rows expect a first
        // short write and then EFBIG on the next.
        std::optional<TestSupport::FileSizeLimit> limit;
        if (fault == Fault::fileSizeLimit) {
            limit.emplace(10);
        }
        // Root ignores folder permissions, so the child drops supplementary groups, then gid, then
        // uid. This order matters because after setuid it could no longer change its groups. Exit
        // status 2 marks a failed drop and surfaces as "the child failed".
        if (fault == Fault::readOnlyFolder && ::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0)) {
            ::_exit(2);
        }
        const auto failure = AtomicFile::replace(path, contents);
        // The answer is the errno number, a space, then the description; the test builds its
        // expected string the same way.
        const QByteArray answer = failure ? QByteArray::number(failure->error) + ' ' + failure->description().toUtf8()
                                          : QByteArrayLiteral("ok");
        // _exit skips atexit handlers inherited from the parent, so the forked copy does not run
        // the test framework's teardown a second time.
        const bool sent = AtomicFile::writeAll(channel[1], answer);
        ::_exit(sent ? 0 : 1);
    }
    ::close(channel[1]);
    QByteArray answer;
    char buffer[512];
    // The parent closed its own write end first; otherwise read would never see end of file. EOF
    // arrives once the child exits, and EINTR is simply retried.
    while (true) {
        const ssize_t count = ::read(channel[0], buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            break;
        }
        answer.append(buffer, qsizetype(count));
    }
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // A killed child or a non-zero exit (1 for a failed send, 2 for a failed privilege drop) is
    // reported with the raw wait status instead of an answer.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return QStringLiteral("the child failed with status %1").arg(status);
    }
    return QString::fromUtf8(answer);
}

} // namespace

// The writer over a real file system, driven into real failures.
class tst_AtomicFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void aRefusedReplacementLeavesEverythingAsItWas_data();
    void aRefusedReplacementLeavesEverythingAsItWas();
    void theNewFileTakesItsPermissions_data();
    void theNewFileTakesItsPermissions();
    void aLinkAtThePath_data();
    void aLinkAtThePath();
    void onlyARegularFileWithinTheLimitIsRead_data();
    void onlyARegularFileWithinTheLimitIsRead();
    void onlyStaleTemporariesOfThisUserAreRemoved();
    void aFolderReachedThroughALinkIsNotCleared();
    void movingAsideNeverReplacesAnything_data();
    void movingAsideNeverReplacesAnything();

private:
    // Owns the temporary root; resetting it deletes everything under it, including m_folder.
    std::unique_ptr<QTemporaryDir> m_root;
    QString m_folder;
};

void tst_AtomicFile::init()
{
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    // Reachable by the child that gives up root.
    QVERIFY(::chmod(QFile::encodeName(m_root->path()).constData(), 0755) == 0);
    m_folder = m_root->filePath(QStringLiteral("folder"));
    QVERIFY(QDir().mkpath(m_folder));
}

void tst_AtomicFile::cleanup()
{
    ::chmod(QFile::encodeName(m_folder).constData(), 0755);
    // The chmod back to 0755 must come first: a 0555 folder left by the read-only row would keep
    // QTemporaryDir from deleting its contents.
    m_root.reset();
}

void tst_AtomicFile::aRefusedReplacementLeavesEverythingAsItWas_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("operation");

    // Ten bytes are taken, the next write fails: a short write first, then the refusal.
    QTest::newRow("file size limit") << Fault::fileSizeLimit << EFBIG << QStringLiteral("Cannot write");
    // The child, no longer root, cannot create anything in a 0555 folder, so the failure comes
    // before any byte is written.
    QTest::newRow("read-only folder") << Fault::readOnlyFolder << EACCES
                                      << QStringLiteral("Cannot create a temporary file for");
    // The temporary can be written, but renaming it over a folder fails with EISDIR.
    QTest::newRow("a folder at the path") << Fault::folderAtThePath << EISDIR << QStringLiteral("Cannot replace");
}

void tst_AtomicFile::aRefusedReplacementLeavesEverythingAsItWas()
{
    QFETCH(Fault, fault);
    QFETCH(int, error);
    QFETCH(QString, operation);
    const QString path = m_folder + QStringLiteral("/settings.json");
    const QByteArray previous = "{\"kept\":true}";
    // The file inside the folder is checked afterwards to show that the folder and its contents
    // survived the refused rename.
    if (fault == Fault::folderAtThePath) {
        QVERIFY(QDir().mkdir(path));
        QVERIFY(writeFile(path + QStringLiteral("/inside"), previous));
    } else {
        QVERIFY(writeFile(path, previous));
    }
    if (fault == Fault::readOnlyFolder) {
        QVERIFY(::chmod(QFile::encodeName(m_folder).constData(), 0555) == 0);
    }
    // Taken after the chmod; a 0555 folder can still be listed, and the later comparison proves no
    // temporary was left behind.
    const QStringList before = entries(m_folder);

    // 4096 bytes is far beyond the child's 10-byte limit, so the write cannot complete.
    const QString answer = replaceInChild(fault, path, QByteArray(4096, 'x'));

    // For example, the folder row expects EISDIR's number, " Cannot replace ", the path, ": " and
    // strerror(EISDIR)'s text.
    QCOMPARE(answer, QString::number(error) + QLatin1Char(' ') + operation + QLatin1Char(' ') + path +
                         QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error)));
    QCOMPARE(entries(m_folder), before);
    if (fault == Fault::folderAtThePath) {
        QCOMPARE(entries(path), QStringList{QStringLiteral("inside")});
        QCOMPARE(readFile(path + QStringLiteral("/inside")), previous);
    } else {
        QCOMPARE(readFile(path), previous);
    }
}

void tst_AtomicFile::theNewFileTakesItsPermissions_data()
{
    QTest::addColumn<int>("existing");
    QTest::addColumn<int>("given");
    QTest::addColumn<int>("expected");

    // The test runs under umask 022.
    QTest::newRow("a new file: 0666 less the umask") << 0 << -1 << 0644;
    // With no permissions given, the replaced file's 0640 carries over instead of 0666 less the
    // umask.
    QTest::newRow("the replaced file's") << 0640 << -1 << 0640;
    QTest::newRow("given, over the replaced file's") << 0644 << 0600 << 0600;
    // 0660 less umask 022 would be 0640, so reading back 0660 shows that the umask is not applied
    // to given permissions.
    QTest::newRow("given, whatever the umask") << 0 << 0660 << 0660;
}

void tst_AtomicFile::theNewFileTakesItsPermissions()
{
    QFETCH(int, existing);
    QFETCH(int, given);
    QFETCH(int, expected);
    const QString path = m_folder + QStringLiteral("/entry.desktop");
    if (existing != 0) {
        QVERIFY(writeFile(path, "old"));
        QVERIFY(::chmod(QFile::encodeName(path).constData(), mode_t(existing)) == 0);
    }
    AtomicFile::Options options;
    if (given >= 0) {
        options.permissions = mode_t(given);
    }
    // Set only around the call and restored afterwards, so the expected 0666 & ~022 = 0644 does
    // not depend on the umask of whoever runs the tests.
    const mode_t previousMask = ::umask(022);

    const auto failure = AtomicFile::replace(path, "new", options);

    ::umask(previousMask);
    QVERIFY2(!failure, qPrintable(failure ? failure->description() : QString()));
    QCOMPARE(readFile(path), QByteArray("new"));
    QCOMPARE(int(modeOf(path)), expected);
    // Only the target name remains, so no temporary is left beside it.
    QCOMPARE(entries(m_folder), QStringList{QStringLiteral("entry.desktop")});
}

void tst_AtomicFile::aLinkAtThePath_data()
{
    QTest::addColumn<bool>("followLinks");

    QTest::newRow("is replaced, its file left alone") << false;
    QTest::newRow("is followed when asked") << true;
}

void tst_AtomicFile::aLinkAtThePath()
{
    QFETCH(bool, followLinks);
    // The target lies in the root, outside m_folder, so entries(m_folder) shows only the link or
    // whatever replaced it.
    const QString target = m_root->filePath(QStringLiteral("elsewhere.json"));
    QVERIFY(writeFile(target, "theirs"));
    const QString path = m_folder + QStringLiteral("/quillet.json");
    QVERIFY(QFile::link(target, path));
    AtomicFile::Options options;
    options.followLinks = followLinks;

    QVERIFY(!AtomicFile::replace(path, "ours", options));

    // Without followLinks, the link itself is replaced by a regular file; with it, the link stays
    // and its target receives the new bytes.
    QCOMPARE(QFileInfo(path).isSymLink(), followLinks);
    QCOMPARE(readFile(path), QByteArray("ours"));
    QCOMPARE(readFile(target), followLinks ? QByteArray("ours") : QByteArray("theirs"));
    QCOMPARE(entries(m_folder), QStringList{QStringLiteral("quillet.json")});
}

void tst_AtomicFile::onlyARegularFileWithinTheLimitIsRead_data()
{
    // "file", "link", "fifo", "folder", "zero", "none", "dangling", "huge" or "limit" (a file of exactly the limit).
    QTest::addColumn<QString>("situation");
    // The bytes read, or the failure's description with "%1" for the path.
    QTest::addColumn<QString>("expected");

    QTest::newRow("a regular file") << QStringLiteral("file") << QStringLiteral("contents");
    QTest::newRow("a link to one is followed") << QStringLiteral("link") << QStringLiteral("contents");
    QTest::newRow("a file of exactly the limit") << QStringLiteral("limit") << QStringLiteral("0123456789");
    QTest::newRow("nothing") << QStringLiteral("none")
                             << QStringLiteral("Cannot read %1: ") + QString::fromLocal8Bit(std::strerror(ENOENT));
    QTest::newRow("a link to nothing") << QStringLiteral("dangling")
                                       << QStringLiteral("Cannot read %1: ") +
                                              QString::fromLocal8Bit(std::strerror(ENOENT));
    // Without the look before the open, this waits for a writer for ever.
    QTest::newRow("a FIFO") << QStringLiteral("fifo") << QStringLiteral("%1 is a FIFO, not a regular file");
    // Without it, this reads until memory runs out.
    QTest::newRow("a link to an endless device")
        << QStringLiteral("zero") << QStringLiteral("%1 is a character device, not a regular file");
    QTest::newRow("a folder") << QStringLiteral("folder") << QStringLiteral("%1 is a folder, not a regular file");
    // Sparse: refused by its size, not by reading it.
    QTest::newRow("one byte past the limit") << QStringLiteral("huge") << QStringLiteral("%1 is larger than 10 bytes");
}

void tst_AtomicFile::onlyARegularFileWithinTheLimitIsRead()
{
    QFETCH(QString, situation);
    QFETCH(QString, expected);
    // The "limit" row is exactly 10 bytes and is accepted; the "huge" row is 11 bytes and is
    // refused.
    constexpr qint64 limit = 10;
    const QString path = m_folder + QStringLiteral("/settings.json");
    if (situation == QLatin1String("limit")) {
        QVERIFY(writeFile(path, "0123456789"));
    } else if (situation == QLatin1String("huge")) {
        QVERIFY(TestSupport::putUnreadable(TestSupport::Unreadable::huge, path, limit + 1));
    } else if (situation == QLatin1String("dangling")) {
        QVERIFY(QFile::link(m_folder + QStringLiteral("/nowhere"), path));
    } else if (situation != QLatin1String("none")) {
        QVERIFY(put(situation, path));
    }

    const auto read = AtomicFile::readRegularFile(path, limit);

    // read holds either the bytes or a ReadFailure; expected's "%1" is filled with the path before
    // comparing.
    if (const auto *failure = std::get_if<AtomicFile::ReadFailure>(&read)) {
        QCOMPARE(failure->description(), expected.arg(path));
    } else {
        QCOMPARE(std::get<QByteArray>(read), expected.toUtf8());
    }
}

void tst_AtomicFile::onlyStaleTemporariesOfThisUserAreRemoved()
{
    using namespace std::chrono_literals;
    const QString path = m_folder + QStringLiteral("/settings.json");
    QVERIFY(writeFile(path, "{}"));
    // A real writer killed half way; the next start comes later.
    QVERIFY(TestSupport::replaceAndBeKilled(path, 100));
    // The killed writer leaves a temporary named after the target plus a dot and a suffix; exactly
    // one must exist.
    const QStringList killed = entries(m_folder).filter(QRegularExpression(QStringLiteral("^settings\\.json\\.")));
    QCOMPARE(killed.size(), 1);
    // At two minutes old it is removed by the default call while Fresh1 stays, so the default age
    // lies between those two.
    QVERIFY(TestSupport::makeOlder(m_folder + QLatin1Char('/') + killed.first(), 2min));
    // A hand-made name in the same form as a temporary, aged an hour, which must be removed just
    // like the killed writer's.
    QVERIFY(writeFile(m_folder + QStringLiteral("/settings.json.Ab12Cd"), "older"));
    QVERIFY(TestSupport::makeOlder(m_folder + QStringLiteral("/settings.json.Ab12Cd"), 1h));

    // Each of these is old and must stay: a link of the pattern (and what it points at), a folder of the pattern,
    // another user's temporary, other names, and the temporary of another file.
    const QString outside = m_root->filePath(QStringLiteral("outside.json"));
    QVERIFY(writeFile(outside, "theirs"));
    QVERIFY(QFile::link(outside, m_folder + QStringLiteral("/settings.json.Lnk123")));
    QVERIFY(QDir(m_folder).mkdir(QStringLiteral("settings.json.Dir123")));
    const QString foreign = m_folder + QStringLiteral("/settings.json.Oth123");
    QVERIFY(writeFile(foreign, "another user's"));
    // Giving a file to another owner needs privilege, and the result must be 0, so this test
    // expects to run as root.
    QCOMPARE(::lchown(QFile::encodeName(foreign).constData(), nobody, nobody), 0);
    QStringList kept{QStringLiteral("settings.json.Lnk123"),  QStringLiteral("settings.json.Dir123"),
                     QStringLiteral("settings.json.Oth123"),  QStringLiteral("settings.json.bak-20251212T134523Z"),
                     QStringLiteral("settings.json.abcdefg"), QStringLiteral("settings.json.abc-ef"),
                     QStringLiteral("other.json.pQwYpR"),     QStringLiteral("settings.jsonXpQwYpR")};
    for (const QString &name : kept) {
        const QString entry = m_folder + QLatin1Char('/') + name;
        // Entries already made above are only aged; the others are created here with "keep".
        QVERIFY(QFileInfo::exists(entry) || writeFile(entry, "keep"));
        QVERIFY(TestSupport::makeOlder(entry, 1h));
    }
    // A writer that may still run: changed moments ago.
    QVERIFY(writeFile(m_folder + QStringLiteral("/settings.json.Fresh1"), "in flight"));
    kept << QStringLiteral("settings.json.Fresh1") << QStringLiteral("settings.json");

    // The result is compared with a sorted list, so the names removed are expected in name order.
    const QStringList removed = AtomicFile::removeStaleTemporaries(path);

    QStringList expectedRemoved{killed.first(), QStringLiteral("settings.json.Ab12Cd")};
    expectedRemoved.sort();
    QCOMPARE(removed, expectedRemoved);
    kept.sort();
    QCOMPARE(entries(m_folder), kept);
    QCOMPARE(readFile(outside), QByteArray("theirs"));
    // The link survives as a link, and its target's contents are untouched.
    QCOMPARE(kindAt(m_folder + QStringLiteral("/settings.json.Lnk123")), QStringLiteral("link"));
    QCOMPARE(readFile(path), QByteArray("{}"));

    // With no age asked for, a fresh one goes too.
    QCOMPARE(AtomicFile::removeStaleTemporaries(path, 0s), QStringList{QStringLiteral("settings.json.Fresh1")});
}

void tst_AtomicFile::aFolderReachedThroughALinkIsNotCleared()
{
    using namespace std::chrono_literals;
    const QString temporary = m_folder + QStringLiteral("/settings.json.Ab12Cd");
    QVERIFY(writeFile(temporary, "older"));
    QVERIFY(TestSupport::makeOlder(temporary, 1h));
    const QString linkedFolder = m_root->filePath(QStringLiteral("linked"));
    // The link to m_folder gives a second way to reach the same stale temporary.
    QVERIFY(QFile::link(m_folder, linkedFolder));

    // Through the linked folder nothing is removed, even though the stale temporary is there; a
    // missing folder also gives an empty list rather than a failure.
    QCOMPARE(AtomicFile::removeStaleTemporaries(linkedFolder + QStringLiteral("/settings.json")), QStringList());
    QCOMPARE(AtomicFile::removeStaleTemporaries(m_root->filePath(QStringLiteral("missing/settings.json"))),
             QStringList());

    QCOMPARE(readFile(temporary), QByteArray("older"));
}

void tst_AtomicFile::movingAsideNeverReplacesAnything_data()
{
    QTest::addColumn<QString>("kind");

    QTest::newRow("a file") << QStringLiteral("file");
    // Moved as it is: never opened, so never waited on.
    QTest::newRow("a FIFO") << QStringLiteral("fifo");
    // The link itself; what it points at stays where it is.
    QTest::newRow("a link") << QStringLiteral("link");
    QTest::newRow("a link to a device") << QStringLiteral("zero");
    QTest::newRow("a folder") << QStringLiteral("folder");
}

void tst_AtomicFile::movingAsideNeverReplacesAnything()
{
    QFETCH(QString, kind);
    const QString path = m_folder + QStringLiteral("/settings.json");
    QVERIFY(put(kind, path, "mine"));
    // Recorded before the move so the test can check that the entry keeps its type; for the "zero"
    // row this is "link", the link itself.
    const QString expectedKind = kindAt(path);
    const QDateTime when = QDateTime::fromSecsSinceEpoch(1765547123, Qt::UTC); // 2025-12-12 13:45:23 UTC
    // The first two names are taken by earlier backups.
    const QString first = path + QStringLiteral(".bak-20251212T134523Z");
    QVERIFY(writeFile(first, "earlier"));
    // A dangling link still occupies its name, so "-2" is taken too and the move must pick "-3".
    QVERIFY(QFile::link(m_root->filePath(QStringLiteral("nowhere")), first + QStringLiteral("-2")));

    const auto moved = AtomicFile::moveAside(path, when);

    QVERIFY(std::holds_alternative<QString>(moved));
    const QString third = first + QStringLiteral("-3");
    QCOMPARE(std::get<QString>(moved), third);
    QCOMPARE(kindAt(path), QStringLiteral("none"));
    QCOMPARE(kindAt(third), expectedKind);
    QCOMPARE(readFile(first), QByteArray("earlier"));
    QCOMPARE(kindAt(first + QStringLiteral("-2")), QStringLiteral("link"));
    // Only file and link contents are read back; opening a FIFO would block, and the other kinds
    // are not readable files.
    if (kind == QLatin1String("file") || kind == QLatin1String("link")) {
        QCOMPARE(readFile(third), QByteArray("mine"));
    }

    // Nothing left to move is a failure, and says so.
    const auto again = AtomicFile::moveAside(path, when);
    QVERIFY(std::holds_alternative<AtomicFile::Failure>(again));
    // The second call finds nothing at the path, so the failure carries ENOENT.
    QCOMPARE(std::get<AtomicFile::Failure>(again).error, ENOENT);
}

// Runs the slots under a QCoreApplication, with no GUI needed.
QTEST_GUILESS_MAIN(tst_AtomicFile)
#include "tst_AtomicFile.moc"
