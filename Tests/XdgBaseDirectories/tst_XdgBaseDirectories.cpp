/*
 * Checks how XdgBaseDirectories picks the user's folders from the XDG variables, and how its
 * choices agree with QStandardPaths. init saves every variable a test may touch and points HOME
 * and TMPDIR at a fresh temporary folder. cleanup puts the saved values back. The runtime-folder
 * test first builds what lies at the named path and at the fallback path with put. It then sets
 * XDG_RUNTIME_DIR and compares runtimeDirectory() with the row's expected choice. For a folder
 * that is taken, it also checks its owner and mode, and that Qt later agrees on it.
 */
#include "XdgBaseDirectories/XdgBaseDirectories.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What lies where the runtime folder could be, before the program looks.
enum class Found {
    unset,
    relative,
    missing,
    // For the named folder the path lies under a "gone" folder that is never made; for the
    // fallback, TMPDIR itself is pointed at that folder.
    inMissingFolder,
    privateFolder,
    mode0755,
    mode0777,
    mode1777,
    link,
    file,
    othersFolder
};
// Which folder the program takes.
enum class Taken { named, fallback, none };

} // namespace

// Needed so QTest::addColumn and QFETCH can carry these enumerations in data rows.
Q_DECLARE_METATYPE(Found)
Q_DECLARE_METATYPE(Taken)

// The user's folders when the XDG variables hold relative values or name a runtime folder that is not private, in a
// temporary home and temporary folder.
class tst_XdgBaseDirectories : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest runs init before, and cleanup after, each data row of each test function, so every
    // row starts from the same environment.
    void init();
    void cleanup();

    void directoryTakesOnlyAnAbsolutePath_data();
    void directoryTakesOnlyAnAbsolutePath();
    void relativeVariablesGiveWayToQtsDefaults();
    void theRuntimeFolderIsAPrivateFolderOfThisUser_data();
    void theRuntimeFolderIsAPrivateFolderOfThisUser();

private:
    // Puts `found` at `path`; false when this user cannot (another user's folder needs the superuser).
    bool put(Found found, const QString &path);

    // Every variable a test may set or unset; init saves each one and cleanup restores it.
    static constexpr const char *variables[] = {"HOME",           "TMPDIR",         "XDG_DATA_HOME",  "XDG_CONFIG_HOME",
                                                "XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"};

    // Serves as both HOME and TMPDIR; resetting it removes the folder and whatever the test put
    // there.
    std::unique_ptr<QTemporaryDir> m_home;
    // std::nullopt records that a variable was unset, so cleanup unsets it again rather than
    // leaving it set to an empty value.
    QHash<QByteArray, std::optional<QByteArray>> m_saved;
};

void tst_XdgBaseDirectories::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    for (const char *variable : variables) {
        m_saved.insert(variable, qEnvironmentVariableIsSet(variable) ? std::optional(qgetenv(variable)) : std::nullopt);
    }
    // With HOME here, Qt's defaults such as ".config" resolve inside the temporary folder.
    qputenv("HOME", QFile::encodeName(m_home->path()));
    // Qt's own runtime folder when none is named: "$TMPDIR/runtime-<user>".
    qputenv("TMPDIR", QFile::encodeName(m_home->path()));
}

void tst_XdgBaseDirectories::cleanup()
{
    for (auto saved = m_saved.cbegin(); saved != m_saved.cend(); ++saved) {
        if (saved.value()) {
            qputenv(saved.key().constData(), *saved.value());
        } else {
            qunsetenv(saved.key().constData());
        }
    }
    m_home.reset();
}

void tst_XdgBaseDirectories::directoryTakesOnlyAnAbsolutePath_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("taken");

    QTest::newRow("absolute") << QByteArray("/srv/config") << true;
    // A null QByteArray stands for an unset variable, which the test tells apart with isNull().
    QTest::newRow("unset") << QByteArray() << false;
    QTest::newRow("relative") << QByteArray("config") << false;
    QTest::newRow("dot-relative") << QByteArray("./config") << false;
    // Nothing expands the tilde, so this counts as relative and falls back to "$HOME/.config".
    QTest::newRow("a tilde is no home to the rules") << QByteArray("~/config") << false;
}

void tst_XdgBaseDirectories::directoryTakesOnlyAnAbsolutePath()
{
    QFETCH(QByteArray, value);
    QFETCH(bool, taken);
    if (value.isNull()) {
        qunsetenv("XDG_CONFIG_HOME");
    } else {
        qputenv("XDG_CONFIG_HOME", value);
    }

    // When the variable is refused, directory() answers the given relative default under HOME.
    QCOMPARE(XdgBaseDirectories::directory("XDG_CONFIG_HOME", QStringLiteral(".config")),
             taken ? QString::fromUtf8(value) : m_home->filePath(QStringLiteral(".config")));
}

