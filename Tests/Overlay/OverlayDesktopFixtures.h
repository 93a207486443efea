#pragma once

#include "QuilletKit/DesktopState/OverlayDesktop.h"
#include "QuilletKit/Palette/DesktopPalette.h"

#include <optional>

// Overlay desktops as the projector makes them, with only what a test cares about spelled out.
namespace OverlayDesktopFixtures {

inline QuilletKit::DesktopIdentity identity(const QString &hash)
{
    return QuilletKit::DesktopIdentity::onDisplay(QStringLiteral("display-1"), hash);
}

struct DesktopSpec
{
    QString hash; // empty: unresolved
    std::optional<QRectF> thumbnailFrame = QRectF(100, 500, 300, 170);
    int order = 0;
    std::optional<QString> customName = std::nullopt;
    QString slotID = QStringLiteral("slot-black");
};

inline QuilletKit::OverlayDesktop desktop(const DesktopSpec &spec)
{
    using QuilletKit::OverlayDesktop;
    const QString defaultLabel = QStringLiteral("Desktop ") + QString::number(spec.order + 1);
    const auto resolution = spec.hash.isEmpty()
                                ? QuilletKit::DesktopIdentityResolution::unresolved(QStringLiteral("missing AX hash"))
                                : QuilletKit::DesktopIdentityResolution::resolved(identity(spec.hash));
    return OverlayDesktop(defaultLabel, spec.customName.value_or(defaultLabel), spec.order, spec.thumbnailFrame,
                          QuilletKit::DesktopDisplayPosition{QStringLiteral("display-1"), spec.order},
                          spec.customName ? OverlayDesktop::DisplaySource::custom
                                          : OverlayDesktop::DisplaySource::default_,
                          spec.hash.isEmpty() ? OverlayDesktop::AttentionState::needsExactIdentity
                                              : OverlayDesktop::AttentionState::normal,
                          OverlayDesktop::RenderMode::standard, resolution,
                          QuilletKit::DesktopOverlayColorSelection::fromSlot(
                              QuilletKit::DesktopPalette::defaultPalette().slot(spec.slotID)));
}

} // namespace OverlayDesktopFixtures
