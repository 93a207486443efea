/*
 * Turns the mouse and key events that reach an open Mission Control into desktop actions. A left
 * press records what lay under the pointer as a Press. Drags of a window press track a held drop
 * zone. The release looks at what lies under the pointer again and acts only where it matches the
 * press, then clears everything. The held zone drives the insertion preview through a scheduled
 * task, and layouts are recomputed from the desktop on every call.
 */
#include "PlatformHost/MissionControlInput.h"

#include "PlatformHost/KeyCodes.h"
#include "PlatformHost/SimulatedDesktop.h"

namespace PlatformHost {

MissionControlInput::MissionControlInput(SimulatedDesktop &desktop)
    : m_desktop(desktop)
{}

MissionControlInput::~MissionControlInput()
{
    // The scheduled task captures this, so it must not run once the object is gone.
    m_previewTimer.cancel();
}

void MissionControlInput::handleMouse(const Event &event)
{
    switch (event.type) {
    case EventType::LeftMouseDown:
        // A new press drops any zone left from an earlier drag, which also clears its preview.
        setHeldZone(std::nullopt);
        m_press = pressAt(event.location);
        break;
    case EventType::LeftMouseDragged:
        // Only a press that began on a window preview drags; drags from a thumbnail, the add
        // button or the backdrop do nothing until release.
        if (m_press && m_press->kind == Press::Kind::Window) {
            dragWindowTo(event.location);
        }
        break;
    case EventType::LeftMouseUp:
        release(event.location);
        // Clearing after every release means the next press starts with no press, no held zone and
        // no preview.
        reset();
        break;
    default:
        break;
    }
}

void MissionControlInput::handleKey(const Event &event)
{
    // Only a key down of Escape acts; key ups and any other key are ignored.
    if (event.type == EventType::KeyDown && event.integerValueField(EventField::KeyboardKeycode) == KeyCode::Escape) {
        m_desktop.closeMissionControl();
    }
}

void MissionControlInput::reset()
{
    m_press.reset();
    setHeldZone(std::nullopt);
}

std::optional<MissionControlInput::Press> MissionControlInput::pressAt(const QPointF &point) const
{
    // Taken with the current insertion preview, so hits land on the slid thumbnails that are
    // drawn.
    const MissionControlLayout layout =
        MissionControlLayout::compute(m_desktop.scenario(), m_desktop.insertionPreview());
    for (int d = 0; d < layout.displays.size(); ++d) {
        const MissionControlLayout::DisplayLayout &display = layout.displays.at(d);
        // Displays are tried in order and the first that contains the point decides; a point on no
        // display gives none.
        if (!display.display.contains(point)) {
            continue;
        }
        // Priority is window preview, then thumbnail, then add button, and any other point on the
        // display counts as backdrop.
        for (const MissionControlLayout::WindowPreview &window : display.windows) {
            if (window.frame.contains(point)) {
                return Press{Press::Kind::Window, d, 0, window.wid};
            }
        }
        for (const MissionControlLayout::Thumbnail &thumbnail : display.thumbnails) {
            if (thumbnail.frame.contains(point)) {
                return Press{Press::Kind::Thumbnail, d, thumbnail.spaceIndex, 0};
            }
        }
        if (display.addButton.contains(point)) {
            return Press{Press::Kind::AddButton, d, 0, 0};
        }
        return Press{Press::Kind::Backdrop, d, 0, 0};
    }
    return std::nullopt;
}

void MissionControlInput::dragWindowTo(const QPointF &point)
{
    // Zones come from a layout without preview, so they stay put while the row slides; leaving
    // every zone gives none and clears the held zone.
    setHeldZone(MissionControlLayout::compute(m_desktop.scenario()).dropZoneAt(point));
}

void MissionControlInput::release(const QPointF &point)
{
    if (!m_press) {
        return;
    }
    const Press press = *m_press;
    const std::optional<Press> over = pressAt(point);
    // For example, a press on thumbnail 2 of display 0 switches only if released on thumbnail 2 of
    // display 0; released on thumbnail 3 it does nothing.
    const bool overSame = over && over->kind == press.kind && over->displayIndex == press.displayIndex;
    switch (press.kind) {
    case Press::Kind::Thumbnail:
        if (overSame && over->spaceIndex == press.spaceIndex) {
            m_desktop.switchToSpace(press.displayIndex, press.spaceIndex);
            m_desktop.closeMissionControl();
        }
        break;
    case Press::Kind::AddButton:
        if (overSame) {
            m_desktop.addDesktop(press.displayIndex);
        }
        break;
    case Press::Kind::Backdrop:
        // The backdrop closes on release over any display's backdrop, not only the one pressed.
        if (over && over->kind == Press::Kind::Backdrop) {
            m_desktop.closeMissionControl();
        }
        break;
    case Press::Kind::Window: {
        const std::optional<InsertionPreview> preview = m_desktop.insertionPreview();
        // A new desktop is made only if the preview already shows (its delay ran out) and the
        // pointer is still in that same zone; if addDesktop gives no index, the window stays.
        if (preview && MissionControlLayout::compute(m_desktop.scenario()).dropZoneAt(point) == preview) {
            if (const std::optional<int> added = m_desktop.addDesktop(preview->displayIndex)) {
                m_desktop.moveWindow(press.wid, preview->displayIndex, *added);
            }
        } else if (over && over->kind == Press::Kind::Thumbnail) {
            m_desktop.moveWindow(press.wid, over->displayIndex, over->spaceIndex);
        }
        break;
    }
    }
}

void MissionControlInput::setHeldZone(const std::optional<InsertionPreview> &zone)
{
    // Drag events inside the same zone return here, so the delay is not restarted by each
    // movement.
    if (zone == m_heldZone) {
        return;
    }
    m_previewTimer.cancel();
    m_heldZone = zone;
    // Any change clears the shown preview at once, so every new zone waits the full delay before
    // it shows.
    m_desktop.setInsertionPreview(std::nullopt);
    if (zone) {
        m_previewTimer =
            m_desktop.scheduler().after(m_previewDelay, [this, zone] { m_desktop.setInsertionPreview(zone); });
    }
}

} // namespace PlatformHost
