/*
 * Checks the service that reads the Mission Control accessibility tree on a background executor
 * and answers through completions: strip snapshots, thumbnail frames, live counts, visibility and
 * diagnostic text. ScriptedReader serves a scripted raw tree and the plain node made from it;
 * PlainReader hides the raw reading. The Fixture owns a virtual scheduler and an executor on it,
 * so nothing completes until the scheduler runs. The await helper starts an operation, requires
 * that its completion did not run inline, runs the scheduler to idle and returns the value. Helper
 * trees put 180-by-100 thumbnails at y 800 on displays whose strips appear in reverse order.
 */
#include "QuilletKit/MissionControl/AccessibilityMissionControlThumbnailFrameService.h"

#include "Support/LogCapture.h"
#include "Support/MissionControlTrees.h"
#include "Support/TestElements.h"
#include "Support/VirtualBackgroundExecutor.h"

#include <QtTest>

using namespace QuilletKit;
using namespace TestSupport::MissionControlTrees;
using namespace std::chrono_literals;

using OptionalTexts = QList<std::optional<QString>>;
using Hint = std::optional<MissionControlStripTopologyMutationHint>;
using IndexMap = std::optional<QList<int>>;
Q_DECLARE_METATYPE(RawNode)
Q_DECLARE_METATYPE(std::optional<RawNode>)

class tst_AccessibilityMissionControlThumbnailFrameService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void snapshotCarriesKeysFramesAndTheTrackersConclusions();
    void untrustworthyStripsPublishNoSnapshot_data();
    void untrustworthyStripsPublishNoSnapshot();
    void plainReaderGivesSlotsWithoutKeys();
    void framesOnlyForTheExpectedDesktopCount();
    void liveAnswersNeedAStripRow();
    void visibilityAnswers_data();
    void visibilityAnswers();
    void metadataLinesDescribeAPlainReading();
    void onlyVersion27ExcludesFullScreenPlaceholders_data();
    void onlyVersion27ExcludesFullScreenPlaceholders();
    void answersArriveLaterAndNotAfterTheServiceIsGone();
    void summaryComparesTheInspectionWithTheExpectedCount();
    void treeDumpListsTheInspectedTree();
    void attributeDumpShowsStripPreviewAndSlotEvidence();

private:
    // A reader over a scripted tree; `raw` says whether it also offers raw readings.
    class ScriptedReader;
    struct Fixture
    {
        // Declared before the executor, which is built over it, so it must be initialised first
        // and destroyed last.
        TestSupport::VirtualScheduler scheduler;
        TestSupport::VirtualBackgroundExecutor executor{scheduler};
        std::shared_ptr<ScriptedReader> reader;
        // Built last by makeService; it holds the reader and the executor above it.
        std::unique_ptr<AccessibilityMissionControlThumbnailFrameService> service;
    };

    void makeService(bool raw, int operatingSystemMajorVersion = 26);
    void setTree(std::optional<RawNode> tree);

    // Runs one operation to its completion, which must not come inline.
    template<typename T, typename Operation>
    T await(Operation operation)
    {
        std::optional<T> result;
        // The completion only stores its value in a local, so the code after the call can tell
        // whether it ran and when.
        operation([&result](T value) { result = std::move(value); });
        if (result) {
            // A completion that runs during the call itself breaks the rule that answers always
            // come later.
            qFatal("a completion ran inline");
        }
        // Runs every queued task, including the background read and the hop that delivers the
        // answer.
        m_fixture->scheduler.runUntilIdle();
        if (!result) {
            qFatal("a completion never ran");
        }
        return std::move(*result);
    }
    std::optional<MissionControlStripSnapshot> snapshot();
    QStringList identityLines();

    std::unique_ptr<Fixture> m_fixture;
    std::unique_ptr<TestSupport::LogCapture> m_log;
};

class tst_AccessibilityMissionControlThumbnailFrameService::ScriptedReader final
    : public MissionControlAccessibilitySnapshotReading
    , public MissionControlAccessibilityRawSnapshotReading
{
public:
    // The plain reading is derived from the raw tree; with no tree, as when Mission Control's
    // application is not running, there is no reading.
    std::optional<MissionControlAccessibilityNode> snapshot() const override
    {
        return tree ? std::optional(tree->accessibilityNode()) : std::nullopt;
    }
    std::optional<MissionControlRawAccessibilityNode> rawSnapshot() const override { return tree; }

    std::optional<RawNode> tree;
};

