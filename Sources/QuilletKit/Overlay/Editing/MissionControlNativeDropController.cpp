/*
 * Runs the native drop assist as a state machine with three states: idle, dragging and holding.
 * `handle` routes each tapped event. A left mouse-down on a native window pickup, with rows known,
 * starts dragging. Drags latch movement and refresh a per-display baseline, and a release over a
 * drop zone before any preview is swallowed into holding. While holding, each refresh compares the
 * display's current row with the kept baseline. The kept release goes through once the preview
 * shows. `cancel` posts it back at the drag's origin on an interrupt, a vanished display or a
 * passed deadline.
 */
#include "QuilletKit/Overlay/Editing/MissionControlNativeDropController.h"

#include "QuilletKit/Platform/ScreenGeometry.h"

#include <cmath>

namespace QuilletKit {

namespace {

// Tolerance in points for the width and top-edge comparisons in `keepsLayout`; a difference of 1
// or more counts as a new layout.
constexpr qreal baselineTolerance = 1;

// Returns the first strip whose screen contains the point, so the list's order decides between
// overlapping screens. The pointer refers into the caller's list.
const MissionControlNativeDropStrip *stripContaining(const QList<MissionControlNativeDropStrip> &strips,
                                                     const QPointF &point)
{
    for (const MissionControlNativeDropStrip &strip : strips) {
        if (ScreenGeometry::containsPoint(strip.screen, point)) {
            return &strip;
        }
    }
    return nullptr;
}

// Returns the first strip with the given display identifier, or null when none matches.
const MissionControlNativeDropStrip *stripOfDisplay(const QList<MissionControlNativeDropStrip> &strips,
                                                    const QString &displayIdentifier)
{
    for (const MissionControlNativeDropStrip &strip : strips) {
        if (strip.displayIdentifier == displayIdentifier) {
            return &strip;
        }
    }
    return nullptr;
}

// An earlier reading still describes a row when its first tile kept its width and height above the screen edge.
bool keepsLayout(const MissionControlNativeDropStrip &earlier, const MissionControlNativeDropStrip &current)
{
    // A different display, or an empty row on either side, never keeps the layout.
    if (earlier.displayIdentifier != current.displayIdentifier || earlier.tiles.isEmpty() || current.tiles.isEmpty()) {
        return false;
    }
    const QRectF &before = earlier.tiles.first();
    const QRectF &now = current.tiles.first();
    // Example: an earlier first tile with width 200 and top 40 against a current one with width
    // 200.5 and top 40.8 keeps the layout; a width of 201 does not.
    return std::abs(before.width() - now.width()) < baselineTolerance &&
           std::abs(ScreenGeometry::minY(before) - ScreenGeometry::minY(now)) < baselineTolerance;
}

} // namespace

// An empty copier is replaced by one that returns the event itself, so every copy then succeeds.
MissionControlNativeDropController::MissionControlNativeDropController(EventCopier copier)
    : m_copier(copier ? std::move(copier)
                      : EventCopier([](const QuartzEvent &event) { return std::optional<QuartzEvent>(event); }))
{}

std::optional<double> MissionControlNativeDropController::holdDeadline() const
{
    // Only the holding state has a deadline; dragging and idle answer none.
    if (const auto *holding = std::get_if<Holding>(&m_state)) {
        return holding->deadline;
    }
    return std::nullopt;
}

QString MissionControlNativeDropController::phaseName() const
{
    if (std::holds_alternative<Dragging>(m_state)) {
        return QStringLiteral("dragging");
    }
    if (std::holds_alternative<Holding>(m_state)) {
        return QStringLiteral("holding");
    }
    return QStringLiteral("idle");
}

MissionControlNativeDropController::Output MissionControlNativeDropController::cancel()
{
    const auto *holding = std::get_if<Holding>(&m_state);
    // From dragging or idle there is nothing held, so the reset to idle comes with an empty
    // output: nothing intercepted, the target hidden, nothing posted.
    if (!holding) {
        m_state = Idle{};
        return {};
    }
    // The drop is abandoned: the kept button-up goes back where the drag began.
    Output output{false, std::nullopt, Emission{holding->release, holding->origin, QuartzEventType::leftMouseUp}};
    m_state = Idle{};
    return output;
}

MissionControlNativeDropController::Output
MissionControlNativeDropController::handle(QuartzEventType type, const QuartzEvent &event, const QPointF &point,
                                           bool nativeWindowPickup, const QList<MissionControlNativeDropStrip> &strips,
                                           double now)
{
    // A disabled tap or a key press interrupts any phase.
    const bool interrupts = type == QuartzEventType::tapDisabledByTimeout ||
                            type == QuartzEventType::tapDisabledByUserInput || type == QuartzEventType::keyDown;
    if (std::holds_alternative<Holding>(m_state)) {
        // While holding, a new press or drag also abandons the held drop; any other event only
        // checks the rows again.
        if (interrupts || type == QuartzEventType::leftMouseDown || type == QuartzEventType::leftMouseDragged) {
            return cancel();
        }
        return refresh(strips, now);
    }
    if (interrupts) {
        return cancel();
    }
    switch (type) {
    case QuartzEventType::leftMouseDown:
        // Following starts only when the pointer picked up a native window and some row is known;
        // the strips at the press become the first baseline.
        if (nativeWindowPickup && !strips.isEmpty()) {
            m_state = Dragging{event.location, point, false, strips};
        } else {
            m_state = Idle{};
        }
        return {};
    case QuartzEventType::leftMouseDragged:
        if (auto *dragging = std::get_if<Dragging>(&m_state)) {
            const QPointF offset = event.location - dragging->origin;
            // The flag latches: once the pointer has been 12 points from the origin, it stays
            // moved even if it comes back. Example: an offset of (9, 9) is about 12.7 and counts.
            dragging->moved = dragging->moved || std::hypot(offset.x(), offset.y()) >= movementThreshold;
            dragging->point = point;
        }
        return refresh(strips, now);
    case QuartzEventType::leftMouseUp:
        return release(event, point, strips, now);
    default:
        return refresh(strips, now);
    }
}

MissionControlNativeDropController::Output
MissionControlNativeDropController::release(const QuartzEvent &event, const QPointF &point,
                                            const QList<MissionControlNativeDropStrip> &strips, double now)
{
    const auto *dragging = std::get_if<Dragging>(&m_state);
    // A release without a drag, without movement or without rows goes through untouched: cancel
    // from a non-holding state returns an empty output.
    if (!dragging || !dragging->moved || strips.isEmpty()) {
        return cancel();
    }
    const MissionControlNativeDropStrip *current = stripContaining(strips, point);
    if (!current) {
        return cancel();
    }
    // A display that has no baseline, for example one that appeared during the drag, cancels the
    // drop too.
    const MissionControlNativeDropStrip *baseline = stripOfDisplay(dragging->baseline, current->displayIdentifier);
    // A row that already shows the preview takes the release itself.
    if (!baseline || current->hasInsertionPreview(*baseline)) {
        return cancel();
    }
    const std::optional<QRectF> zone = current->target(point);
    if (!zone) {
        return cancel();
    }
    // Two copies are needed: one is kept as the later button-up and one is posted as the drag. If
    // either fails, nothing is held and the release passes.
    const std::optional<QuartzEvent> held = m_copier(event);
    const std::optional<QuartzEvent> drag = held ? m_copier(event) : std::nullopt;
    if (!held || !drag) {
        return cancel();
    }
    const QPointF origin = dragging->origin;
    // Example: a release at now = 10.0 must see the preview by 12.0.
    m_state = Holding{*held, origin, point, *baseline, now + holdSeconds};
    // The drag posted at the release point makes Mission Control preview the insertion there.
    return Output{true, zone, Emission{*drag, event.location, QuartzEventType::leftMouseDragged}};
}

MissionControlNativeDropController::Output
MissionControlNativeDropController::refresh(const QList<MissionControlNativeDropStrip> &strips, double now)
{
    if (auto *dragging = std::get_if<Dragging>(&m_state)) {
        // A dragging state is passed by value and written back whole into `m_state`.
        return refreshDragging(*dragging, strips);
    }
    if (const auto *holding = std::get_if<Holding>(&m_state)) {
        return refreshHolding(*holding, strips, now);
    }
    return {};
}

MissionControlNativeDropController::Output
MissionControlNativeDropController::refreshDragging(Dragging dragging,
                                                    const QList<MissionControlNativeDropStrip> &strips)
{
    // With no rows the drag is dropped silently; nothing is held, so nothing needs posting.
    if (strips.isEmpty()) {
        m_state = Idle{};
        return {};
    }
    // A row whose layout is unchanged keeps its earlier reading, so that a later half-tile shift is still measured
    // against the positions before the preview; a row laid out anew takes the new reading; vanished displays go.
    QList<MissionControlNativeDropStrip> baseline;
    baseline.reserve(strips.size());
    for (const MissionControlNativeDropStrip &strip : strips) {
        const MissionControlNativeDropStrip *kept = nullptr;
        for (const MissionControlNativeDropStrip &earlier : std::as_const(dragging.baseline)) {
            if (keepsLayout(earlier, strip)) {
                kept = &earlier;
                break;
            }
        }
        baseline.append(kept ? *kept : strip);
    }
    dragging.baseline = std::move(baseline);
    m_state = dragging;

    // Before the movement threshold no target is shown, although the baseline is still refreshed.
    if (!dragging.moved) {
        return {};
    }
    const MissionControlNativeDropStrip *current = stripContaining(strips, dragging.point);
    if (!current) {
        return {};
    }
    const MissionControlNativeDropStrip *reference = stripOfDisplay(dragging.baseline, current->displayIdentifier);
    if (!reference || current->hasInsertionPreview(*reference)) {
        return {};
    }
    // Shows the zone under the pointer without intercepting; a point outside every zone yields
    // none, which hides the target.
    return Output{false, current->target(dragging.point), std::nullopt};
}

MissionControlNativeDropController::Output
MissionControlNativeDropController::refreshHolding(const Holding &holding,
                                                   const QList<MissionControlNativeDropStrip> &strips, double now)
{
    // The held row is found by its display; if that display is gone, the drop is abandoned.
    const MissionControlNativeDropStrip *current = stripOfDisplay(strips, holding.baseline.displayIdentifier);
    if (!current) {
        return cancel();
    }
    if (current->hasInsertionPreview(holding.baseline)) {
        // The preview stands: the kept button-up completes the drop where it happened.
        Output output{false, std::nullopt,
                      Emission{holding.release, holding.release.location, QuartzEventType::leftMouseUp}};
        m_state = Idle{};
        return output;
    }
    // The deadline itself already counts as passed: with a deadline of 12.0, a reading at 12.0
    // cancels.
    if (now >= holding.deadline) {
        return cancel();
    }
    // Still waiting for the preview, the zone at the release point stays shown.
    return Output{false, current->target(holding.point), std::nullopt};
}

} // namespace QuilletKit
