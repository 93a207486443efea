#pragma once

#include "QuilletKit/Overlay/Editing/OverlayInteractionSessionControlling.h"

#include <QString>

#include <optional>

namespace QuilletKit {

// A key-down as both key sources describe it to the edit session: its characters with every line feed, carriage
// return and tab written as backslash-"n", -"r" and -"t", or "nil" when it has none.
QString overlayKeyText(const std::optional<QString> &characters);

// The modifier keys of an event's flags.
OverlayKeyModifiers overlayKeyModifiers(quint64 flags);

} // namespace QuilletKit