namespace {

// Only the plain reading, as an in-memory reader offers it.
class PlainReader final : public MissionControlAccessibilitySnapshotReading
{
public:
    // Forwards only the plain reading, so the service is given no raw reader.
    explicit PlainReader(std::shared_ptr<const MissionControlAccessibilitySnapshotReading> inner)
        : m_inner(std::move(inner))
    {}
    std::optional<MissionControlAccessibilityNode> snapshot() const override { return m_inner->snapshot(); }

private:
    std::shared_ptr<const MissionControlAccessibilitySnapshotReading> m_inner;
};

const QString D1 = QStringLiteral("D1");
const QString D2 = QStringLiteral("D2");

// Places a thumbnail at x, at y 800, 180 wide and 100 high, keyed by the hash text; the title is
// set only when one is given.
RawNode desktop(quint64 hash, qreal x, const QString &display, const QString &title = QString())
{
    RawNode node = thumbnail(accessibilityHashText(hash), QRectF(x, 800, 180, 100), display);
    if (!title.isEmpty()) {
        node.title = title;
    }
    return node;
}

// Two displays; D2's strip is listed first in the tree but sorts after D1's.
RawNode twoDisplays(QList<RawNode> first, QList<RawNode> second)
{
    // Rows for D2 come first in the tree, so every ordering check shows the service sorting by
    // position and not by tree order.
    RawNode root = missionControl({displayWithStrip(D2, std::move(second), QRectF(1000, 780, 1000, 140)),
                                   displayWithStrip(D1, std::move(first), QRectF(0, 780, 1000, 140))});
    root.displayNames = {{D1, QStringLiteral("Built-in")}, {D2, QStringLiteral("Studio")}};
    return TestSupport::withTestElements(root);
}

// Joins the display and the hash text, for example "display:D1:0000A1".
QString key(const QString &display, quint64 hash)
{
    return QStringLiteral("display:") + display + QLatin1Char(':') + accessibilityHashText(hash);
}

// The prefix the service puts on its own log messages.
QString serviceLine(const QString &message)
{
    return QStringLiteral("AccessibilityMissionControlThumbnailFrameService: ") + message;
}

} // namespace

// Every case starts with a fresh fixture, a raw reader and version 26; cases that need a different
// service call makeService again.
void tst_AccessibilityMissionControlThumbnailFrameService::init()
{
    m_fixture = std::make_unique<Fixture>();
    m_log = std::make_unique<TestSupport::LogCapture>();
    makeService(true);
}

void tst_AccessibilityMissionControlThumbnailFrameService::cleanup()
{
    // The fixture is released first, while the log capture still exists.
    m_fixture.reset();
    m_log.reset();
}

void tst_AccessibilityMissionControlThumbnailFrameService::makeService(bool raw, int operatingSystemMajorVersion)
{
    // The scripted reader is stored in every case, so setTree works the same whether or not it is
    // wrapped.
    m_fixture->reader = std::make_shared<ScriptedReader>();
    std::shared_ptr<const MissionControlAccessibilitySnapshotReading> reader = m_fixture->reader;
    if (!raw) {
        // Wrapping hides the raw reading, so the service sees only the plain interface.
        reader = std::make_shared<PlainReader>(reader);
    }
    // The service gets the reader, a null active desktop reader, the version and the virtual
    // executor.
    m_fixture->service = std::make_unique<AccessibilityMissionControlThumbnailFrameService>(
        reader, ActiveDesktopReader::create_null({}, D1), operatingSystemMajorVersion, m_fixture->executor);
}

void tst_AccessibilityMissionControlThumbnailFrameService::setTree(std::optional<RawNode> tree)
{
    m_fixture->reader->tree = std::move(tree);
}

std::optional<MissionControlStripSnapshot> tst_AccessibilityMissionControlThumbnailFrameService::snapshot()
{
    return await<std::optional<MissionControlStripSnapshot>>(
        [this](auto completion) { m_fixture->service->currentStripSnapshot(completion); });
}

QStringList tst_AccessibilityMissionControlThumbnailFrameService::identityLines()
{
    return await<QStringList>(
        [this](auto completion) { m_fixture->service->currentLiveDesktopStripIdentityDiagnostics(completion); });
}

