/*
 * Exercises a file lock that lets one holder at a time own a path. A second lock object on the
 * same path reports heldElsewhere until the first object is destroyed. Unusable paths report
 * unavailable with an error text and leave no file behind: a relative path, a symbolic link, or a
 * regular file standing where a folder should be.
 */
#include "QuilletKit/Platform/SingleInstanceLock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace QuilletKit;
using Result = SingleInstanceLock::Result;

class tst_SingleInstanceLock : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void oneHolderAtATime();
    void unusablePathsAreUnavailable_data();
    void unusablePathsAreUnavailable();
};

void tst_SingleInstanceLock::oneHolderAtATime()
{
    QTemporaryDir folder;
    // The folder is made on the first start.
    const QString path = folder.filePath(QStringLiteral("not/yet/there/verrow.lock"));
    // Kept in a unique_ptr so the first holder can be destroyed partway through the test, which is
    // what frees the path.
    auto first = std::make_unique<SingleInstanceLock>(path);
    QCOMPARE(first->acquire(), Result::acquired);
    // Acquiring again through the same holder still reports acquired rather than heldElsewhere.
    QCOMPARE(first->acquire(), Result::acquired);
    QVERIFY(first->isHeld());

    // A second object on the same path stands in for another running instance.
    SingleInstanceLock second(path);
    QCOMPARE(second.acquire(), Result::heldElsewhere);
    QVERIFY(!second.isHeld());

    // Destroying the first holder releases the lock; no explicit release call is made.
    first.reset();
    QCOMPARE(second.acquire(), Result::acquired);
}

void tst_SingleInstanceLock::unusablePathsAreUnavailable_data()
{
    QTest::addColumn<QString>("situation");
    QTest::newRow("relative path") << QStringLiteral("relative");
    // Would otherwise lock, and create, whatever file the link names.
    QTest::newRow("a link at the path") << QStringLiteral("link");
    QTest::newRow("a file where the folder should be") << QStringLiteral("file as folder");
}

void tst_SingleInstanceLock::unusablePathsAreUnavailable()
{
    QFETCH(QString, situation);
    QTemporaryDir folder;
    QString path = folder.filePath(QStringLiteral("verrow.lock"));
    const QString target = folder.filePath(QStringLiteral("target"));
    if (situation == QLatin1String("relative")) {
        path = QStringLiteral("verrow.lock");
    } else if (situation == QLatin1String("link")) {
        // The link's target does not exist. The check further down that it still does not exist
        // shows the lock did not follow the link.
        QVERIFY(QFile::link(target, path));
    } else {
        QFile blocker(folder.filePath(QStringLiteral("data")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        // data is a regular file, so the lock file beneath it can have no parent folder, and
        // creating that folder has to fail.
        path = blocker.fileName() + QStringLiteral("/verrow.lock");
    }
    SingleInstanceLock lock(path);

    QCOMPARE(lock.acquire(), Result::unavailable);
    QVERIFY(!lock.isHeld());
    QVERIFY(!lock.errorString().isEmpty());
    // Neither the link target nor a lock file in the working folder may appear, which covers the
    // link row and the relative-path row.
    QVERIFY(!QFile::exists(target));
    QVERIFY(!QFile::exists(QDir::current().filePath(QStringLiteral("verrow.lock"))));
}

QTEST_GUILESS_MAIN(tst_SingleInstanceLock)
#include "tst_SingleInstanceLock.moc"
