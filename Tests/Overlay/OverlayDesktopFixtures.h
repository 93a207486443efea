/*
 * Header-only helpers for the overlay tests: desktop() expands a small DesktopFixture into a full
 * OverlayDesktop. From the fixture's hash, order and custom name it derives the label, display
 * source, attention state and identity resolution, and the palette slot sets the colour.
 */
#pragma once

#include "QuilletKit/DesktopState/OverlayDesktop.h"
#include "QuilletKit/Palette/DesktopPalette.h"

#include <optional>

// Overlay desktops as the projector makes them, with only what a test cares about spelled out.
namespace OverlayDesktopFixtures {

// Every identity is placed on "display-1", the same display that desktop() uses for the display
// position, so identities built here match fixture desktops.
inline QuilletKit::DesktopIdentity identity(const QString &hash)
{
    return QuilletKit::DesktopIdentity::onDisplay(QStringLiteral("display-1"), hash);
}

struct DesktopFixture
{
    // Also decides the attention state: a desktop without a hash needs an exact identity.
    QString hash; // empty: unresolved
    std::optional<QRectF> thumbnailFrame = QRectF(100, 500, 300, 170);
    int order = 0;
    std::optional<QString> customName = std::nullopt;
    QString slotID = QStringLiteral("slot-black");
};

inline QuilletKit::OverlayDesktop desktop(const DesktopFixture &fixture)
{
    using QuilletKit::OverlayDesktop;
    // Order is zero-based but the label is one-based, so order 1 gives "Desktop 2".
    const QString defaultLabel = QStringLiteral("Desktop ") + QString::number(fixture.order + 1);
    const auto resolution = fixture.hash.isEmpty()
                                ? QuilletKit::DesktopIdentityResolution::unresolved(QStringLiteral("missing AX hash"))
                                : QuilletKit::DesktopIdentityResolution::resolved(identity(fixture.hash));
    // The shown name is the custom name when there is one and the default label otherwise; the
    // display source is custom only when a custom name is set.
    return OverlayDesktop(
        defaultLabel, fixture.customName.value_or(defaultLabel), fixture.order, fixture.thumbnailFrame,
        QuilletKit::DesktopDisplayPosition{QStringLiteral("display-1"), fixture.order},
        fixture.customName ? OverlayDesktop::DisplaySource::custom : OverlayDesktop::DisplaySource::default_,
        fixture.hash.isEmpty() ? OverlayDesktop::AttentionState::needsExactIdentity
                               : OverlayDesktop::AttentionState::normal,
        OverlayDesktop::RenderMode::standard, resolution,
        QuilletKit::DesktopOverlayColorSelection::fromSlot(
            QuilletKit::DesktopPalette::defaultPalette().slot(fixture.slotID)));
}

} // namespace OverlayDesktopFixtures