void tst_AccessibilityMissionControlThumbnailFrameService::snapshotCarriesKeysFramesAndTheTrackersConclusions()
{
    // With no tree there is no raw reading yet, so the identity diagnostics say only that.
    QCOMPARE(identityLines(), QStringList{QStringLiteral("raw-reader=unavailable")});

    RawNode outside = desktop(0xB2, 1900, D2);
    outside.frame = QRectF(1900, 800, 180, 100); // runs past D2's list, which ends at 2000
    // D1's strip lists A2 before A1, yet the snapshot orders them by x: A1 at 100, then A2 at 300,
    // and all of D1 before D2.
    setTree(twoDisplays({desktop(0xA2, 300, D1, QStringLiteral("Desktop 2")), desktop(0xA1, 100, D1)},
                        {desktop(0xB1, 1100, D2), outside}));

    std::optional<MissionControlStripSnapshot> first = snapshot();
    QVERIFY(first);
    const OptionalTexts keys{key(D1, 0xA1), key(D1, 0xA2), key(D2, 0xB1), key(D2, 0xB2)};
    QCOMPARE(first->desktopHashes, keys);
    // The last field of a slot is true for each thumbnail inside its list and false only for the
    // one at 1900, whose right edge reaches 2080.
    QCOMPARE(first->slots, (QList<MissionControlStripSlot>{
                               {std::nullopt, key(D1, 0xA1), QRectF(100, 800, 180, 100), true},
                               {QStringLiteral("Desktop 2"), key(D1, 0xA2), QRectF(300, 800, 180, 100), true},
                               {std::nullopt, key(D2, 0xB1), QRectF(1100, 800, 180, 100), true},
                               {std::nullopt, key(D2, 0xB2), QRectF(1900, 800, 180, 100), false},
                           }));
    QCOMPARE(
        first->displayIdentifiersByHash,
        (QMap<QString, QString>{{key(D1, 0xA1), D1}, {key(D1, 0xA2), D1}, {key(D2, 0xB1), D2}, {key(D2, 0xB2), D2}}));
    QCOMPARE(first->displayNames,
             (QMap<QString, QString>{{D1, QStringLiteral("Built-in")}, {D2, QStringLiteral("Studio")}}));
    // The thumbnail that runs past its list is still counted as a candidate.
    QCOMPARE(first->candidateCount, 4);
    QVERIFY(first->rowFound);
    // A first reading has nothing earlier to compare with, so it gives neither a mutation hint nor
    // an index map.
    QCOMPARE(first->topologyMutationHint, Hint());
    QCOMPARE(first->currentToPreviousIndexMap, IndexMap());

    // The identity lines: the inventory's read diagnostics, then the tracker's comparison.
    const QStringList lines = identityLines();
    QCOMPARE(lines.first(), QStringLiteral("path=[] role=AXGroup"));
    // No earlier strip, so none of the four current desktops is matched and all four are
    // unmatched.
    QVERIFY(lines.contains(QStringLiteral("summary previousCount=0 currentCount=4 matched=0 insertionIndex=nil "
                                          "removalIndex=nil previousUnmatched=[] currentUnmatched=[0, 1, 2, 3]")));
    // A2 appears at sorted index 1 as a new desktop, with its title and frame.
    QVERIFY(lines.contains(QStringLiteral("current index=1 token=2 action=new previousIndex=nil axIdentifier=nil "
                                          "hash=0000A2 title='Desktop 2' frame=300,800,180,100")));

    // The same strip again: every desktop where it was.
    QCOMPARE(snapshot()->currentToPreviousIndexMap, IndexMap(QList<int>{0, 1, 2, 3}));

    // A desktop added on D1, then one removed from D2.
    setTree(twoDisplays({desktop(0xA1, 100, D1), desktop(0xA2, 300, D1), desktop(0xA3, 500, D1)},
                        {desktop(0xB1, 1100, D2), outside}));
    // A3 at x 500 becomes the third desktop of D1, so the hint is an insertion at index 2.
    QCOMPARE(snapshot()->topologyMutationHint, Hint(MissionControlStripTopologyMutationHint::insertion(2)));
    setTree(twoDisplays({desktop(0xA1, 100, D1), desktop(0xA2, 300, D1), desktop(0xA3, 500, D1)}, {outside}));
    // In the order A1, A2, A3, B1, B2, the removed B1 was at index 3, so the hint is a removal at
    // index 3.
    QCOMPARE(snapshot()->topologyMutationHint, Hint(MissionControlStripTopologyMutationHint::removal(3)));
    // Readings that can be trusted log nothing.
    QVERIFY(m_log->lines().isEmpty());
}

