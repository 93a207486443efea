/*
 * Tests CrashReportFiles, which does three jobs. It scans a reviewed-report folder for the newest
 * report not yet shared, keeps a history of shared report digests as empty marker files, and
 * stages a prepared report for sharing. init gives each test a fresh temporary root holding only
 * Reviewed and tmp; CrashSharing is not created, so recording a share has to create it. A search
 * picks candidates by name and modification time and refuses unsafe entries and files that are too
 * large or malformed. It ends in a report, none, or a failure name, which outcome turns into plain
 * strings for comparison.
 */
#include "CrashReportFixtures.h"

#include "QuilletKit/CrashReports/CrashReportFiles.h"
#include "QuilletKit/CrashReports/CrashReportProjection.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace QuilletKit;
using namespace CrashReportFixtures;

namespace {

// A fixed UTC base, so every modification time and cut-off is a known whole offset from it.
const QDateTime baseTime = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);

int mode(const QString &path)
{
    struct stat status = {};
    // lstat describes a link itself rather than its target. The mask keeps the permission and
    // special bits, and -1 means the entry could not be examined, for example because it does not
    // exist.
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? int(status.st_mode & 07777) : -1;
}

// "found <tag>", "none", or the refusal's name.
QString outcome(const CrashReportResult<std::optional<PreparedReport>> &result)
{
    if (!result.isOk()) {
        return failureName(result.error());
    }
    if (!result.value()) {
        return QStringLiteral("none");
    }
    // taggedReport's tag ends up in captureTime, as findsTheNewestUnsharedReport shows, so the
    // returned string tells which file was chosen.
    const QJsonObject reviewed = QJsonDocument::fromJson(result.value()->data).object();
    return QStringLiteral("found ") + reviewed.value(QStringLiteral("captureTime")).toString();
}

} // namespace

class tst_CrashReportFiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void findsTheNewestUnsharedReport();
    void candidates_data();
    void candidates();
    void cutOffsBeyondTheFileTimeRange();
    void unsafeReports_data();
    void unsafeReports();
    void countsEveryVisibleEntry();
    void readsAtMostEightMiBPerSearch_data();
    void readsAtMostEightMiBPerSearch();
    void recordsPrivateMarkersOnce();
    void refusesAHistoryItDidNotWrite();
    void stagesEachAttemptInANewPrivateFolder();
    void stagingFailureLeavesNothing();

private:
    // Every report lives in Reviewed under the temporary root; an empty name gives the folder path
    // itself.
    QString reportPath(const QString &name) const { return m_root->filePath(QStringLiteral("Reviewed/") + name); }
    void writeReport(const QString &name, const QByteArray &bytes, const QDateTime &modified = baseTime);
    // Each call builds a new CrashReportFiles, so nothing carries over between searches except
    // what is on disk.
    CrashReportFiles files(std::optional<QDateTime> createdAfter = std::nullopt) const;

    // Replaced in init before each test, and the previous QTemporaryDir removes its folder when it
    // is destroyed.
    std::unique_ptr<QTemporaryDir> m_root;
};

void tst_CrashReportFiles::init()
{
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    QVERIFY(QDir(m_root->path()).mkpath(QStringLiteral("Reviewed")));
    QVERIFY(QDir(m_root->path()).mkpath(QStringLiteral("tmp")));
}

void tst_CrashReportFiles::writeReport(const QString &name, const QByteArray &bytes, const QDateTime &modified)
{
    // A QVERIFY failing inside this helper records the failure and returns from the helper only;
    // the calling test goes on running.
    QVERIFY(writeReportFile(reportPath(name), bytes, modified));
}

CrashReportFiles tst_CrashReportFiles::files(std::optional<QDateTime> createdAfter) const
{
    // Passes the reviewed folder, the share history folder, the optional modification-time cut-off
    // and the staging folder.
    return CrashReportFiles(m_root->filePath(QStringLiteral("Reviewed")),
                            m_root->filePath(QStringLiteral("CrashSharing")), std::move(createdAfter),
                            m_root->filePath(QStringLiteral("tmp")));
}

