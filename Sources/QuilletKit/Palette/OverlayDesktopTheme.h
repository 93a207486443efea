#pragma once

#include "QuilletKit/Palette/DesktopPaletteColor.h"

#include <QColor>

namespace QuilletKit {

// The colours that draw one desktop label: the fill, a readable text colour and a border derived from the fill.
// A fill whose relative luminance is above 0.35 counts as light and gets black text and a darker border; any
// other gets white text and a lighter border.
class OverlayDesktopTheme
{
public:
    explicit OverlayDesktopTheme(const DesktopPaletteColor &color);

    QColor backgroundColor;
    QColor borderColor;
    QColor foregroundColor;

    // WCAG 2.0 relative luminance of the colour's red, green and blue; alpha takes no part.
    static double relativeLuminance(const DesktopPaletteColor &color);

private:
    static bool isLight(const DesktopPaletteColor &color);
    static QColor contrastTextColor(const DesktopPaletteColor &color);
    static QColor derivedBorderColor(const DesktopPaletteColor &color);
};

} // namespace QuilletKit
