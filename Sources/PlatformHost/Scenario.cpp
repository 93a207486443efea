/*
 * Builds Scenario values either from GeneratorOptions (`generate`) or from the machine's screens
 * (`fromScreens`). Both fill each display through `generatedSpaces`, which threads the space and
 * window counters across displays so that no two Spaces or windows in one scenario share an id.
 * Identities are name-based UUIDs, so equal inputs give equal scenarios. `placeDock` carves the
 * Dock's strip out of a visible frame. `nextManagedSpaceId`, `nextWindowId` and `normalised` let
 * callers extend or load a scenario while keeping its ranges.
 */
#include "PlatformHost/Scenario.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace PlatformHost {

namespace {

// Fixed namespace for the derived identities: they only need to be stable and distinct.
const QUuid identityNamespace = QUuid(QStringLiteral("{6f1c2a8e-3b5d-4c7a-9e21-5d8b0f4a7c33}"));

// Desktops come first, then full-screen Spaces, each taking the next space id. The counters are
// passed by reference, so the next display continues where this one stopped: 4 desktops and 1
// full-screen Space on two displays give ids 1–5 and 6–10. Desktop window widths cycle through
// 640, 720, 800 and 880.
QList<HostSpace> generatedSpaces(const GeneratorOptions &options, quint64 &nextSpaceId, quint32 &nextWid)
{
    QList<HostSpace> spaces;
    for (int i = 0; i < options.desktopsPerDisplay; ++i) {
        HostSpace space;
        space.type = SpaceType::Desktop;
        space.managedSpaceId = nextSpaceId++;
        space.uuid = Scenario::spaceUuid(space.managedSpaceId);
        for (int w = 0; w < options.windowsPerDesktop; ++w) {
            const quint32 wid = nextWid++;
            // Varied proportions, so that previews do not all share one shape.
            space.windows.append(
                HostWindow{wid, QStringLiteral("Window %1").arg(wid), QSizeF(640 + 80 * (w % 4), 480)});
        }
        spaces.append(space);
    }
    for (int i = 0; i < options.fullScreenSpacesPerDisplay; ++i) {
        HostSpace space;
        space.type = SpaceType::FullScreen;
        space.managedSpaceId = nextSpaceId++;
        space.uuid = Scenario::spaceUuid(space.managedSpaceId);
        space.title = QStringLiteral("Full Screen %1").arg(i + 1);
        const quint32 wid = nextWid++;
        space.windows.append(HostWindow{wid, space.title, QSizeF(1600, 1000)});
        spaces.append(space);
    }
    return spaces;
}

} // namespace

Scenario Scenario::generate(const GeneratorOptions &options)
{
    Scenario scenario;
    scenario.operatingSystemMajorVersion = options.operatingSystemMajorVersion;
    // Space ids start at 1 and window ids at 100, the same values nextManagedSpaceId and
    // nextWindowId return for an empty scenario.
    quint64 nextSpaceId = 1;
    quint32 nextWid = 100;
    for (int i = 0; i < options.displays; ++i) {
        HostDisplay display;
        display.name = QStringLiteral("Display %1").arg(i + 1);
        display.uuid = displayUuid(i);
        display.displayNumber = quint32(i + 1);
        display.frame = QRectF(QPointF(i * options.displaySize.width(), 0), options.displaySize);
        display.visibleFrame = display.frame;
        if (i == 0) {
            // Shrinking only the height keeps the bottom edge, so in y-up coordinates the menu
            // bar's strip comes off the top: 1080 − 25 leaves height 1055 at y 0.
            display.visibleFrame.setHeight(display.frame.height() - options.menuBarHeight);
        }
        display.spaces = generatedSpaces(options, nextSpaceId, nextWid);
        display.placeholderCoversDesktops = options.placeholdersCoverDesktops;
        scenario.displays.append(display);
    }
    // Runs after every display exists, because placeDock skips the frame adjustment for an index
    // out of range.
    if (options.dockHeight > 0) {
        scenario.placeDock(options.dockHeight);
    }
    return scenario;
}