// The newest report comes reviewed and named by the digest of the stored file; once shared, the next one does.
void tst_CrashReportFiles::findsTheNewestUnsharedReport()
{
    const QByteArray oldest = taggedReport(QStringLiteral("oldest"));
    const QByteArray newest = taggedReport(QStringLiteral("newest"));
    writeReport(QStringLiteral("Verrow-1-A.json"), oldest, baseTime);
    writeReport(QStringLiteral("Verrow-3-C.json"), newest, baseTime.addSecs(20));
    // Written out of name order so that the choice follows modification time: B at +10 s sits
    // between A at 0 s and C at +20 s.
    writeReport(QStringLiteral("Verrow-2-B.json"), taggedReport(QStringLiteral("middle")), baseTime.addSecs(10));

    const CrashReportResult<std::optional<PreparedReport>> first = files().latestUnshared();
    QCOMPARE(outcome(first), QStringLiteral("found newest"));
    // The identity is the digest of the stored bytes, and the data is what CrashReportProjection
    // makes of those same bytes.
    QCOMPARE(first.value()->identity, digest(newest));
    QCOMPARE(first.value()->data, CrashReportProjection::project(newest).value());

    // recordShared returns an empty value on success, hence the negation.
    QVERIFY(!files().recordShared(first.value()->identity));
    QCOMPARE(outcome(files().latestUnshared()), QStringLiteral("found middle"));
    // Each report recorded as shared drops out of the search, until none is left.
    QVERIFY(!files().recordShared(digest(taggedReport(QStringLiteral("middle")))));
    QVERIFY(!files().recordShared(digest(oldest)));
    QCOMPARE(outcome(files().latestUnshared()), QStringLiteral("none"));
}

void tst_CrashReportFiles::candidates_data()
{
    // Each file: "<name>|<seconds after the base time>|<valid or broken>".
    QTest::addColumn<QStringList>("reports");
    // A negative value means no cut-off at all.
    QTest::addColumn<int>("cutOffMilliseconds");
    QTest::addColumn<QString>("expected");

    const int none = -1;
    // Names must start with Verrow- in exactly that case and end in .json in any case, with
    // nothing after it; hidden entries are never considered.
    QTest::newRow("upper-case extension counts")
        << QStringList{QStringLiteral("Verrow-a.JSON|0|valid")} << none << "found Verrow-a.JSON";
    QTest::newRow("lower-case prefix does not")
        << QStringList{QStringLiteral("verrow-a.json|0|valid")} << none << "none";
    QTest::newRow("further extension does not")
        << QStringList{QStringLiteral("Verrow-a.json.bak|0|valid")} << none << "none";
    QTest::newRow("hidden entries are not looked at")
        << QStringList{QStringLiteral(".Verrow-a.json|0|valid")} << none << "none";
    // When modification times are equal the name decides, and the later name wins.
    QTest::newRow("same time: later name first")
        << QStringList{QStringLiteral("Verrow-a.json|5|valid"), QStringLiteral("Verrow-b.json|5|valid")} << none
        << "found Verrow-b.json";
    QTest::newRow("newer time beats later name")
        << QStringList{QStringLiteral("Verrow-a.json|6|valid"), QStringLiteral("Verrow-b.json|5|valid")} << none
        << "found Verrow-a.json";
    // The cut-off is inclusive: a file at +5 s counts with a cut-off of 5000 ms, but not with one
    // of 5001 ms.
    QTest::newRow("modified exactly at the cut-off counts")
        << QStringList{QStringLiteral("Verrow-a.json|5|valid")} << 5000 << "found Verrow-a.json";
    QTest::newRow("modified a moment before the cut-off does not")
        << QStringList{QStringLiteral("Verrow-a.json|5|valid")} << 5001 << "none";
    // A broken newest report fails the whole search as malformed instead of yielding the older
    // valid one.
    QTest::newRow("the newest unshared report decides")
        << QStringList{QStringLiteral("Verrow-a.json|5|valid"), QStringLiteral("Verrow-b.json|6|broken")} << none
        << "malformed";
    // A missing report folder is not a failure; it simply gives no report.
    QTest::newRow("no report folder") << QStringList() << none << "none";
}