// Qt 6.4 takes a relative value as it is, a folder under wherever the program runs; once the relative variables are
// dropped it answers its defaults, and an absolute one stays.
void tst_XdgBaseDirectories::relativeVariablesGiveWayToQtsDefaults()
{
    const QString absoluteCache = m_home->filePath(QStringLiteral("cache"));
    // Four of these are relative ("./config" too); only the cache value is absolute.
    qputenv("XDG_DATA_HOME", "data");
    qputenv("XDG_CONFIG_HOME", "./config");
    qputenv("XDG_CACHE_HOME", QFile::encodeName(absoluteCache));
    qputenv("XDG_STATE_HOME", "state");
    qputenv("XDG_RUNTIME_DIR", "runtime");
    // Before the call, Qt returns the relative value unchanged.
    QCOMPARE(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation), QStringLiteral("data"));
    // QtTest fails if an expected message never arrives, so this demands exactly one "Ignoring"
    // warning per relative variable and none for the absolute cache value.
    for (const char *variable : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"}) {
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("^Ignoring %1=").arg(QLatin1String(variable))));
    }
    // With XDG_RUNTIME_DIR dropped, Qt's own warning that it is not set must also appear.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^QStandardPaths: XDG_RUNTIME_DIR not set")));

    XdgBaseDirectories::ignoreRelativeDirectories();

    QCOMPARE(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation),
             m_home->filePath(QStringLiteral(".local/share")));
    QCOMPARE(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation),
             m_home->filePath(QStringLiteral(".config")));
    QCOMPARE(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation), absoluteCache);
    // A dropped variable is unset, not merely emptied.
    QVERIFY(!qEnvironmentVariableIsSet("XDG_STATE_HOME"));
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // Qt's fallback is "runtime-<user>" under TMPDIR, which init pointed at the temporary home;
    // only the prefix is checked, since the suffix depends on the user.
    QVERIFY2(runtime.startsWith(m_home->filePath(QStringLiteral("runtime-"))), qPrintable(runtime));
}

bool tst_XdgBaseDirectories::put(Found found, const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    // mkdir's mode is reduced by the umask and may not keep a sticky bit, so chmod afterwards sets
    // the exact mode asked for.
    const auto folder = [&native](mode_t mode) {
        return ::mkdir(native.constData(), 0700) == 0 && ::chmod(native.constData(), mode) == 0;
    };
    switch (found) {
    case Found::unset:
    case Found::relative:
    case Found::missing:
    case Found::inMissingFolder:
        // These cases leave nothing at the path.
        return true;
    case Found::privateFolder:
        return folder(0700);
    case Found::mode0755:
        return folder(0755);
    case Found::mode0777:
        return folder(0777);
    case Found::mode1777:
        return folder(01777);
    // The link's target is a private folder of this user, so the row turns on the link alone.
    case Found::link: {
        const QString target = m_home->filePath(QStringLiteral("elsewhere"));
        return QDir().mkpath(target) &&
               QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner) &&
               QFile::link(target, path);
    }
    case Found::file: {
        QFile file(path);
        // Opening for writing creates an empty file at the path.
        return file.open(QIODevice::WriteOnly);
    }
    case Found::othersFolder:
        // Made ready by someone else: private to them.
        return folder(0700) && ::chown(native.constData(), 65534, 65534) == 0;
    }
    // Reached only for a value outside the enumeration.
    return false;
}

