#pragma once

#include <QString>

namespace QuilletKit {

// How an edit of a desktop's name began.
enum class OverlayEditingActivationSource {
    // A click captured by the pointer event tap.
    pointerCapture,
    // The label's own edit toggle in the overlay view.
    overlayButton,
};

// The case name, as trace lines print it.
QString traceName(OverlayEditingActivationSource source);

} // namespace QuilletKit
