#pragma once

#include <QJsonObject>
#include <QJsonValue>

#include <optional>

namespace QuilletKit {

// An RGBA colour of the fixed desktop palette, each component from 0 to 1.
struct DesktopPaletteColor
{
    double red = 0.0;
    double green = 0.0;
    double blue = 0.0;
    double alpha = 1.0;

    // {"red", "green", "blue", "alpha"}, all required numbers.
    QJsonObject toJson() const;
    static std::optional<DesktopPaletteColor> fromJson(const QJsonValue &value);

    friend bool operator==(const DesktopPaletteColor &, const DesktopPaletteColor &) = default;
};

size_t qHash(const DesktopPaletteColor &color, size_t seed = 0);

// The named colours of the palette. They live beside the type rather than in it because one of them shares its
// name with a component.
namespace DesktopPaletteColors {
inline constexpr DesktopPaletteColor black{0.0, 0.0, 0.0, 0.96};
inline constexpr DesktopPaletteColor graphite{0.337, 0.369, 0.431, 0.96};
inline constexpr DesktopPaletteColor indigo{0.353, 0.373, 0.698, 0.96};
inline constexpr DesktopPaletteColor azure{0.184, 0.447, 0.671, 0.96};
inline constexpr DesktopPaletteColor teal{0.071, 0.459, 0.416, 0.96};
inline constexpr DesktopPaletteColor green{0.278, 0.502, 0.247, 0.96};
inline constexpr DesktopPaletteColor orange{0.74, 0.42, 0.18, 0.96};
inline constexpr DesktopPaletteColor terracotta{0.69, 0.294, 0.2, 0.96};
inline constexpr DesktopPaletteColor plum{0.545, 0.298, 0.635, 0.96};
} // namespace DesktopPaletteColors

} // namespace QuilletKit
