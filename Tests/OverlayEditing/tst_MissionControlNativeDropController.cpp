/*
 * Drives the native drop controller as a pure state machine with no event tap. play feeds Steps to
 * one controller: mouse and key events go through handle, strip readings through refresh, and
 * Op::cancel through cancel. It records each emitted event as a Posted and ends with the phase
 * name: idle, dragging or holding. A drag released in a drop zone beside a row is held until a
 * reading shows the insertion preview, when the release is posted at its own location. When the
 * deadline passes, the row vanishes or another event interrupts, the release is instead posted at
 * the drag's origin.
 */
#include "QuilletKit/Overlay/Editing/MissionControlNativeDropController.h"

#include <QtTest>

using namespace QuilletKit;
using Controller = MissionControlNativeDropController;

namespace {

// One display, four 200 x 120 tiles from x = 560: the left drop zone spans x 352..552, the right one 1398..1598,
// both at y 900..1020.
const MissionControlNativeDropStrip row{
    QStringLiteral("display-1"),
    QRectF(0, 0, 1920, 1080),
    {QRectF(560, 900, 200, 120), QRectF(770, 900, 200, 120), QRectF(980, 900, 200, 120), QRectF(1190, 900, 200, 120)}};
// Both zones keep an 8-point gap from the row: 552 against the first tile's 560, and 1398 against
// the last tile's right edge at 1390.
const QRectF leftZone(352, 900, 200, 120);
const QRectF rightZone(1398, 900, 200, 120);

// Moves every tile by dx and sets its width while keeping y and height, so the preview and the
// relaid row are both built from row.
MissionControlNativeDropStrip shifted(const MissionControlNativeDropStrip &strip, qreal dx, qreal width = 200)
{
    MissionControlNativeDropStrip moved = strip;
    for (QRectF &tile : moved.tiles) {
        tile = QRectF(tile.x() + dx, tile.y(), width, tile.height());
    }
    return moved;
}

// Mission Control's insertion preview: the row moved aside by half a tile.
const MissionControlNativeDropStrip preview = shifted(row, 100);
// The row laid out anew with smaller tiles (a desktop was added elsewhere).
const MissionControlNativeDropStrip relaidOut = shifted(row, 0, 180);

// refresh and cancel are not events: play routes them to their own calls, and typeOf maps them to
// the null type.
enum class Op { down, drag, up, keyDown, tapDisabled, refresh, cancel };

struct Step
{
    Op op;
    // Raw event location (the drag's origin is the mouse-down's) and the point in screen coordinates.
    QPointF raw;
    QPointF point;
    QList<MissionControlNativeDropStrip> strips = {row};
    // In seconds; every step happens at 10 unless set otherwise, so a release at 10 is held until
    // 12.
    double now = 10;
    // Whether the press landed on a window that can be picked up.
    bool pickup = true;
};

Step down(QPointF raw = {300, 300}, bool pickup = true, QList<MissionControlNativeDropStrip> strips = {row})
{
    // The point flips y against the 1080-high display: raw (300, 300) becomes (300, 780).
    return Step{Op::down, raw, QPointF(raw.x(), 1080 - raw.y()), std::move(strips), 10, pickup};
}

Step drag(QPointF raw, QPointF point, QList<MissionControlNativeDropStrip> strips = {row})
{
    return Step{Op::drag, raw, point, std::move(strips)};
}

Step up(QPointF raw, QPointF point, QList<MissionControlNativeDropStrip> strips = {row}, double now = 10)
{
    return Step{Op::up, raw, point, std::move(strips), now};
}

Step refresh(QList<MissionControlNativeDropStrip> strips, double now)
{
    return Step{Op::refresh, {}, {}, std::move(strips), now};
}

Step other(Op op, double now = 10)
{
    return Step{op, {}, {}, {row}, now};
}

QuartzEventType typeOf(Op op)
{
    switch (op) {
    case Op::down:
        return QuartzEventType::leftMouseDown;
    case Op::drag:
        return QuartzEventType::leftMouseDragged;
    case Op::up:
        return QuartzEventType::leftMouseUp;
    case Op::keyDown:
        return QuartzEventType::keyDown;
    case Op::tapDisabled:
        return QuartzEventType::tapDisabledByTimeout;
    case Op::refresh:
    case Op::cancel:
        break;
    }
    return QuartzEventType::null;
}

// What was posted: the event as the poster would send it (type and location set from the emission).
struct Posted
{
    QuartzEventType type;
    QPointF location;
    // The event that was kept or copied: its own location tells which button-up it was.
    QPointF eventLocation;
    // Defaulted equality lets QCOMPARE check whole lists of posted events.
    friend bool operator==(const Posted &, const Posted &) = default;
};

struct Run
{
    QList<Posted> posted;
    Controller::Output last;
    QString phase;
};

// With no copier given, the controller receives an empty EventCopier; the held rows show that
// releases are still held in that case.
Run play(const QList<Step> &steps, Controller::EventCopier copier = {})
{
    Controller controller(std::move(copier));
    Run run;
    for (const Step &step : steps) {
        if (step.op == Op::refresh) {
            run.last = controller.refresh(step.strips, step.now);
        } else if (step.op == Op::cancel) {
            run.last = controller.cancel();
        } else {
            QuartzEvent event;
            event.type = typeOf(step.op);
            event.location = step.raw;
            // Every step carries its own strips and time, so the row can change between events.
            run.last = controller.handle(event.type, event, step.point, step.pickup, step.strips, step.now);
        }
        // Only outputs carrying an emission add to posted; last always holds the most recent
        // output.
        if (run.last.emission) {
            const Controller::Emission &emission = *run.last.emission;
            run.posted.append({emission.type, emission.location, emission.event.location});
        }
    }
    run.phase = controller.phaseName();
    return run;
}

// A window picked up at raw (300, 300) and dragged into the left drop zone, released there at raw (400, 100).
const QPointF releaseRaw(400, 100);
const QPointF inLeftZone(400, 950);
// Moves 20 points from the press, past the 12-point threshold, then releases at screen point (400,
// 950), inside the left zone's 352..552 by 900..1020.
QList<Step> heldDrop()
{
    return {down(), drag({320, 300}, {320, 780}), drag(releaseRaw, inLeftZone), up(releaseRaw, inLeftZone)};
}

// While holding, a drag is posted at the release location.
const Posted dragAtRelease{QuartzEventType::leftMouseDragged, releaseRaw, releaseRaw};
const Posted releaseCompleted{QuartzEventType::leftMouseUp, releaseRaw, releaseRaw};
// The abandoned release is the kept release event, raw (400, 100), posted at the press's raw
// location (300, 300).
const Posted releaseAbandoned{QuartzEventType::leftMouseUp, QPointF(300, 300), releaseRaw};

} // namespace

