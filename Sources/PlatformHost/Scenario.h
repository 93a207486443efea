#pragma once

#include "PlatformHost/RunningApplication.h"

#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QUuid>

#include <optional>

class QScreen;

namespace PlatformHost {

// A window of a Space, shown as a preview in the middle of its display while Mission Control is open and that
// Space is current. `size` only gives the preview its proportions.
struct HostWindow
{
    quint32 wid = 0;
    QString title;
    QSizeF size = QSizeF(800, 600);

    friend bool operator==(const HostWindow &, const HostWindow &) = default;
};

// The raw values are those of the Spaces inventory's "type".
enum class SpaceType {
    Desktop = 0,
    FullScreen = 4,
};

struct HostSpace
{
    SpaceType type = SpaceType::Desktop;
    quint64 managedSpaceId = 0;
    QUuid uuid;
    // The thumbnail's title for a full-screen Space (the application's name); desktops are titled by number.
    QString title;
    QList<HostWindow> windows;

    friend bool operator==(const HostSpace &, const HostSpace &) = default;
};

// How the screen's device description carries its display number; the other two forms are faults.
enum class DisplayNumberEntry {
    Number,
    Missing,
    WrongType,
};

// One display. Frames are in platform coordinates (origin bottom-left of the first display, y up).
struct HostDisplay
{
    QString name;
    QUuid uuid;
    quint32 displayNumber = 0;
    QRectF frame;
    // The frame without the menu bar (only the first display carries one by default).
    QRectF visibleFrame;
    DisplayNumberEntry displayNumberEntry = DisplayNumberEntry::Number;
    // False: the display has no persistent UUID, so screen identification leaves it out.
    bool hasPersistentIdentity = true;
    // Forces the thumbnails' width; a row wider than the display then runs past the list's visible frame.
    std::optional<qreal> thumbnailWidth;
    // The first full-screen Space's placeholder lies over the desktop thumbnails for hit tests, so that a hit on a
    // desktop answers the placeholder, as the window manager may; the tree and its frames are unchanged.
    bool placeholderCoversDesktops = false;
    QList<HostSpace> spaces;
    int currentSpace = 0;

    friend bool operator==(const HostDisplay &, const HostDisplay &) = default;
};

struct HostDockItem
{
    QString title;
    std::optional<QString> bundleIdentifier;

    friend bool operator==(const HostDockItem &, const HostDockItem &) = default;
};

// The Dock along the bottom of one display, outside that display's visible frame. Without height it stays hidden,
// as a Dock that hides itself, and nothing can be clicked there.
struct HostDock
{
    int display = 0;
    qreal height = 0;
    QList<HostDockItem> items;

    friend bool operator==(const HostDock &, const HostDock &) = default;

    static QList<HostDockItem> standardItems();
};

struct GeneratorOptions
{
    int displays = 1;
    int desktopsPerDisplay = 4;
    // Appended after the desktops of each display, as the platform appends them.
    int fullScreenSpacesPerDisplay = 0;
    // Windows on every desktop (not on full-screen Spaces, which show their one application).
    int windowsPerDesktop = 0;
    // See HostDisplay::placeholderCoversDesktops; only matters with full-screen Spaces.
    bool placeholdersCoverDesktops = false;
    QSizeF displaySize = QSizeF(1920, 1080);
    qreal menuBarHeight = 25;
    // A Dock of this height on the first display, with the standard items; 0 leaves it hidden.
    qreal dockHeight = 0;
    int operatingSystemMajorVersion = 26;
};

// Everything the simulated desktop starts from: displays in screen order (the first carries the menu bar and sits
// at the origin), their Spaces, running applications, the operating-system version and the trust state. Built in
// code (`generate`, or by hand), from the machine's screens, or from a JSON file (see README.md).
struct Scenario
{
    QList<HostDisplay> displays;
    // The display that holds the active menu bar.
    int activeDisplay = 0;
    int operatingSystemMajorVersion = 26;
    bool processTrusted = true;
    // The Spaces inventory reports one entry "Main" (the first display's Spaces), as with shared Spaces.
    bool inventoryUsesMainIdentifier = false;
    // False: every status item the menu bar makes comes without a button, so nothing can be shown or clicked there.
    bool statusItemsHaveButtons = true;
    // Every opening of Mission Control gives every desktop a new accessibility identity (a fault: the platform
    // keeps them while the Dock runs).
    bool churnIdentities = false;
    QList<RunningApplication> applications = systemApplications();
    HostDock dock;

    friend bool operator==(const Scenario &, const Scenario &) = default;

    static Scenario generate(const GeneratorOptions &options = {});
    // The machine's screens (the primary first), each with `desktopsPerDisplay` desktops.
    static Scenario fromScreens(const QList<QScreen *> &screens, int desktopsPerDisplay = 4);
    // Strict: every key and type is checked; unknown keys are refused. On failure `error` says where.
    static std::optional<Scenario> fromJson(const QByteArray &json, QString *error = nullptr);
    // Only a regular file (a link is followed to it) of at most `maximumFileSize` bytes, never waited on: a FIFO,
    // a device or anything larger is refused unread.
    static std::optional<Scenario> fromFile(const QString &path, QString *error = nullptr);
    static constexpr qint64 maximumFileSize = 1024 * 1024;

    // The Dock, the window manager and the Finder, with fixed process identifiers.
    static QList<RunningApplication> systemApplications();
    // Stable identities derived from a number, so that generated scenarios compare equal run after run.
    static QUuid displayUuid(int index);
    static QUuid spaceUuid(quint64 managedSpaceId);

    // Shows the Dock on the display (the standard items when it has none) and takes its strip off the bottom of
    // that display's visible frame, unless the visible frame already leaves the room.
    void placeDock(qreal height, int display = 0);

    quint64 nextManagedSpaceId() const;
    quint32 nextWindowId() const;
    // Indices brought into range and an empty display list left alone; applied to every scenario the desktop loads.
    Scenario normalised() const;
};

} // namespace PlatformHost