void tst_XdgBaseDirectories::theRuntimeFolderIsAPrivateFolderOfThisUser_data()
{
    // "named" is what lies at XDG_RUNTIME_DIR, "fallback" is what lies at
    // "$TMPDIR/runtime-<user>", and "taken" is which of them the program should choose.
    QTest::addColumn<Found>("named");
    QTest::addColumn<Found>("fallback");
    QTest::addColumn<Taken>("taken");

    QTest::newRow("a private folder is taken") << Found::privateFolder << Found::missing << Taken::named;
    // A missing named folder is expected to be created, and then checked below to be private.
    QTest::newRow("a missing folder is made private") << Found::missing << Found::missing << Taken::named;
    QTest::newRow("unset: runtime-<user> in the temporary folder") << Found::unset << Found::missing << Taken::fallback;
    QTest::newRow("unset: a private runtime-<user> is taken again")
        << Found::unset << Found::privateFolder << Taken::fallback;
    QTest::newRow("a relative path") << Found::relative << Found::missing << Taken::fallback;
    QTest::newRow("in a folder that is missing") << Found::inMissingFolder << Found::missing << Taken::fallback;
    QTest::newRow("others may read it") << Found::mode0755 << Found::missing << Taken::fallback;
    QTest::newRow("anyone may write to it") << Found::mode0777 << Found::missing << Taken::fallback;
    QTest::newRow("anyone may write to it, sticky") << Found::mode1777 << Found::missing << Taken::fallback;
    QTest::newRow("a link to a private folder") << Found::link << Found::missing << Taken::fallback;
    QTest::newRow("a file") << Found::file << Found::missing << Taken::fallback;
    QTest::newRow("another user's folder") << Found::othersFolder << Found::missing << Taken::fallback;
    // When the named folder is refused and the fallback belongs to someone else, no folder is
    // taken and runtimeDirectory() returns an empty string.
    QTest::newRow("runtime-<user> made ready by another user") << Found::mode0777 << Found::othersFolder << Taken::none;
    QTest::newRow("runtime-<user> a link") << Found::unset << Found::link << Taken::none;
    QTest::newRow("runtime-<user> open to others") << Found::unset << Found::mode0777 << Taken::none;
    // TMPDIR names a missing folder, so there is nowhere to put the fallback.
    QTest::newRow("the temporary folder is missing") << Found::unset << Found::inMissingFolder << Taken::none;
}

// One rule for the programs, the stand-in and, through the environment it leaves, QStandardPaths and every program
// started afterwards: a folder others could have made, linked or may enter is never the runtime folder.
void tst_XdgBaseDirectories::theRuntimeFolderIsAPrivateFolderOfThisUser()
{
    QFETCH(Found, named);
    QFETCH(Found, fallback);
    QFETCH(Taken, taken);
    // The effective user's name forms the fallback's "runtime-<user>" suffix.
    const passwd *user = ::getpwuid(::geteuid());
    QVERIFY(user);
    if (fallback == Found::inMissingFolder) {
        qputenv("TMPDIR", QFile::encodeName(m_home->filePath(QStringLiteral("gone"))));
    }
    // The fallback is expected under the canonical form of the temporary folder, so a temporary
    // path reached through a link still compares equal.
    const QString fallbackPath =
        QDir(m_home->path()).canonicalPath() + QStringLiteral("/runtime-") + QFile::decodeName(user->pw_name);
    const QString namedPath = named == Found::relative          ? QStringLiteral("runtime")
                              : named == Found::inMissingFolder ? m_home->filePath(QStringLiteral("gone/runtime"))
                                                                : m_home->filePath(QStringLiteral("runtime"));
    // Both paths are prepared before XDG_RUNTIME_DIR is set.
    if (!put(named, namedPath) || !put(fallback, fallbackPath)) {
        QSKIP("Only the superuser can make a folder for another user");
    }
    if (named == Found::unset) {
        qunsetenv("XDG_RUNTIME_DIR");
    } else {
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(namedPath));
    }
    // Taken::none expects a null QString.
    const QString expected = taken == Taken::named ? namedPath : taken == Taken::fallback ? fallbackPath : QString();

    QCOMPARE(XdgBaseDirectories::runtimeDirectory(), expected);

    // lstat does not follow links, so these checks prove the answer is a real directory owned by
    // this user with mode exactly 0700. For a folder that was missing, this shows
    // runtimeDirectory() created it private.
    if (!expected.isEmpty()) {
        struct stat status = {};
        QCOMPARE(::lstat(QFile::encodeName(expected).constData(), &status), 0);
        QVERIFY(S_ISDIR(status.st_mode));
        QCOMPARE(status.st_uid, ::geteuid());
        QCOMPARE(status.st_mode & 07777, mode_t(0700));
        // settleRuntimeDirectory leaves the chosen folder in XDG_RUNTIME_DIR for QStandardPaths
        // and for programs started afterwards.
        XdgBaseDirectories::settleRuntimeDirectory();
        QCOMPARE(qEnvironmentVariable("XDG_RUNTIME_DIR"), expected);
        // Qt takes the same folder, and has nothing to say about it.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("^QStandardPaths")));
        QCOMPARE(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation), expected);
    }
}

// Runs the tests with a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(tst_XdgBaseDirectories)
#include "tst_XdgBaseDirectories.moc"
