#pragma once

#include "QuilletKit/Spaces/ActiveDesktopPosition.h"
#include "QuilletKit/Palette/DesktopPaletteColor.h"

#include <QImage>
#include <QString>

#include <optional>

namespace QuilletKit {

class AppDesktopStateStore;
class AppRuntime;
class ObservationTracking;

// The name and colour of the current desktop, as the menu-bar item shows them.
struct MenuBarDesktopContent
{
    QString name;
    DesktopPaletteColor color;

    friend bool operator==(const MenuBarDesktopContent &, const MenuBarDesktopContent &) = default;
};

// What the menu-bar item shows: the picture and the texts that go with it.
struct MenuBarStatusImage
{
    QImage image;
    // The full name for a badge, the product name for the symbol; the item's tool tip. Plain text.
    QString accessibilityDescription;
    // The text drawn in a badge (the name, cut to fit); empty for the symbol.
    QString text;
    // "rectangle.on.rectangle" for the symbol; empty for a badge.
    QString symbolName;
    // A template follows the menu bar's appearance; a badge keeps its colours.
    bool isTemplate = false;
};

// The record of the desktop at `position` in the store, with its name (the custom one, else "Desktop N" by its place
// in Mission Control's strip) and its palette colour. Nothing when there is no position, when the store and the
// window server disagree about how many desktops the display has, or when no record sits at that place. Every value
// read is noted in `tracking`.
std::optional<MenuBarDesktopContent> menuBarContent(const AppDesktopStateStore &store,
                                                    const std::optional<ActiveDesktopPosition> &position,
                                                    ObservationTracking *tracking = nullptr);

// Decides what the menu-bar item shows: a small badge in the current desktop's colour with its name, or, when the
// preview is switched off or the current desktop cannot be told with certainty, the product's symbol. It reads the
// runtime's setting and current desktop and the store's records and palette, and notes each value it read, so that
// whoever shows the image can redraw when one of them changes. A value; it holds neither object.
class CurrentDesktopMenuBarLabel
{
public:
    CurrentDesktopMenuBarLabel(const AppRuntime &runtime, const AppDesktopStateStore &store);

    MenuBarStatusImage statusImage(ObservationTracking *tracking = nullptr) const;

    // At most 8 characters shown (7 and "…" beyond), at most 88 points wide, 20 high.
    static MenuBarStatusImage badge(const QString &name, const DesktopPaletteColor &color);
    static MenuBarStatusImage fallbackSymbol();

    const AppRuntime &runtime() const { return *m_runtime; }
    const AppDesktopStateStore &store() const { return *m_store; }

private:
    const AppRuntime *m_runtime;
    const AppDesktopStateStore *m_store;
};

} // namespace QuilletKit
