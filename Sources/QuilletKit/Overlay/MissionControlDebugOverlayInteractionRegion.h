#pragma once

#include <QRectF>
#include <QString>

#include <optional>

namespace QuilletKit {

// One labelled pointer region of an overlay label, drawn by the debug overlay. Frames are in screen
// coordinates.
struct MissionControlDebugOverlayInteractionRegion
{
    enum class Kind {
        renameCapture,
        renameText,
        colorChoice,
        commitEdit,
    };

    static std::optional<Kind> kindFromRaw(const QString &raw);

    QString id;
    QRectF frame;
    QString label;
    Kind kind = Kind::renameCapture;

    // The frame compares exactly.
    friend bool operator==(const MissionControlDebugOverlayInteractionRegion &a,
                           const MissionControlDebugOverlayInteractionRegion &b);
};

QString toRaw(MissionControlDebugOverlayInteractionRegion::Kind kind);

} // namespace QuilletKit
