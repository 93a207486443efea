/*
 * Builds the 64 overlay desktops the benchmarks use: four displays with sixteen positions each,
 * and visible orders 0 to 63 running display by display. Every even order carries a custom name.
 * Each desktop has a resolved identity on its display and a colour cycled through the default
 * palette by order.
 */
#pragma once

#include "QuilletKit/DesktopState/OverlayDesktop.h"
#include "QuilletKit/Palette/DesktopPalette.h"

#include <QList>

// 64 desktops spread over 4 displays side by side, 16 thumbnails in a row on each, with names on half of them:
// the largest strip the overlay is expected to show.
inline QList<QuilletKit::OverlayDesktop> sixtyFourDesktopsOnFourDisplays()
{
    using namespace QuilletKit;
    QList<OverlayDesktop> desktops;
    for (int display = 0; display < 4; ++display) {
        const QString displayIdentifier = QStringLiteral("display-%1").arg(display);
        for (int index = 0; index < 16; ++index) {
            const int order = display * 16 + index;
            const QString defaultLabel = QStringLiteral("Desktop %1").arg(order + 1);
            const bool named = order % 2 == 0;
            // Thumbnails are 150 wide at a 158 step, offset 24 into a 2560-wide display. Display
            // 1, index 2 starts at 2560 + 24 + 316 = 2900, and index 15 ends at 2544, inside its
            // display.
            const QRectF thumbnail(display * 2560 + 24 + index * 158, 1200, 150, 90);
            desktops.append(OverlayDesktop(
                defaultLabel, named ? QStringLiteral("Project %1").arg(order) : defaultLabel, order, thumbnail,
                DesktopDisplayPosition{displayIdentifier, index},
                named ? OverlayDesktop::DisplaySource::custom : OverlayDesktop::DisplaySource::default_,
                OverlayDesktop::AttentionState::normal, OverlayDesktop::RenderMode::standard,
                DesktopIdentityResolution::resolved(
                    DesktopIdentity::onDisplay(displayIdentifier, QStringLiteral("%1").arg(0xA00000 + order, 0, 16))),
                DesktopOverlayColorSelection::fromSlot(
                    DesktopPalette::defaultPalette().slots.at(order % DesktopPalette::defaultPalette().slots.size()))));
        }
    }
    return desktops;
}
