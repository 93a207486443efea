#include "AtomicFile/AtomicFile.h"
#include "Support/FileContents.h"
#include "Support/FileSizeLimit.h"

#include <QDir>
#include <QFileInfo>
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

enum class Fault {
    fileSizeLimit,
    readOnlyFolder,
    folderAtThePath,
};

constexpr uid_t nobody = 65534;

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden, QDir::Name);
}

mode_t modeOf(const QString &path)
{
    struct stat status = {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// Replaces `path` in a child process that meets `fault` for real, and answers what the failure said, "ok" when
// there was none. A read-only folder stops even root once the child has become nobody.
QString replaceInChild(Fault fault, const QString &path, const QByteArray &contents)
{
    int channel[2];
    if (::pipe(channel) != 0) {
        return QStringLiteral("no pipe");
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        std::optional<TestSupport::FileSizeLimit> limit;
        if (fault == Fault::fileSizeLimit) {
            limit.emplace(10);
        }
        if (fault == Fault::readOnlyFolder && ::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0)) {
            ::_exit(2);
        }
        const auto failure = AtomicFile::replace(path, contents);
        const QByteArray answer = failure ? QByteArray::number(failure->error) + ' ' + failure->description().toUtf8()
                                          : QByteArrayLiteral("ok");
        const bool sent = AtomicFile::writeAll(channel[1], answer);
        ::_exit(sent ? 0 : 1);
    }
    ::close(channel[1]);
    QByteArray answer;
    char buffer[512];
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

private:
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
    m_root.reset();
}

void tst_AtomicFile::aRefusedReplacementLeavesEverythingAsItWas_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("operation");

    // Ten bytes are taken, the next write fails: a short write first, then the refusal.
    QTest::newRow("file size limit") << Fault::fileSizeLimit << EFBIG << QStringLiteral("Cannot write");
    QTest::newRow("read-only folder") << Fault::readOnlyFolder << EACCES
                                      << QStringLiteral("Cannot create a temporary file for");
    QTest::newRow("a folder at the path") << Fault::folderAtThePath << EISDIR << QStringLiteral("Cannot replace");
}

void tst_AtomicFile::aRefusedReplacementLeavesEverythingAsItWas()
{
    QFETCH(Fault, fault);
    QFETCH(int, error);
    QFETCH(QString, operation);
    const QString path = m_folder + QStringLiteral("/settings.json");
    const QByteArray previous = "{\"kept\":true}";
    if (fault == Fault::folderAtThePath) {
        QVERIFY(QDir().mkdir(path));
        QVERIFY(writeFile(path + QStringLiteral("/inside"), previous));
    } else {
        QVERIFY(writeFile(path, previous));
    }
    if (fault == Fault::readOnlyFolder) {
        QVERIFY(::chmod(QFile::encodeName(m_folder).constData(), 0555) == 0);
    }
    const QStringList before = entries(m_folder);

    const QString answer = replaceInChild(fault, path, QByteArray(4096, 'x'));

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
    QTest::newRow("the replaced file's") << 0640 << -1 << 0640;
    QTest::newRow("given, over the replaced file's") << 0644 << 0600 << 0600;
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
    const mode_t previousMask = ::umask(022);

    const auto failure = AtomicFile::replace(path, "new", options);

    ::umask(previousMask);
    QVERIFY2(!failure, qPrintable(failure ? failure->description() : QString()));
    QCOMPARE(readFile(path), QByteArray("new"));
    QCOMPARE(int(modeOf(path)), expected);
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
    const QString target = m_root->filePath(QStringLiteral("elsewhere.json"));
    QVERIFY(writeFile(target, "theirs"));
    const QString path = m_folder + QStringLiteral("/quillet.json");
    QVERIFY(QFile::link(target, path));
    AtomicFile::Options options;
    options.followLinks = followLinks;

    QVERIFY(!AtomicFile::replace(path, "ours", options));

    QCOMPARE(QFileInfo(path).isSymLink(), followLinks);
    QCOMPARE(readFile(path), QByteArray("ours"));
    QCOMPARE(readFile(target), followLinks ? QByteArray("ours") : QByteArray("theirs"));
    QCOMPARE(entries(m_folder), QStringList{QStringLiteral("quillet.json")});
}

QTEST_GUILESS_MAIN(tst_AtomicFile)
#include "tst_AtomicFile.moc"
