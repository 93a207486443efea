#pragma once

#include <QRectF>
#include <QString>
#include <QStringList>

#include <optional>

namespace QuilletKit {

// One accessibility node of Mission Control as the debug overlay draws it: what the strip reader saw and how
// it classified the node. Frames are in screen coordinates.
struct MissionControlDebugOverlayNode
{
    enum class Classification {
        stripCandidate,
        desktopStrip,
        applicationPreview,
        other,
    };

    static std::optional<Classification> classificationFromRaw(const QString &raw);

    QString id;
    std::optional<QString> role;
    std::optional<QString> title;
    std::optional<QString> identifier;
    std::optional<bool> isSelected;
    QRectF frame;
    Classification classification = Classification::other;
    QStringList details;

    // The frame compares exactly.
    friend bool operator==(const MissionControlDebugOverlayNode &a, const MissionControlDebugOverlayNode &b);
};

QString toRaw(MissionControlDebugOverlayNode::Classification classification);

} // namespace QuilletKit
