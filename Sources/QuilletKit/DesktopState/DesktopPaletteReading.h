/*
 * An abstract interface whose one const method answers the current DesktopPalette value.
 */
#pragma once

#include "QuilletKit/Palette/DesktopPalette.h"

namespace QuilletKit {

class DesktopPaletteReading
{
public:
    virtual ~DesktopPaletteReading() = default;

    virtual DesktopPalette palette() const = 0;
};

} // namespace QuilletKit