void tst_CrashReportFiles::candidates()
{
    QFETCH(QStringList, reports);
    QFETCH(int, cutOffMilliseconds);
    QFETCH(QString, expected);

    if (reports.isEmpty()) {
        // An empty row stands for a deleted report folder.
        QVERIFY(QDir(reportPath(QString())).removeRecursively());
    }
    for (const QString &report : reports) {
        const QStringList parts = report.split(QLatin1Char('|'));
        // Valid files are tagged "found <name>", so outcome gives "found found <name>". Stripping
        // one "found " below leaves the expected "found <name>", while failure names and none pass
        // through unchanged.
        const QByteArray bytes = parts[2] == QLatin1String("valid") ? taggedReport(QStringLiteral("found ") + parts[0])
                                                                    : QByteArray("not json");
        writeReport(parts[0], bytes, baseTime.addSecs(parts[1].toInt()));
    }
    const std::optional<QDateTime> cutOff =
        cutOffMilliseconds < 0 ? std::nullopt : std::optional<QDateTime>(baseTime.addMSecs(cutOffMilliseconds));

    const QString found = outcome(files(cutOff).latestUnshared());
    QCOMPARE(found.startsWith(QLatin1String("found ")) ? found.mid(6) : found, expected);
}

void tst_CrashReportFiles::cutOffsBeyondTheFileTimeRange()
{
    writeReport(QStringLiteral("Verrow-a.json"), taggedReport(QStringLiteral("Verrow-a.json")), baseTime);
    // Cut-offs at the far ends of the QDateTime range must still be compared against the file
    // time: the distant past admits the report and the distant future shuts it out.
    const QDateTime distantPast(QDate(1, 1, 1), QTime(0, 0), QTimeZone::utc());
    const QDateTime distantFuture(QDate(9999, 12, 31), QTime(0, 0), QTimeZone::utc());

    QCOMPARE(outcome(files(distantPast).latestUnshared()), QStringLiteral("found Verrow-a.json"));
    QCOMPARE(outcome(files(distantFuture).latestUnshared()), QStringLiteral("none"));
}

void tst_CrashReportFiles::unsafeReports_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("expected");

    // A report of exactly 2097152 bytes is read, and one byte more is refused as oversized.
    QTest::newRow("exactly 2 MiB is read") << "2097152 bytes"
                                           << "found big";
    QTest::newRow("one byte more is refused") << "2097153 bytes"
                                              << "oversized";
    // Entries that are not plain files, and a report folder that is a link or that others may
    // write to, are all refused as unsafeFile.
    QTest::newRow("a symbolic link") << "symlink"
                                     << "unsafeFile";
    QTest::newRow("a sub-folder named like a report") << "folder"
                                                      << "unsafeFile";
    QTest::newRow("a pipe") << "fifo"
                            << "unsafeFile";
    QTest::newRow("the report folder is a link") << "linked folder"
                                                 << "unsafeFile";
    QTest::newRow("others may write to the report folder") << "open folder"
                                                           << "unsafeFile";
}

// The newest candidate is the odd one; an older valid report is never reached.
void tst_CrashReportFiles::unsafeReports()
{
    QFETCH(QString, kind);
    QFETCH(QString, expected);

    // This valid older report at the base time must never be reached, because the newest candidate
    // decides the outcome.
    writeReport(QStringLiteral("Verrow-old.json"), taggedReport(QStringLiteral("old")), baseTime);
    const QString newest = reportPath(QStringLiteral("Verrow-new.json"));
    const QByteArray native = QFile::encodeName(newest);
    if (kind.endsWith(QLatin1String(" bytes"))) {
        // The number at the front of the kind, as in "2097152 bytes", sets the report's size, and
        // the file is dated +1 s.
        writeReport(QStringLiteral("Verrow-new.json"), taggedReport(QStringLiteral("big"), kind.split(u' ')[0].toInt()),
                    baseTime.addSecs(1));
    } else if (kind == QLatin1String("symlink")) {
        // The link points at a valid report, yet it is refused because the entry itself is a link.
        QVERIFY(QFile::link(reportPath(QStringLiteral("Verrow-old.json")), newest));
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkdir(newest));
    } else if (kind == QLatin1String("linked folder")) {
        // The report folder leads elsewhere, where a newer report waits: it is neither read nor shown.
        const QString reviewed = m_root->filePath(QStringLiteral("Reviewed"));
        // Reviewed becomes a link to the renamed folder, so the report written next goes through
        // the link into that folder.
        QVERIFY(QDir().rename(reviewed, m_root->filePath(QStringLiteral("elsewhere"))));
        QVERIFY(QFile::link(m_root->filePath(QStringLiteral("elsewhere")), reviewed));
        writeReport(QStringLiteral("Verrow-new.json"), taggedReport(QStringLiteral("planted")), baseTime.addSecs(1));
    } else if (kind == QLatin1String("open folder")) {
        writeReport(QStringLiteral("Verrow-new.json"), taggedReport(QStringLiteral("planted")), baseTime.addSecs(1));
        // Mode 0777 lets group and others write to the report folder.
        QCOMPARE(::chmod(QFile::encodeName(m_root->filePath(QStringLiteral("Reviewed"))).constData(), 0777), 0);
    } else {
        // A named pipe takes the place of the newest report.
        QCOMPARE(::mkfifo(native.constData(), 0600), 0);
    }
    if (kind == QLatin1String("symlink") || kind == QLatin1String("folder") || kind == QLatin1String("fifo")) {
        // Sets both access and modification times of the entry itself, without following a link,
        // to base + 1 s, so the odd entry becomes the newest candidate.
        const struct timespec times[2] = {{baseTime.toSecsSinceEpoch() + 1, 0}, {baseTime.toSecsSinceEpoch() + 1, 0}};
        QCOMPARE(::utimensat(AT_FDCWD, native.constData(), times, AT_SYMLINK_NOFOLLOW), 0);
    }

    QCOMPARE(outcome(files().latestUnshared()), expected);
}

