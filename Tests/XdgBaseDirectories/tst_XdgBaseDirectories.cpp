#include "XdgBaseDirectories/XdgBaseDirectories.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

// The user's folders when the XDG variables hold relative values, in a temporary home and temporary folder.
class tst_XdgBaseDirectories : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void directoryTakesOnlyAnAbsolutePath_data();
    void directoryTakesOnlyAnAbsolutePath();
    void relativeVariablesGiveWayToQtsDefaults();

private:
    static constexpr const char *variables[] = {"HOME",           "TMPDIR",         "XDG_DATA_HOME",  "XDG_CONFIG_HOME",
                                                "XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"};

    std::unique_ptr<QTemporaryDir> m_home;
    QHash<QByteArray, std::optional<QByteArray>> m_saved;
};

void tst_XdgBaseDirectories::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    for (const char *variable : variables) {
        m_saved.insert(variable, qEnvironmentVariableIsSet(variable) ? std::optional(qgetenv(variable)) : std::nullopt);
    }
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
    QTest::newRow("unset") << QByteArray() << false;
    QTest::newRow("relative") << QByteArray("config") << false;
    QTest::newRow("dot-relative") << QByteArray("./config") << false;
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

    QCOMPARE(XdgBaseDirectories::directory("XDG_CONFIG_HOME", QStringLiteral(".config")),
             taken ? QString::fromUtf8(value) : m_home->filePath(QStringLiteral(".config")));
}

// Qt 6.4 takes a relative value as it is, a folder under wherever the program runs; once the relative variables are
// dropped it answers its defaults, and an absolute one stays.
void tst_XdgBaseDirectories::relativeVariablesGiveWayToQtsDefaults()
{
    const QString absoluteCache = m_home->filePath(QStringLiteral("cache"));
    qputenv("XDG_DATA_HOME", "data");
    qputenv("XDG_CONFIG_HOME", "./config");
    qputenv("XDG_CACHE_HOME", QFile::encodeName(absoluteCache));
    qputenv("XDG_STATE_HOME", "state");
    qputenv("XDG_RUNTIME_DIR", "runtime");
    QCOMPARE(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation), QStringLiteral("data"));
    for (const char *variable : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"}) {
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("^Ignoring %1=").arg(QLatin1String(variable))));
    }
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^QStandardPaths: XDG_RUNTIME_DIR not set")));

    XdgBaseDirectories::ignoreRelativeDirectories();

    QCOMPARE(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation),
             m_home->filePath(QStringLiteral(".local/share")));
    QCOMPARE(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation),
             m_home->filePath(QStringLiteral(".config")));
    QCOMPARE(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation), absoluteCache);
    QVERIFY(!qEnvironmentVariableIsSet("XDG_STATE_HOME"));
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    QVERIFY2(runtime.startsWith(m_home->filePath(QStringLiteral("runtime-"))), qPrintable(runtime));
}

QTEST_GUILESS_MAIN(tst_XdgBaseDirectories)
#include "tst_XdgBaseDirectories.moc"