Q_DECLARE_METATYPE(QList<Step>)
Q_DECLARE_METATYPE(QList<Posted>)
Q_DECLARE_METATYPE(std::optional<QRectF>)

class tst_MissionControlNativeDropController : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void eventSequences_data();
    void eventSequences();
    void aReleaseThatCannotBeCopiedPassesUntouched();
    void theHoldDeadlineIsTwoSecondsAfterTheRelease();
};

void tst_MissionControlNativeDropController::eventSequences_data()
{
    QTest::addColumn<QList<Step>>("steps");
    QTest::addColumn<QString>("phase");
    QTest::addColumn<QList<Posted>>("posted");
    QTest::addColumn<bool>("intercept");
    QTest::addColumn<std::optional<QRectF>>("target");

    QTest::newRow("release in a drop zone is held, the zone shown and a drag posted")
        << heldDrop() << QStringLiteral("holding") << QList<Posted>{dragAtRelease} << true
        << std::optional<QRectF>(leftZone);
    QTest::newRow("a reading with the preview posts the held release at its own location")
        << (heldDrop() << refresh({preview}, 10.5)) << QStringLiteral("idle")
        << QList<Posted>{dragAtRelease, releaseCompleted} << false << std::optional<QRectF>();
    // Worked deadline: released at 10, a reading at 11.9 still holds while one at 12.0 abandons,
    // so the two-second limit includes its end.
    QTest::newRow("no preview yet keeps holding and the zone under the release point")
        << (heldDrop() << refresh({row}, 11.9)) << QStringLiteral("holding") << QList<Posted>{dragAtRelease} << false
        << std::optional<QRectF>(leftZone);
    QTest::newRow("no preview at the deadline abandons the drop at the drag's origin")
        << (heldDrop() << refresh({row}, 12.0)) << QStringLiteral("idle")
        << QList<Posted>{dragAtRelease, releaseAbandoned} << false << std::optional<QRectF>();
    QTest::newRow("the row's display vanishing abandons the drop")
        << (heldDrop() << refresh({}, 10.5)) << QStringLiteral("idle") << QList<Posted>{dragAtRelease, releaseAbandoned}
        << false << std::optional<QRectF>();
    const QList<std::pair<const char *, Op>> interruptions{{"a key press", Op::keyDown},
                                                           {"a disabled tap", Op::tapDisabled},
                                                           {"a new press", Op::down},
                                                           {"a further drag", Op::drag},
                                                           {"cancelling", Op::cancel}};
    // Each interruption while holding abandons the drop the same way.
    for (const auto &[what, interruption] : interruptions) {
        const QByteArray name = QByteArray(what) + " while holding abandons the drop";
        QTest::newRow(name.constData()) << (heldDrop() << other(interruption)) << QStringLiteral("idle")
                                        << QList<Posted>{dragAtRelease, releaseAbandoned} << false
                                        << std::optional<QRectF>();
    }

    QTest::newRow("a press on no window follows nothing")
        << QList<Step>{down({300, 300}, false), drag(releaseRaw, inLeftZone), up(releaseRaw, inLeftZone)}
        << QStringLiteral("idle") << QList<Posted>{} << false << std::optional<QRectF>();
    QTest::newRow("a press with no rows known follows nothing")
        << QList<Step>{down({300, 300}, true, {}), drag(releaseRaw, inLeftZone), up(releaseRaw, inLeftZone)}
        << QStringLiteral("idle") << QList<Posted>{} << false << std::optional<QRectF>();
    // 11.9 points of movement stays a press, so nothing is followed and the release passes.
    QTest::newRow("a drag within 11.9 points never holds")
        << QList<Step>{down({300, 300}), drag({311.9, 300}, inLeftZone), up({311.9, 300}, inLeftZone)}
        << QStringLiteral("idle") << QList<Posted>{} << false << std::optional<QRectF>();
    // At 12 points the drag starts, and the zone under the pointer at (1450, 950) is the right
    // one.
    QTest::newRow("moved once, the zone follows the pointer during the drag")
        << QList<Step>{down({300, 300}), drag({312, 300}, {1450, 950})} << QStringLiteral("dragging") << QList<Posted>{}
        << false << std::optional<QRectF>(rightZone);
    QTest::newRow("a release outside both zones passes")
        << QList<Step>{down(), drag(releaseRaw, {900, 950}), up(releaseRaw, {900, 950})} << QStringLiteral("idle")
        << QList<Posted>{} << false << std::optional<QRectF>();
    // The drag's strips already show the preview, so the release passes unheld.
    QTest::newRow("a release beside a row that already previews passes")
        << QList<Step>{down(), drag(releaseRaw, {400, 950}, {preview}), up(releaseRaw, {300, 950}, {preview})}
        << QStringLiteral("idle") << QList<Posted>{} << false << std::optional<QRectF>();
    QTest::newRow("a row laid out anew during the drag becomes the reference")
        << QList<Step>{down(), drag(releaseRaw, inLeftZone, {relaidOut}), up(releaseRaw, inLeftZone, {relaidOut})}
        << QStringLiteral("holding") << QList<Posted>{dragAtRelease} << true
        << std::optional<QRectF>(QRectF(372, 900, 180, 120));
    QTest::newRow("rows gone during the drag end it and the release passes")
        << QList<Step>{down(), drag(releaseRaw, inLeftZone), refresh({}, 10), up(releaseRaw, inLeftZone)}
        << QStringLiteral("idle") << QList<Posted>{} << false << std::optional<QRectF>();
    QTest::newRow("a key press during the drag ends it")
        << QList<Step>{down(), drag(releaseRaw, inLeftZone), other(Op::keyDown), up(releaseRaw, inLeftZone)}
        << QStringLiteral("idle") << QList<Posted>{} << false << std::optional<QRectF>();
    QTest::newRow("cancel while dragging says nothing")
        << QList<Step>{down(), drag(releaseRaw, inLeftZone), other(Op::cancel)} << QStringLiteral("idle")
        << QList<Posted>{} << false << std::optional<QRectF>();
}

