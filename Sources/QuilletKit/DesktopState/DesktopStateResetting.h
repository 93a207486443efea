#pragma once

namespace QuilletKit {

class DesktopStateResetting
{
public:
    virtual ~DesktopStateResetting() = default;

    // Forgets every record and deletes the state file.
    virtual void resetState() = 0;
    // Forgets every record and leaves an empty, valid state file.
    virtual void resetDesktopOverlayState() = 0;
};

} // namespace QuilletKit
