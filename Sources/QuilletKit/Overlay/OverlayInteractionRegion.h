#pragma once

#include "QuilletKit/DesktopIdentity/DesktopIdentity.h"

#include <QRectF>
#include <QString>

#include <variant>

namespace QuilletKit {

// One screen region armed in the pointer tap: a click on it is the overlay's, not Mission Control's.
// The frame is in AppKit screen coordinates (origin bottom-left of the first screen, y up).
struct OverlayInteractionRegion
{
    // Over a label's edit toggle while the label is not being edited; the name to start from is empty when
    // the desktop has no custom name.
    struct BeginEditing
    {
        QString existingName;
        friend bool operator==(const BeginEditing &, const BeginEditing &) = default;
    };
    // Over one colour swatch of an open edit.
    struct SelectOverlayColor
    {
        QString slotID;
        friend bool operator==(const SelectOverlayColor &, const SelectOverlayColor &) = default;
    };
    // Over the edit toggle of the label being edited.
    struct CommitEdit
    {
        friend bool operator==(const CommitEdit &, const CommitEdit &) = default;
    };
    using Kind = std::variant<BeginEditing, SelectOverlayColor, CommitEdit>;

    DesktopIdentity identity;
    QRectF frame;
    Kind kind;

    // Frames compare exactly.
    friend bool operator==(const OverlayInteractionRegion &a, const OverlayInteractionRegion &b);
};

// "rename", "color-choice" or "commit", as the pointer tap's trace lines name the kinds.
QString traceWord(const OverlayInteractionRegion::Kind &kind);

} // namespace QuilletKit