void tst_MissionControlNativeDropController::eventSequences()
{
    QFETCH(QList<Step>, steps);
    QFETCH(QString, phase);
    QFETCH(QList<Posted>, posted);
    QFETCH(bool, intercept);
    QFETCH(std::optional<QRectF>, target);

    const Run run = play(steps);
    QCOMPARE(run.phase, phase);
    QCOMPARE(run.posted, posted);
    // intercept is true only when the last step left a release held.
    QCOMPARE(run.last.intercept, intercept);
    QCOMPARE(run.last.target, target);
}

void tst_MissionControlNativeDropController::aReleaseThatCannotBeCopiedPassesUntouched()
{
    int copies = 0;
    // The first copy succeeds, the second fails: nothing may be held half-way.
    const Run run = play(heldDrop(), [&copies](const QuartzEvent &event) -> std::optional<QuartzEvent> {
        return ++copies == 1 ? std::optional<QuartzEvent>(event) : std::nullopt;
    });
    QCOMPARE(run.phase, QStringLiteral("idle"));
    QVERIFY(run.posted.isEmpty());
    QCOMPARE(run.last, Controller::Output{});
}

void tst_MissionControlNativeDropController::theHoldDeadlineIsTwoSecondsAfterTheRelease()
{
    Controller controller;
    // No deadline exists before anything is held.
    QCOMPARE(controller.holdDeadline(), std::nullopt);
    for (const Step &step : heldDrop()) {
        QuartzEvent event;
        event.type = typeOf(step.op);
        event.location = step.raw;
        // Every step happens at 4.25, so the deadline is 4.25 + 2 = 6.25.
        controller.handle(event.type, event, step.point, step.pickup, step.strips, 4.25);
    }
    QCOMPARE(controller.holdDeadline(), std::optional<double>(6.25));
}

QTEST_GUILESS_MAIN(tst_MissionControlNativeDropController)
#include "tst_MissionControlNativeDropController.moc"
