/*
 * Checks the value rules of the overlay interaction types. Commit reasons parse only from exact
 * raw strings and print back to those strings. Interaction regions, and the pointer events that
 * carry them, compare equal only when desktop identity, frame and kind with its payload all match
 * exactly. Each region kind has a fixed trace word. Desktop regions differ when only their
 * optional display position differs.
 */
#include "QuilletKit/Overlay/OverlayDesktopRegion.h"
#include "QuilletKit/Overlay/OverlayEditCommitReason.h"
#include "QuilletKit/Overlay/OverlayInteractionRegion.h"
#include "QuilletKit/Overlay/OverlayPointerEvent.h"

#include <QtTest>

using namespace QuilletKit;
using Region = OverlayInteractionRegion;

namespace {

const DesktopIdentity deskA(QStringLiteral("display:d1:00A1B2"));
// One frame is shared by every region in the data table, so that each row changes a single field
// from the base.
const QRectF toggle(338, 460, 20, 40);

} // namespace

class tst_OverlayInteractionValues : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void commitReasonsRoundTripThroughTheirRawValues();
    void regionsCompareByIdentityFrameAndKind_data();
    void regionsCompareByIdentityFrameAndKind();
    void regionKindsHaveTheirTraceWords();
    void desktopRegionsComparePositions();
};

void tst_OverlayInteractionValues::commitReasonsRoundTripThroughTheirRawValues()
{
    // Each accepted raw value must parse and then print back to the identical string, which checks
    // both directions at once.
    for (const char *raw : {"submit", "focusLoss", "missionControlHidden"}) {
        const auto reason = overlayEditCommitReasonFromRaw(QString::fromLatin1(raw));
        QVERIFY2(reason, raw);
        QCOMPARE(toRaw(*reason), QString::fromLatin1(raw));
    }
    // Parsing is exact: an empty string, different letter case, a different separator and a
    // trailing space are all rejected.
    for (const char *raw : {"", "Submit", "focus-loss", "missionControlHidden "}) {
        QVERIFY2(!overlayEditCommitReasonFromRaw(QString::fromLatin1(raw)), raw);
    }
}

void tst_OverlayInteractionValues::regionsCompareByIdentityFrameAndKind_data()
{
    QTest::addColumn<Region>("other");
    QTest::addColumn<bool>("equal");

    // This base must match the one built in the test function, because each row below differs from
    // it in exactly one respect.
    const Region base{deskA, toggle, Region::BeginEditing{QStringLiteral("Mail")}};
    QTest::newRow("same values") << base << true;
    QTest::newRow("another existing name")
        << Region{deskA, toggle, Region::BeginEditing{QStringLiteral("Code")}} << false;
    QTest::newRow("another kind") << Region{deskA, toggle, Region::CommitEdit{}} << false;
    QTest::newRow("another desktop") << Region{DesktopIdentity(QStringLiteral("display:d1:00A1B3")), toggle,
                                               Region::BeginEditing{QStringLiteral("Mail")}}
                                     << false;
    // Frames compare exactly: a region moved by a hair is another region.
    QTest::newRow("frame moved by a hair")
        << Region{deskA, toggle.translated(1e-9, 0), Region::BeginEditing{QStringLiteral("Mail")}} << false;
}

void tst_OverlayInteractionValues::regionsCompareByIdentityFrameAndKind()
{
    QFETCH(Region, other);
    QFETCH(bool, equal);

    const Region base{deskA, toggle, Region::BeginEditing{QStringLiteral("Mail")}};
    QCOMPARE(base == other, equal);
    // Events carrying them compare the same way.
    const OverlayPointerEvent hit = OverlayPointerEvents::InteractionHit{base};
    QCOMPARE(hit == OverlayPointerEvent(OverlayPointerEvents::InteractionHit{other}), equal);
}

void tst_OverlayInteractionValues::regionKindsHaveTheirTraceWords()
{
    QCOMPARE(traceWord(Region::BeginEditing{QStringLiteral("Mail")}), QStringLiteral("rename"));
    QCOMPARE(traceWord(Region::SelectOverlayColor{QStringLiteral("slot-teal")}), QStringLiteral("color-choice"));
    QCOMPARE(traceWord(Region::CommitEdit{}), QStringLiteral("commit"));
}

void tst_OverlayInteractionValues::desktopRegionsComparePositions()
{
    const OverlayDesktopRegion placed{deskA, QRectF(100, 500, 300, 170),
                                      DesktopDisplayPosition{QStringLiteral("d1"), 0}};
    OverlayDesktopRegion unplaced = placed;
    // Clearing only the optional display position must be enough to make the two regions unequal,
    // while a plain copy still compares equal.
    unplaced.displayPosition.reset();

    QVERIFY(placed != unplaced);
    QCOMPARE(placed, OverlayDesktopRegion(placed));
}

QTEST_GUILESS_MAIN(tst_OverlayInteractionValues)
#include "tst_OverlayInteractionValues.moc"