void tst_AccessibilityMissionControlThumbnailFrameService::untrustworthyStripsPublishNoSnapshot_data()
{
    QTest::addColumn<std::optional<RawNode>>("tree");
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<QStringList>("identityLines");

    // No tree: no snapshot and nothing logged, and the raw diagnostics are unavailable.
    QTest::newRow("Mission Control's application is not running")
        << std::optional<RawNode>() << QStringList{} << QStringList{QStringLiteral("raw-reader=unavailable")};

    // Both thumbnails of D1 carry hash A1, so the inventory logs ambiguity and the service
    // publishes nothing; the dumped paths follow tree order, with D2 under [0].
    QTest::newRow("two desktops of one display share an element hash")
        << std::optional(twoDisplays({desktop(0xA1, 100, D1), desktop(0xA1, 300, D1)}, {desktop(0xB1, 1100, D2)}))
        << QStringList{QStringLiteral(
                           "MissionControlDesktopInventory: Desktop identities are ambiguous within a display; "
                           "preserved saved styles"),
                       serviceLine(QStringLiteral("AX inventory incomplete; no snapshot published"))}
        << QStringList{QStringList{
               QStringLiteral("path=[] role=AXGroup"), QStringLiteral("path=[0] role=AXGroup"),
               QStringLiteral("path=[0, 0] role=AXGroup"), QStringLiteral("path=[0, 0, 0] role=AXList"),
               QStringLiteral("path=[0, 0, 0, 0] hash=0000B1"), QStringLiteral("path=[1] role=AXGroup"),
               QStringLiteral("path=[1, 0] role=AXGroup"), QStringLiteral("path=[1, 0, 0] role=AXList"),
               QStringLiteral("path=[1, 0, 0, 0] hash=0000A1"), QStringLiteral("path=[1, 0, 0, 1] hash=0000A1")}
                           .join(QLatin1Char('\n'))};

    // The second display in the tree is D1; its strip group is marked as having changed while its
    // children were read.
    RawNode changing = twoDisplays({desktop(0xA1, 100, D1)}, {desktop(0xB1, 1100, D2)});
    changing.children[1].children[0].childrenReadConsistent = false;
    QTest::newRow("a node on the way to a strip changed while it was read")
        << std::optional(changing)
        << QStringList{QStringLiteral("MissionControlDesktopInventory: Desktop inventory is incomplete; preserved "
                                      "saved styles"),
                       serviceLine(QStringLiteral("AX inventory incomplete; no snapshot published"))}
        << QStringList();

    // A Mission Control group with a display but no strip; its read diagnostic is echoed after the
    // unavailable-rows line.
    RawNode withoutStrip =
        TestSupport::withTestElements(missionControl({node(QStringLiteral("AXGroup"), QStringLiteral("mc.display"))}));
    withoutStrip.readDiagnostic = QStringLiteral("hash=000000 role=AXGroup");
    QTest::newRow("Mission Control without a strip")
        << std::optional(withoutStrip)
        << QStringList{serviceLine(QStringLiteral("AX inventory incomplete; no snapshot published"))}
        << QStringList{QStringLiteral("AX inventory rows unavailable\nhash=000000 role=AXGroup")};

    // Two desktops of D1 at the same integer frame: both keys are sound, but de-duplication keeps one thumbnail.
    RawNode merged = desktop(0xA2, 100, D1);
    // 100.2 and 100.4 truncate to the same integer frame, so deduplication leaves two slots for
    // three identities.
    merged.frame = QRectF(100.2, 800, 180, 100);
    QTest::newRow("de-duplication leaves fewer thumbnails than identities")
        << std::optional(twoDisplays({desktop(0xA1, 100.4, D1), merged}, {desktop(0xB1, 1100, D2)}))
        << QStringList{serviceLine(QStringLiteral("AX inventory incomplete; no snapshot published"))}
        << QStringList{QStringLiteral("strip=identity-mismatch slots=2 identities=3")};
}

void tst_AccessibilityMissionControlThumbnailFrameService::untrustworthyStripsPublishNoSnapshot()
{
    QFETCH(std::optional<RawNode>, tree);
    QFETCH(QStringList, log);
    QFETCH(QStringList, identityLines);

    // A sound reading first, so that the failure has tracked slots to forget.
    setTree(twoDisplays({desktop(0xA1, 100, D1)}, {desktop(0xB1, 1100, D2)}));
    // This reading gives the tracker two slots it must later forget.
    QVERIFY(snapshot());
    // Clearing here leaves only the failing reading's lines to compare.
    m_log->clear();

    setTree(tree);
    QCOMPARE(snapshot(), std::optional<MissionControlStripSnapshot>());
    QCOMPARE(m_log->lines(), log);
    // The row with an empty column skips this check.
    if (!identityLines.isEmpty()) {
        QCOMPARE(this->identityLines(), identityLines);
    }

    // The failure made the tracker forget the strip: the next sound reading finds every desktop new.
    setTree(twoDisplays({desktop(0xA1, 100, D1)}, {desktop(0xB1, 1100, D2)}));
    // With no index map, every desktop in the new reading is treated as new.
    QCOMPARE(snapshot()->currentToPreviousIndexMap, IndexMap());
}

void tst_AccessibilityMissionControlThumbnailFrameService::plainReaderGivesSlotsWithoutKeys()
{
    // Rebuilt with a plain reader, so the snapshot has no keys, titles or display maps.
    makeService(false);
    RawNode outside = desktop(0xB2, 1900, D2);
    setTree(twoDisplays({desktop(0xA1, 100, D1)}, {desktop(0xB1, 1100, D2), outside}));

    const std::optional<MissionControlStripSnapshot> plain = snapshot();
    QVERIFY(plain);
    // Without the raw reading, even the thumbnail at 1900 that passes D2's list end at 2000 is
    // marked as inside it.
    QCOMPARE(plain->slots,
             (QList<MissionControlStripSlot>{{std::nullopt, std::nullopt, QRectF(100, 800, 180, 100), true},
                                             {std::nullopt, std::nullopt, QRectF(1100, 800, 180, 100), true},
                                             {std::nullopt, std::nullopt, QRectF(1900, 800, 180, 100), true}}));
    // Three empty keys, one for each slot.
    QCOMPARE(plain->desktopHashes, OptionalTexts(3));
    QVERIFY(plain->displayIdentifiersByHash.isEmpty());
    QVERIFY(plain->displayNames.isEmpty());
    QCOMPARE(plain->topologyMutationHint, Hint());
    QCOMPARE(plain->currentToPreviousIndexMap, IndexMap());
    // Both the identity and the attribute diagnostics need the raw reader.
    QCOMPARE(identityLines(), QStringList{QStringLiteral("raw-reader=unavailable")});
    QCOMPARE(await<QStringList>([this](auto completion) {
                 m_fixture->service->currentLiveDesktopStripAttributeDiagnostics(completion);
             }),
             QStringList{QStringLiteral("raw-reader=unavailable")});
}

