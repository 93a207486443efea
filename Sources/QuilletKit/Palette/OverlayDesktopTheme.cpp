/*
 * Derives the three label colours from one palette colour. The WCAG luminance of its components
 * decides light or dark, and that choice sets black or white text and whether the border is
 * blended toward black or toward white. All the arithmetic runs on the double components, and only
 * the results are turned into QColor.
 */
#include "QuilletKit/Palette/OverlayDesktopTheme.h"

#include <cmath>

namespace QuilletKit {

namespace {

constexpr double lightLuminanceThreshold = 0.35;
constexpr double borderBlendFraction = 0.28;
constexpr double borderAlpha = 0.38;

// Palette colours are already sRGB components, so the luminance and the blend work on them directly; QColor
// would round them to 16 bits first and could move a colour across the threshold.
double linearised(double component)
{
    // This is the WCAG sRGB curve: a straight segment near black and a 2.4 power above it, so 0
    // stays 0 and 1 stays 1.
    if (component <= 0.03928) {
        return component / 12.92;
    }
    return std::pow((component + 0.055) / 1.055, 2.4);
}

QColor toQColor(const DesktopPaletteColor &color)
{
    return QColor::fromRgbF(float(color.red), float(color.green), float(color.blue), float(color.alpha));
}

DesktopPaletteColor blended(const DesktopPaletteColor &base, const DesktopPaletteColor &target, double fraction)
{
    const auto mix = [fraction](double from, double to) { return from + fraction * (to - from); };
    return {mix(base.red, target.red), mix(base.green, target.green), mix(base.blue, target.blue),
            mix(base.alpha, target.alpha)};
}

constexpr DesktopPaletteColor opaqueBlack{0.0, 0.0, 0.0, 1.0};
constexpr DesktopPaletteColor opaqueWhite{1.0, 1.0, 1.0, 1.0};

} // namespace

OverlayDesktopTheme::OverlayDesktopTheme(const DesktopPaletteColor &color)
    : backgroundColor(toQColor(color))
    , borderColor(derivedBorderColor(color))
    , foregroundColor(contrastTextColor(color))
{}

double OverlayDesktopTheme::relativeLuminance(const DesktopPaletteColor &color)
{
    return 0.2126 * linearised(color.red) + 0.7152 * linearised(color.green) + 0.0722 * linearised(color.blue);
}

bool OverlayDesktopTheme::isLight(const DesktopPaletteColor &color)
{
    return relativeLuminance(color) > lightLuminanceThreshold;
}

QColor OverlayDesktopTheme::contrastTextColor(const DesktopPaletteColor &color)
{
    return isLight(color) ? QColor(Qt::black) : QColor(Qt::white);
}

QColor OverlayDesktopTheme::derivedBorderColor(const DesktopPaletteColor &color)
{
    // Example: black (0, 0, 0, 0.96) has luminance 0, so it is dark and moves 28% toward opaque
    // white, giving 0.28 in each channel; the blended alpha of 0.9712 is then replaced by the
    // fixed 0.38.
    DesktopPaletteColor border = blended(color, isLight(color) ? opaqueBlack : opaqueWhite, borderBlendFraction);
    border.alpha = borderAlpha;
    return toQColor(border);
}

} // namespace QuilletKit
