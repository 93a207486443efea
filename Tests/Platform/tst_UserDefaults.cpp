#include "QuilletKit/Platform/UserDefaults.h"
#include "Support/FileContents.h"
#include "Support/FileSizeLimit.h"
#include "Support/LogCapture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>

using namespace QuilletKit;

namespace {

QString kindOf(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return QStringLiteral("bool");
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
        return QStringLiteral("number");
    case QMetaType::QString:
        return QStringLiteral("text");
    default:
        return QString::fromLatin1(value.typeName());
    }
}

} // namespace

class tst_UserDefaults : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void typesSurviveTheFile_data();
    void typesSurviveTheFile();
    void unreadableFileReadsAsEmpty();
    void removeForgetsTheKey();
    void aSettingEditedInTheFileMeanwhileIsKept();
    void aChangeTheDiskRefusesLeavesTheFileAndIsWrittenNextTime();
};

void tst_UserDefaults::typesSurviveTheFile_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("expectedKind");
    QTest::newRow("bool") << QVariant(false) << QStringLiteral("bool");
    QTest::newRow("number") << QVariant(1) << QStringLiteral("number");
    QTest::newRow("text") << QVariant(QStringLiteral("true")) << QStringLiteral("text");
}

void tst_UserDefaults::typesSurviveTheFile()
{
    QFETCH(QVariant, stored);
    QFETCH(QString, expectedKind);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("defaults.json"));

    JsonFileUserDefaults(path).setValue(QStringLiteral("menuBarPreviewEnabled"), stored);
    const QVariant read = JsonFileUserDefaults(path).value(QStringLiteral("menuBarPreviewEnabled"));

    QCOMPARE(kindOf(read), expectedKind);
    QCOMPARE(read.toString(), stored.toString());
}

void tst_UserDefaults::unreadableFileReadsAsEmpty()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("defaults.json"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("{ not json");
    file.close();
    TestSupport::LogCapture log;

    const JsonFileUserDefaults defaults(path);

    QVERIFY(!defaults.value(QStringLiteral("menuBarPreviewEnabled")).isValid());
    QCOMPARE(log.lines(), QStringList{QStringLiteral("UserDefaults: Settings file %1 is not a JSON object; every "
                                                     "setting keeps its default")
                                          .arg(path)});
}

void tst_UserDefaults::removeForgetsTheKey()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("defaults.json"));
    JsonFileUserDefaults defaults(path);
    defaults.setValue(QStringLiteral("a"), true);
    defaults.remove(QStringLiteral("a"));

    QVERIFY(!JsonFileUserDefaults(path).value(QStringLiteral("a")).isValid());
}

void tst_UserDefaults::aSettingEditedInTheFileMeanwhileIsKept()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("defaults.json"));
    JsonFileUserDefaults defaults(path);
    defaults.setValue(QStringLiteral("menuBarPreviewEnabled"), true);
    const QByteArray editedByHand = R"({"menuBarPreviewEnabled":true,"updateFeedURL":"https://example.org/feed"})";
    QVERIFY(TestSupport::writeFile(path, editedByHand));

    defaults.setValue(QStringLiteral("menuBarPreviewEnabled"), false);

    const JsonFileUserDefaults reread(path);
    QCOMPARE(reread.value(QStringLiteral("menuBarPreviewEnabled")), QVariant(false));
    QCOMPARE(reread.value(QStringLiteral("updateFeedURL")), QVariant(QStringLiteral("https://example.org/feed")));
    QCOMPARE(defaults.value(QStringLiteral("updateFeedURL")), QVariant(QStringLiteral("https://example.org/feed")));
}

void tst_UserDefaults::aChangeTheDiskRefusesLeavesTheFileAndIsWrittenNextTime()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("verrow/defaults.json"));
    JsonFileUserDefaults defaults(path);
    defaults.setValue(QStringLiteral("menuBarPreviewEnabled"), true);
    const QByteArray before = TestSupport::readFile(path);
    QVERIFY(!before.isEmpty());
    TestSupport::LogCapture log;

    {
        TestSupport::FileSizeLimit fullDisk(rlim_t(before.size()));
        QVERIFY(fullDisk.isActive());
        defaults.setValue(QStringLiteral("updateFeedURL"), QStringLiteral("https://example.org/feed"));
    }

    QCOMPARE(log.lines(), QStringList{QStringLiteral("UserDefaults: Settings could not be saved: Cannot write %1: %2")
                                          .arg(path, QString::fromLocal8Bit(std::strerror(EFBIG)))});
    QCOMPARE(TestSupport::readFile(path), before);
    QCOMPARE(QDir(dir.filePath(QStringLiteral("verrow"))).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("defaults.json")});
    QCOMPARE(defaults.value(QStringLiteral("updateFeedURL")), QVariant(QStringLiteral("https://example.org/feed")));

    defaults.remove(QStringLiteral("menuBarPreviewEnabled"));

    const JsonFileUserDefaults reread(path);
    QVERIFY(!reread.value(QStringLiteral("menuBarPreviewEnabled")).isValid());
    QCOMPARE(reread.value(QStringLiteral("updateFeedURL")), QVariant(QStringLiteral("https://example.org/feed")));
    QCOMPARE(log.lines().size(), 1);
}

QTEST_GUILESS_MAIN(tst_UserDefaults)
#include "tst_UserDefaults.moc"