void tst_AccessibilityMissionControlThumbnailFrameService::framesOnlyForTheExpectedDesktopCount()
{
    // The thumbnails are listed out of order, yet the frames come back sorted by x.
    setTree(TestSupport::withTestElements(
        singleStripTree({desktop(0xA3, 500, D1), desktop(0xA1, 100, D1), desktop(0xA2, 300, D1)})));
    const auto frames = [this](int expected) {
        return await<MissionControlThumbnailFrameResult>(
            [this, expected](auto completion) { m_fixture->service->currentFrames(expected, completion); });
    };

    // When the expected count matches the three thumbnails, the frames are returned and nothing is
    // logged.
    QCOMPARE(frames(3), MissionControlThumbnailFrameResult::fromFrames(
                            {QRectF(100, 800, 180, 100), QRectF(300, 800, 180, 100), QRectF(500, 800, 180, 100)}));
    QVERIFY(m_log->lines().isEmpty());

    const auto unavailable = MissionControlThumbnailFrameResult::unavailable(
        QStringLiteral("Overlay unavailable until exact Mission Control thumbnail frames can be read."));
    // Expecting four when there are three gives the unavailable result and logs once.
    QCOMPARE(frames(4), unavailable);
    setTree(std::nullopt);
    // Having no tree at all gives the same result and the same log line.
    QCOMPARE(frames(3), unavailable);
    QCOMPARE(m_log->lines(),
             QStringList(
                 2, serviceLine(QStringLiteral("Mission Control thumbnail frame count does not match desktop count"))));
}

void tst_AccessibilityMissionControlThumbnailFrameService::liveAnswersNeedAStripRow()
{
    const auto count = [this] {
        return await<std::optional<int>>(
            [this](auto completion) { m_fixture->service->currentLiveDesktopCount(completion); });
    };
    const auto strip = [this] {
        return await<std::optional<QList<MissionControlStripSlot>>>(
            [this](auto completion) { m_fixture->service->currentLiveDesktopStrip(completion); });
    };
    const auto frames = [this] {
        return await<std::optional<QList<QRectF>>>(
            [this](auto completion) { m_fixture->service->currentLiveDesktopStripFrames(completion); });
    };

    // A strip with two thumbnails answers the count, the slots and the frames.
    setTree(TestSupport::withTestElements(singleStripTree({desktop(0xA1, 100, D1), desktop(0xA2, 300, D1)})));
    QCOMPARE(count(), std::optional(2));
    QCOMPARE(strip()->size(), 2);
    QCOMPARE(frames(), std::optional(QList<QRectF>{QRectF(100, 800, 180, 100), QRectF(300, 800, 180, 100)}));

    // With no reading, all three answers are empty.
    setTree(std::nullopt);
    QCOMPARE(count(), std::optional<int>());
    QCOMPARE(strip(), std::optional<QList<MissionControlStripSlot>>());
    QCOMPARE(frames(), std::optional<QList<QRectF>>());

    // A strip whose only child is no thumbnail: a snapshot without row, so no live answers.
    makeService(false);
    setTree(TestSupport::withTestElements(
        singleStripTree({node(QStringLiteral("AXStaticText"), std::nullopt, QRectF(0, 0, 5, 5))})));
    QCOMPARE(snapshot()->rowFound, false);
    QCOMPARE(count(), std::optional<int>());
    QCOMPARE(frames(), std::optional<QList<QRectF>>());
}

void tst_AccessibilityMissionControlThumbnailFrameService::visibilityAnswers_data()
{
    QTest::addColumn<std::optional<RawNode>>("tree");
    QTest::addColumn<MissionControlVisibility>("visibility");
    QTest::addColumn<MissionControlStripVisibility>("stripVisibility");

    // With no reading, both Mission Control and the strip count as hidden.
    QTest::newRow("no reading") << std::optional<RawNode>() << MissionControlVisibility::hidden
                                << MissionControlStripVisibility::hidden;
    QTest::newRow("a strip") << std::optional(TestSupport::withTestElements(singleStripTree({desktop(0xA1, 100, D1)})))
                             << MissionControlVisibility::visible << MissionControlStripVisibility::visible;
    // A Mission Control group without a strip counts as visible while its strip is hidden.
    QTest::newRow("Mission Control without a strip")
        << std::optional(missionControl({node(QStringLiteral("AXGroup"), QStringLiteral("mc.display"))}))
        << MissionControlVisibility::visible << MissionControlStripVisibility::hidden;
    // A strip with no thumbnails counts as hidden.
    QTest::newRow("a strip without thumbnails")
        << std::optional(singleStripTree({})) << MissionControlVisibility::visible
        << MissionControlStripVisibility::hidden;
    // An element with the id "mc" counts as Mission Control only when it is a group; this one is a
    // list.
    QTest::newRow("an \"mc\" node that is no group")
        << std::optional(node(QStringLiteral("AXList"), QStringLiteral("mc"))) << MissionControlVisibility::hidden
        << MissionControlStripVisibility::hidden;
}

