#pragma once

namespace QuilletKit {

// Whether the thumbnail strip yields at least one thumbnail candidate.
enum class MissionControlStripVisibility {
    visible,
    hidden,
};

} // namespace QuilletKit
