#pragma once

#include "QuilletKit/MissionControl/MissionControlAccessibilityNode.h"
#include "QuilletKit/MissionControl/MissionControlRawAccessibilityNode.h"

#include <optional>

namespace QuilletKit {

// One synchronous reading of Mission Control's accessibility tree in plain form. Blocks on the other process's
// answers: call it off the main thread.
class MissionControlAccessibilitySnapshotReading
{
public:
    virtual ~MissionControlAccessibilitySnapshotReading() = default;

    // None when Mission Control's process is not running or its tree cannot be read.
    virtual std::optional<MissionControlAccessibilityNode> snapshot() const = 0;
};

// The same reading before it is reduced to the plain form: elements, hash texts, attribute texts, display names and
// read diagnostics. Kept inside the kit.
class MissionControlAccessibilityRawSnapshotReading
{
public:
    virtual ~MissionControlAccessibilityRawSnapshotReading() = default;

    virtual std::optional<MissionControlRawAccessibilityNode> rawSnapshot() const = 0;
};

} // namespace QuilletKit