void tst_AccessibilityMissionControlThumbnailFrameService::visibilityAnswers()
{
    QFETCH(std::optional<RawNode>, tree);
    QFETCH(MissionControlVisibility, visibility);
    QFETCH(MissionControlStripVisibility, stripVisibility);

    setTree(tree);
    QCOMPARE(
        await<MissionControlVisibility>([this](auto completion) { m_fixture->service->currentVisibility(completion); }),
        visibility);
    QCOMPARE(await<MissionControlStripVisibility>(
                 [this](auto completion) { m_fixture->service->currentStripVisibility(completion); }),
             stripVisibility);
    // The debug snapshot is null in every row.
    QCOMPARE(await<std::shared_ptr<const MissionControlDebugOverlaySnapshot>>(
                 [this](auto completion) { m_fixture->service->currentDebugSnapshot(completion); }),
             nullptr);
}

void tst_AccessibilityMissionControlThumbnailFrameService::metadataLinesDescribeAPlainReading()
{
    const auto metadata = [this] {
        return await<QStringList>(
            [this](auto completion) { m_fixture->service->currentLiveDesktopStripMetadata(completion); });
    };
    // With no tree, the metadata is a single unavailable line.
    QCOMPARE(metadata(), QStringList{QStringLiteral("snapshot=unavailable")});

    // An empty strip gives a snapshot with no row and zero candidates.
    setTree(singleStripTree({}));
    QCOMPARE(metadata(), (QStringList{QStringLiteral("snapshot=available"), QStringLiteral("row=none"),
                                      QStringLiteral("candidates=0")}));

    RawNode work = desktop(0xA2, 300.5, D1, QStringLiteral("Work's"));
    work.frame = QRectF(300.5, 800, 179.5, 100);
    work.isSelected = true;
    setTree(TestSupport::withTestElements(singleStripTree({work, desktop(0xA1, -2.5, D1)})));
    // Slots are ordered by x and the numbers round halves away from zero: −2.5 becomes −3, 300.5
    // becomes 301 and 179.5 becomes 180. A selected flag that was never set shows as unknown, and
    // a missing title shows as nil.
    QCOMPARE(metadata(), (QStringList{QStringLiteral("slot=0 x=-3 w=180 role=AXButton selected=unknown title=nil"),
                                      QStringLiteral("slot=1 x=301 w=180 role=AXButton selected=yes title=Work's")}));
}

void tst_AccessibilityMissionControlThumbnailFrameService::onlyVersion27ExcludesFullScreenPlaceholders_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<bool>("excludes");
    QTest::newRow("26") << 26 << false;
    QTest::newRow("27") << 27 << true;
    QTest::newRow("28") << 28 << false;
}

void tst_AccessibilityMissionControlThumbnailFrameService::onlyVersion27ExcludesFullScreenPlaceholders()
{
    QFETCH(int, version);
    QFETCH(bool, excludes);
    makeService(true, version);
    // Only version 27 excludes the full-screen placeholders; 26 and 28 do not.
    QCOMPARE(m_fixture->service->thumbnailDiagnostics().excludesFullScreenSpacePlaceholders(), excludes);
}

void tst_AccessibilityMissionControlThumbnailFrameService::answersArriveLaterAndNotAfterTheServiceIsGone()
{
    setTree(TestSupport::withTestElements(singleStripTree({desktop(0xA1, 100, D1)})));
    int delivered = 0;
    // Both requests start before the scheduler runs, so neither can have answered yet.
    m_fixture->service->currentStripSnapshot([&delivered](const auto &) { ++delivered; });
    m_fixture->service->currentLiveDesktopCount([&delivered](const auto &) { ++delivered; });
    // Running only the work pending so far delivers nothing; both completions arrive once the
    // scheduler runs to idle.
    m_fixture->scheduler.runPending();
    QCOMPARE(delivered, 0);
    m_fixture->scheduler.runUntilIdle();
    QCOMPARE(delivered, 2);

    // The reading already started when the service goes; its answer is dropped.
    m_fixture->service->currentStripSnapshot([&delivered](const auto &) { ++delivered; });
    m_fixture->scheduler.runPending();
    // The service is destroyed after its read has started, so the answer that comes later is
    // dropped.
    m_fixture->service.reset();
    m_fixture->scheduler.runUntilIdle();
    // The count stays at the two earlier answers.
    QCOMPARE(delivered, 2);
}