// 512 visible entries of any kind are searched; the 513th fails the search before anything is read. Hidden
// entries and the temporaries of reports being written (or left by a killed write) are not counted.
void tst_CrashReportFiles::countsEveryVisibleEntry()
{
    writeReport(QStringLiteral("Verrow-only.json"), taggedReport(QStringLiteral("only")));
    // 510 notes plus the report and the sub-folder make 512 visible entries, exactly the limit.
    for (int i = 0; i < 510; ++i) {
        writeReport(QStringLiteral("note-%1.txt").arg(i), QByteArray());
    }
    QVERIFY(QDir().mkdir(reportPath(QStringLiteral("sub-folder"))));
    for (int i = 0; i < 20; ++i) {
        // Neither these hidden entries nor the .Tmp temporaries below are counted, so their 620
        // entries do not push the count past the limit.
        writeReport(QStringLiteral(".hidden-%1").arg(i), QByteArray());
    }
    for (int i = 0; i < 600; ++i) {
        // i % 1000 padded to three digits gives suffixes Tmp000 to Tmp599, and each temporary
        // holds a lone "{" that would be malformed if it were read.
        writeReport(QStringLiteral("Verrow-%1-A.json.Tmp%2").arg(i).arg(i % 1000, 3, 10, QLatin1Char('0')),
                    QByteArray("{"));
    }
    QCOMPARE(outcome(files().latestUnshared()), QStringLiteral("found only"));

    // The 513th visible entry fails the search as scanLimit even though the report itself is
    // unchanged.
    QVERIFY(QDir().mkdir(reportPath(QStringLiteral("one-more-folder"))));
    QCOMPARE(outcome(files().latestUnshared()), QStringLiteral("scanLimit"));
}

void tst_CrashReportFiles::readsAtMostEightMiBPerSearch_data()
{
    QTest::addColumn<int>("sharedBefore");
    QTest::addColumn<QString>("expected");

    QTest::newRow("three shared, then the fourth: 8 MiB in all") << 3 << "found unshared";
    QTest::newRow("four shared: the fifth passes 8 MiB") << 4 << "scanLimit";
}

// Shared reports are read for their digest, so they count towards the total.
void tst_CrashReportFiles::readsAtMostEightMiBPerSearch()
{
    QFETCH(int, sharedBefore);
    QFETCH(QString, expected);

    // maximumReportBytes is the per-file size limit, 2097152 by the unsafeReports rows, so four
    // full-size files make 8 MiB.
    const qsizetype size = CrashReportFiles::maximumReportBytes;
    for (int i = 0; i < sharedBefore; ++i) {
        const QByteArray bytes = taggedReport(QStringLiteral("shared %1").arg(i), size);
        // Each shared report is dated 10 s or more after the unshared one, so all of them are read
        // before it.
        writeReport(QStringLiteral("Verrow-shared-%1.json").arg(i), bytes, baseTime.addSecs(10 + i));
        QVERIFY(!files().recordShared(digest(bytes)));
    }
    writeReport(QStringLiteral("Verrow-unshared.json"), taggedReport(QStringLiteral("unshared"), size), baseTime);

    QCOMPARE(outcome(files().latestUnshared()), expected);
}