Scenario Scenario::fromScreens(const QList<QScreen *> &screens, int desktopsPerDisplay)
{
    QList<QScreen *> ordered = screens;
    // The primary screen moves to the front so that it becomes display 0, the origin of platform
    // coordinates and the one given a menu bar.
    if (QScreen *primary = QGuiApplication::primaryScreen(); primary && ordered.contains(primary)) {
        ordered.removeOne(primary);
        ordered.prepend(primary);
    }
    Scenario scenario;
    if (ordered.isEmpty()) {
        return scenario;
    }
    const QRect primary = ordered.first()->geometry();
    const qreal primaryBottom = primary.y() + primary.height();
    quint64 nextSpaceId = 1;
    quint32 nextWid = 100;
    GeneratorOptions options;
    options.desktopsPerDisplay = desktopsPerDisplay;
    for (int i = 0; i < ordered.size(); ++i) {
        const QScreen *screen = ordered.at(i);
        // Qt places screens top-left with y down; the platform puts the first screen at the origin with y up.
        const auto toPlatform = [&](const QRect &rect) {
            // Example: with the primary at (0,0,1920,1080), a screen at Qt (1920,0,1280,800) gets
            // x 1920 and y 1080 − (0 + 800) = 280.
            return QRectF(rect.x() - primary.x(), primaryBottom - (rect.y() + rect.height()), rect.width(),
                          rect.height());
        };
        HostDisplay display;
        display.name = screen->name().isEmpty() ? QStringLiteral("Display %1").arg(i + 1) : screen->name();
        display.uuid = QUuid::createUuidV5(identityNamespace, QStringLiteral("screen:%1:%2:%3:%4")
                                                                  .arg(screen->manufacturer(), screen->model(),
                                                                       screen->serialNumber(), screen->name()));
        display.displayNumber = quint32(i + 1);
        display.frame = toPlatform(screen->geometry());
        display.visibleFrame = toPlatform(screen->availableGeometry());
        // The menu-bar strip is taken off only when the window system reports no reserved area on
        // the primary screen.
        if (i == 0 && display.visibleFrame == display.frame) {
            display.visibleFrame.setHeight(display.frame.height() - options.menuBarHeight);
        }
        display.spaces = generatedSpaces(options, nextSpaceId, nextWid);
        scenario.displays.append(display);
    }
    return scenario;
}

QList<RunningApplication> Scenario::systemApplications()
{
    return {
        RunningApplication{390, dockBundleIdentifier(), QStringLiteral("Dock")},
        RunningApplication{391, windowManagerBundleIdentifier(), QStringLiteral("WindowManager")},
        RunningApplication{392, QStringLiteral("com.apple.finder"), QStringLiteral("Finder")},
    };
}

QList<HostDockItem> HostDock::standardItems()
{
    return {
        HostDockItem{QStringLiteral("Finder"), QStringLiteral("com.apple.finder")},
        HostDockItem{QStringLiteral("Notes"), QStringLiteral("com.example.notes")},
        HostDockItem{QStringLiteral("Terminal"), QStringLiteral("com.example.terminal")},
        HostDockItem{QStringLiteral("Settings"), QStringLiteral("com.example.settings")},
    };
}

void Scenario::placeDock(qreal height, int display)
{
    dock.display = display;
    // Negative heights become 0, which keeps the Dock hidden. Display and height are recorded even
    // for an index out of range; only the frame change is skipped.
    dock.height = std::max(0.0, height);
    if (dock.items.isEmpty()) {
        dock.items = HostDock::standardItems();
    }
    if (display < 0 || display >= displays.size()) {
        return;
    }
    HostDisplay &host = displays[display];
    // Platform coordinates: the bottom edge is the smaller y.
    const qreal room = host.visibleFrame.y() - host.frame.y();
    if (room < dock.height) {
        const qreal top = host.visibleFrame.y() + host.visibleFrame.height();
        host.visibleFrame.setY(host.frame.y() + dock.height);
        host.visibleFrame.setHeight(std::max(0.0, top - host.visibleFrame.y()));
    }
}

// Version 5 UUIDs in one fixed namespace: the same number always yields the same UUID. The
// "display:" and "space:" prefixes keep a display and a Space with equal numbers apart.
QUuid Scenario::displayUuid(int index)
{
    return QUuid::createUuidV5(identityNamespace, QStringLiteral("display:%1").arg(index));
}

QUuid Scenario::spaceUuid(quint64 managedSpaceId)
{
    return QUuid::createUuidV5(identityNamespace, QStringLiteral("space:%1").arg(managedSpaceId));
}

quint64 Scenario::nextManagedSpaceId() const
{
    // One past the largest id in use, or 1 with no Spaces; gaps are not reused.
    quint64 highest = 0;
    for (const HostDisplay &display : displays) {
        for (const HostSpace &space : display.spaces) {
            highest = std::max(highest, space.managedSpaceId);
        }
    }
    return highest + 1;
}

quint32 Scenario::nextWindowId() const
{
    // Starting at 99 makes an empty scenario answer 100 and keeps new ids at 100 or above even
    // when only smaller wids exist.
    quint32 highest = 99;
    for (const HostDisplay &display : displays) {
        for (const HostSpace &space : display.spaces) {
            for (const HostWindow &window : space.windows) {
                highest = std::max(highest, window.wid);
            }
        }
    }
    return highest + 1;
}

Scenario Scenario::normalised() const
{
    Scenario scenario = *this;
    for (HostDisplay &display : scenario.displays) {
        // A display without Spaces gets 0; otherwise the index is clamped, so 7 with three Spaces
        // becomes 2 and −1 becomes 0.
        display.currentSpace =
            display.spaces.isEmpty() ? 0 : std::clamp(display.currentSpace, 0, int(display.spaces.size()) - 1);
    }
    scenario.activeDisplay = displays.isEmpty() ? 0 : std::clamp(activeDisplay, 0, int(displays.size()) - 1);
    scenario.dock.display = displays.isEmpty() ? 0 : std::clamp(dock.display, 0, int(displays.size()) - 1);
    return scenario;
}

} // namespace PlatformHost