void tst_AccessibilityMissionControlThumbnailFrameService::summaryComparesTheInspectionWithTheExpectedCount()
{
    const auto summary = [this](int expected) {
        return await<QStringList>(
            [this, expected](auto completion) { m_fixture->service->diagnosticsSummary(expected, completion); });
    };

    // Nine thumbnails in tree order; the last two share a frame key with the first and collapse into it.
    QList<RawNode> thumbnails;
    // Seven thumbnails at x 100.7 + 200·i; the last one sits at 1300.7 and shows as 1300.
    for (int i = 0; i < 7; ++i) {
        thumbnails.append(desktop(0xA0 + i, 100.7 + 200 * i, D1));
    }
    // The first thumbnail is given a frame that truncates to 100,20,300,168.
    thumbnails[0].frame = QRectF(100.7, 20.2, 300.9, 168.5);
    RawNode twin = desktop(0xB0, 100.9, D1);
    // The twin truncates to the same 100,20,300,168 key, so both copies collapse into the first
    // thumbnail: nine candidates, seven frames.
    twin.frame = QRectF(100.9, 20.4, 300.9, 168.5);
    thumbnails << twin << twin;
    setTree(TestSupport::withTestElements(singleStripTree(thumbnails)));

    const QStringList lines = summary(7);
    QCOMPARE(lines.mid(0, 6), (QStringList{QStringLiteral("Mission Control accessibility snapshot: available"),
                                           QStringLiteral("Thumbnail candidates before deduplication: 9"),
                                           QStringLiteral("Thumbnail frames after deduplication: 7"),
                                           QStringLiteral("Top-row selection matched expected count: true"),
                                           QStringLiteral("Thumbnail frames after row selection: 7"),
                                           QStringLiteral("Expected desktop count: 7")}));
    // Only six of the nine candidates get sample lines.
    QCOMPARE(lines.filter(QStringLiteral("Thumbnail sample: ")).size(), 6);
    QCOMPARE(lines.at(6), QStringLiteral("Thumbnail sample: AXButton title=nil frame=100,20,300,168"));
    QCOMPARE(lines.filter(QStringLiteral("Deduplicated frame ")).first(),
             QStringLiteral("Deduplicated frame 1: 100,20,300,168"));
    QCOMPARE(lines.filter(QStringLiteral("Selected row frame ")).last(),
             QStringLiteral("Selected row frame 7: 1300,800,180,100"));
    // Expecting six when the row has seven makes the row selection report false.
    QCOMPARE(summary(6).at(3), QStringLiteral("Top-row selection matched expected count: false"));

    // Few candidates, none selected.
    setTree(TestSupport::withTestElements(
        singleStripTree({node(QStringLiteral("AXStaticText"), std::nullopt, QRectF(0, 0, 5, 5))})));
    // With no thumbnails selected, an expected count of zero still matches.
    const QStringList empty = summary(0);
    QCOMPARE(empty.at(3), QStringLiteral("Top-row selection matched expected count: true"));
    QCOMPARE(empty.filter(QStringLiteral("Selected row frame ")), QStringList());
    QCOMPARE(empty.filter(QStringLiteral("Thumbnail sample: ")), QStringList());

    // No strip is no failure; no reading is.
    m_log->clear();
    // Mission Control without a strip gives the unavailable summary but logs nothing.
    setTree(missionControl({}));
    QCOMPARE(summary(3), QStringList{QStringLiteral("Mission Control accessibility snapshot: unavailable")});
    QVERIFY(m_log->lines().isEmpty());
    // No reading at all gives the same summary and also logs a line.
    setTree(std::nullopt);
    QCOMPARE(summary(3), QStringList{QStringLiteral("Mission Control accessibility snapshot: unavailable")});
    QCOMPARE(m_log->lines(),
             QStringList{serviceLine(QStringLiteral("Mission Control accessibility snapshot is unavailable"))});
}

void tst_AccessibilityMissionControlThumbnailFrameService::treeDumpListsTheInspectedTree()
{
    const auto tree = [this] {
        return await<QStringList>(
            [this](auto completion) { m_fixture->service->currentLiveDesktopStripTreeDiagnostics(completion); });
    };
    setTree(missionControl({}));
    // Mission Control without a strip has no strip tree to dump.
    QCOMPARE(tree(), QStringList{QStringLiteral("snapshot=unavailable")});

    const RawNode raw = TestSupport::withTestElements(singleStripTree({desktop(0xA1, 100, D1)}));
    setTree(raw);
    const StripSnapshotInspection inspection =
        *MissionControlThumbnailInspection::inspectCurrentStripSnapshot(raw.accessibilityNode());
    const MissionControlThumbnailDiagnostics &diagnostics = m_fixture->service->thumbnailDiagnostics();
    // The dump is the strip tree diagnostics followed by the upper-band diagnostics of the
    // inspected root.
    QCOMPARE(tree(), diagnostics.stripTreeDiagnostics(inspection) + diagnostics.upperBandDiagnostics(inspection.root));
}