void tst_CrashReportFiles::recordsPrivateMarkersOnce()
{
    const QString history = m_root->filePath(QStringLiteral("CrashSharing"));
    const QString identity = digest("report");
    // hasShared succeeds and answers false while no marker exists.
    QCOMPARE(files().hasShared(identity).value(), false);

    // Recording the same identity twice succeeds both times and leaves a single marker.
    QVERIFY(!files().recordShared(identity));
    QVERIFY(!files().recordShared(identity));

    // The history folder is created with mode 0700, and the marker with 0600 and no content;
    // nothing else is written.
    QCOMPARE(mode(history), 0700);
    QCOMPARE(mode(history + u'/' + identity), 0600);
    QCOMPARE(QFileInfo(history + u'/' + identity).size(), 0);
    QCOMPARE(QDir(history).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{identity});
    QCOMPARE(files().hasShared(identity).value(), true);
}

// A marker with content, or a history folder that is a link, is not what the reporter writes.
void tst_CrashReportFiles::refusesAHistoryItDidNotWrite()
{
    const QByteArray report = taggedReport(QStringLiteral("r"));
    writeReport(QStringLiteral("Verrow-r.json"), report);
    const QString history = m_root->filePath(QStringLiteral("CrashSharing"));
    QVERIFY(QDir().mkdir(history));
    // A one-byte marker for the report's digest is not the empty marker that recordShared writes.
    QFile marker(history + u'/' + digest(report));
    QVERIFY(marker.open(QIODevice::WriteOnly));
    marker.write("x");
    marker.close();

    // recordShared returns the failure on error, so it is dereferenced to read its name; the
    // search refuses with the same history failure.
    QCOMPARE(failureName(*files().recordShared(digest(report))), QStringLiteral("history"));
    QCOMPARE(outcome(files().latestUnshared()), QStringLiteral("history"));

    QVERIFY(QDir(history).removeRecursively());
    QVERIFY(QDir().mkdir(m_root->filePath(QStringLiteral("elsewhere"))));
    // With history a link to an empty folder, both calls refuse, and nothing is written through
    // the link.
    QVERIFY(QFile::link(m_root->filePath(QStringLiteral("elsewhere")), history));
    QCOMPARE(outcome(files().latestUnshared()), QStringLiteral("history"));
    QCOMPARE(failureName(*files().recordShared(digest(report))), QStringLiteral("history"));
    QVERIFY(QDir(m_root->filePath(QStringLiteral("elsewhere"))).isEmpty());
}

void tst_CrashReportFiles::stagesEachAttemptInANewPrivateFolder()
{
    // An identity plus the JSON bytes that stage writes out as they stand.
    const PreparedReport report{digest("x"), QByteArray("{\n  \"format\": \"reviewed\"\n}")};

    const CrashReportResult<QString> first = files().stage(report);
    const CrashReportResult<QString> second = files().stage(report);

    QVERIFY(first.isOk());
    QVERIFY(second.isOk());
    // Two stagings of the same report use different folders.
    QVERIFY(first.value() != second.value());
    for (const QString &path : {first.value(), second.value()}) {
        const QFileInfo staged(path);
        QCOMPARE(staged.fileName(), QStringLiteral("Verrow-crash.json"));
        // The folder sits directly inside tmp and is named Verrow-sharing- followed by an
        // upper-case hyphenated uuid; the folder has mode 0700 and the file 0600, holding exactly
        // the report data.
        QCOMPARE(staged.dir().absolutePath(),
                 QDir(m_root->filePath(QStringLiteral("tmp"))).absolutePath() + u'/' + staged.dir().dirName());
        QVERIFY(QRegularExpression(QStringLiteral("^Verrow-sharing-[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}$"))
                    .match(staged.dir().dirName())
                    .hasMatch());
        QCOMPARE(mode(staged.dir().absolutePath()), 0700);
        QCOMPARE(mode(path), 0600);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), report.data);
    }
}

void tst_CrashReportFiles::stagingFailureLeavesNothing()
{
    // With tmp gone, staging fails, and it does not create tmp again.
    QVERIFY(QDir(m_root->filePath(QStringLiteral("tmp"))).removeRecursively());

    const CrashReportResult<QString> staged = files().stage(PreparedReport{digest("x"), "{}"});

    QVERIFY(!staged.isOk());
    QVERIFY(!staged.error().failure);
    QVERIFY(!QFileInfo::exists(m_root->filePath(QStringLiteral("tmp"))));
}

// Builds a main that runs the test object without a GUI application; the moc include supplies the
// Q_OBJECT code for this class.
QTEST_GUILESS_MAIN(tst_CrashReportFiles)
#include "tst_CrashReportFiles.moc"
