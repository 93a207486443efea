/*
 * Checks that the state file is quillet.json inside a bundle-named folder of a given data home,
 * and that the default path takes its data home from XDG_DATA_HOME.
 */
#include "QuilletKit/Platform/ProductIdentity.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace QuilletKit;

class tst_ProductIdentity : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void stateFileSitsInBundleFolderOfDataHome();
    void defaultStateFileFollowsXdgDataHome();
};

void tst_ProductIdentity::stateFileSitsInBundleFolderOfDataHome()
{
    QCOMPARE(ProductIdentity::stateFilePath(QStringLiteral("/home/ada/.local/share")),
             QStringLiteral("/home/ada/.local/share/com.harbrook.verrow/quillet.json"));
    // A trailing slash on the data home is not doubled, so "/data/" gives a single separator
    // before the bundle folder.
    QCOMPARE(ProductIdentity::stateFilePath(QStringLiteral("/data/")),
             QStringLiteral("/data/com.harbrook.verrow/quillet.json"));
}

void tst_ProductIdentity::defaultStateFileFollowsXdgDataHome()
{
    QTemporaryDir dataHome;
    QVERIFY(dataHome.isValid());
    // The comparison below holds only if defaultStateFilePath resolves the data home from this
    // variable.
    qputenv("XDG_DATA_HOME", dataHome.path().toUtf8());

    QCOMPARE(ProductIdentity::defaultStateFilePath(),
             dataHome.filePath(QStringLiteral("com.harbrook.verrow/quillet.json")));
}

QTEST_GUILESS_MAIN(tst_ProductIdentity)
#include "tst_ProductIdentity.moc"