void tst_AccessibilityMissionControlThumbnailFrameService::attributeDumpShowsStripPreviewAndSlotEvidence()
{
    const auto attributes = [this] {
        return await<QStringList>(
            [this](auto completion) { m_fixture->service->currentLiveDesktopStripAttributeDiagnostics(completion); });
    };
    setTree(std::nullopt);
    // With no tree there is no raw reading to show attributes from.
    QCOMPARE(attributes(), QStringList{QStringLiteral("raw-reader=unavailable")});

    // No strip: no evidence, but the display and the Spaces' content still show.
    RawNode display = node(QStringLiteral("AXGroup"), QStringLiteral("mc.display"), QRectF(0, 0, 100, 50));
    display.elementHashText = QStringLiteral("0000D1");
    // The attributes are given out of order and come back sorted by name, AXFrame before AXRole.
    display.attributeTexts = {{QStringLiteral("AXRole"), QStringLiteral("'AXGroup'")},
                              {QStringLiteral("AXFrame"), QStringLiteral("x")}};
    RawNode window = node(QStringLiteral("AXGroup"), QStringLiteral("mc.display.space.2"));
    // Its id only starts like "mc.display" and it sits beside the display, so it never appears in
    // the preview.
    RawNode lookalike = node(QStringLiteral("AXGroup"), QStringLiteral("mc.displays"));
    display.children = {window};
    // The preview shows the display with its frame and attributes, and its child space with the
    // default hash and no frame.
    setTree(missionControl({display, lookalike}));
    QCOMPARE(
        attributes(),
        (QStringList{QStringLiteral("strip-candidates=none"), QStringLiteral("[mc-strip] nodes=[] truncated=false"),
                     QStringLiteral("preview path=0 id=mc.display hash=0000D1 frame=0,0,100,50"),
                     QStringLiteral("preview path=0 id=mc.display hash=0000D1 attr AXFrame=x"),
                     QStringLiteral("preview path=0 id=mc.display hash=0000D1 attr AXRole='AXGroup'"),
                     QStringLiteral("preview path=0.0 id=mc.display.space.2 hash=000000 frame=nil")}));

    // A strip of 38 thumbnails: the group, the list and the thumbnails are 40 evidence entries; one more is cut.
    const auto stripOf = [](int count) {
        QList<RawNode> thumbnails;
        for (int i = 0; i < count; ++i) {
            thumbnails.append(desktop(0x100 + i, 200.0 * i, D1));
        }
        return TestSupport::withTestElements(singleStripTree(thumbnails));
    };
    setTree(stripOf(38));
    // 38 thumbnails plus the group and the list make exactly 40 entries, so nothing is cut.
    QVERIFY(attributes().at(0).endsWith(QLatin1String("] truncated=false")));
    setTree(stripOf(39));
    const QStringList cut = attributes();
    // 39 thumbnails make 41 entries; 40 are kept, joined by 39 separators.
    QVERIFY(cut.at(0).endsWith(QLatin1String("] truncated=true")));
    QCOMPARE(cut.at(0).count(QLatin1String(" | ")), 39);

    RawNode work = desktop(0xA2, 300, D1, QStringLiteral("Work's"));
    // The attributes are given in one order; the slot lines list them sorted by name.
    work.attributeTexts = {{QStringLiteral("AXValue"), QStringLiteral("1")},
                           {QStringLiteral("AXEnabled"), QStringLiteral("true")}};
    RawNode spaces = singleStripTree({work, desktop(0xA1, 100, D1)});
    // The strip group gets its own attribute and a fractional frame, which the evidence prints
    // without rounding.
    spaces.children[0].attributeTexts = {{QStringLiteral("AXHidden"), QStringLiteral("false")}};
    spaces.children[0].frame = QRectF(0.5, 10, 1000, 200);
    setTree(TestSupport::withTestElements(spaces));
    const QStringList lines = attributes();
    // Evidence entries follow tree order, so Work comes before A1; each entry shows the same five
    // attributes in a fixed order, and any that is missing reads "unavailable".
    QCOMPARE(lines.at(0),
             QStringLiteral("[mc-strip] nodes=[id=mc.spaces role=AXGroup frame={{0.5, 10}, {1000, 200}} "
                            "AXEnabled=unavailable,AXHidden=false,AXVisible=unavailable,AXSelected=unavailable,"
                            "AXValue=unavailable | id=mc.spaces.list role=AXList frame=unavailable "
                            "AXEnabled=unavailable,AXHidden=unavailable,AXVisible=unavailable,AXSelected=unavailable,"
                            "AXValue=unavailable | id=unavailable role=AXButton frame={{300, 800}, {180, 100}} "
                            "AXEnabled=true,AXHidden=unavailable,AXVisible=unavailable,AXSelected=unavailable,"
                            "AXValue=1 | id=unavailable role=AXButton frame={{100, 800}, {180, 100}} "
                            "AXEnabled=unavailable,AXHidden=unavailable,AXVisible=unavailable,AXSelected=unavailable,"
                            "AXValue=unavailable] truncated=false"));
    QCOMPARE(lines.mid(1),
             (QStringList{QStringLiteral("slot=0 path=0.0.1 title=nil id=nil hash=0000A1 frame=100,800,180,100"),
                          QStringLiteral("slot=0 attr <none>"),
                          QStringLiteral("slot=1 path=0.0.0 title='Work\\'s' id=nil hash=0000A2 "
                                         "frame=300,800,180,100"),
                          QStringLiteral("slot=1 attr AXEnabled=true"), QStringLiteral("slot=1 attr AXValue=1")}));
}

// The service needs no widgets, so no GUI application is created.
QTEST_GUILESS_MAIN(tst_AccessibilityMissionControlThumbnailFrameService)
#include "tst_AccessibilityMissionControlThumbnailFrameService.moc"
