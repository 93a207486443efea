#pragma once

#include <QString>

#include <optional>

namespace QuilletKit {

// Why an edit of a desktop's name ends.
enum class OverlayEditCommitReason {
    // Return was pressed, or the edit toggle was clicked again.
    submit,
    focusLoss,
    missionControlHidden,
};

QString toRaw(OverlayEditCommitReason reason);
std::optional<OverlayEditCommitReason> overlayEditCommitReasonFromRaw(const QString &raw);

} // namespace QuilletKit
