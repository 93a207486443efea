#pragma once

namespace QuilletKit {

// One desktop added to or removed from the strip since the previous reading.
struct MissionControlStripTopologyMutationHint
{
    enum class Kind {
        // Added at `index` of the current strip.
        insertion,
        // Removed from `index` of the previous strip.
        removal,
    };

    Kind kind = Kind::insertion;
    int index = 0;

    static MissionControlStripTopologyMutationHint insertion(int index) { return {Kind::insertion, index}; }
    static MissionControlStripTopologyMutationHint removal(int index) { return {Kind::removal, index}; }

    bool operator==(const MissionControlStripTopologyMutationHint &) const = default;
};

} // namespace QuilletKit
