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

    friend bool operator==(const MissionControlDebugOverlayInteractionRegion &,
                           const MissionControlDebugOverlayInteractionRegion &) = default;
};

QString toRaw(MissionControlDebugOverlayInteractionRegion::Kind kind);

} // namespace QuilletKit
