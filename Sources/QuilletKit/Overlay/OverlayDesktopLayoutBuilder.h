#pragma once

#include "QuilletKit/DesktopIdentity/DesktopIdentity.h"
#include "QuilletKit/DesktopState/OverlayDesktop.h"
#include "QuilletKit/Overlay/OverlayDesktopLayout.h"
#include "QuilletKit/Overlay/OverlayLayoutMetrics.h"
#include "QuilletKit/Platform/Degradation.h"

#include <QList>

#include <optional>

namespace QuilletKit {

// Turns the overlay's desktops into label layouts on every visual pass. Pure computation on values: no
// windows, no state beyond the metrics it was given. A desktop without a thumbnail frame, or whose thumbnail
// is too small for a label, silently gets none; desktops sharing an identifier make the whole pass empty.
class OverlayDesktopLayoutBuilder
{
public:
    explicit OverlayDesktopLayoutBuilder(const OverlayLayoutMetrics &metrics);

    const OverlayLayoutMetrics &metrics() const { return m_metrics; }

    QList<OverlayDesktopLayout> build(const QList<OverlayDesktop> &desktops,
                                      const std::optional<DesktopIdentity> &activeEditIdentity) const;

private:
    std::optional<OverlayDesktopLayout> layout(const OverlayDesktop &desktop,
                                               const std::optional<DesktopIdentity> &activeEditIdentity) const;

    Degradation::Boundary m_boundary = Degradation::boundary(QStringLiteral("OverlayDesktopLayoutBuilder"));
    OverlayLayoutMetrics m_metrics;
};

} // namespace QuilletKit
