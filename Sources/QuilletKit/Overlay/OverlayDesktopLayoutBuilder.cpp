/*
 * Turns the overlay's desktops into label layouts, in the desktops' order. layout decides for each
 * desktop alone, from its thumbnail frame and the metrics. build collects the results and checks
 * identifiers across the whole pass.
 */
#include "QuilletKit/Overlay/OverlayDesktopLayoutBuilder.h"

#include "QuilletKit/Overlay/OverlayGeometry.h"
#include "QuilletKit/Overlay/OverlayRowLayout.h"

#include <QSet>

namespace QuilletKit {

OverlayDesktopLayoutBuilder::OverlayDesktopLayoutBuilder(const OverlayLayoutMetrics &metrics)
    : m_metrics(metrics)
{}

QList<OverlayDesktopLayout>
OverlayDesktopLayoutBuilder::build(const QList<OverlayDesktop> &desktops,
                                   const std::optional<DesktopIdentity> &activeEditIdentity) const
{
    QList<OverlayDesktopLayout> layouts;
    layouts.reserve(desktops.size());
    QSet<QString> ids;
    ids.reserve(desktops.size());
    for (const OverlayDesktop &desktop : desktops) {
        std::optional<OverlayDesktopLayout> layout = this->layout(desktop, activeEditIdentity);
        // A desktop with no room for a label is skipped silently and does not claim its id.
        if (!layout) {
            continue;
        }
        // Two panels for one identifier would fight over one window and one set of pointer regions.
        if (ids.contains(layout->id())) {
            // One report, then an empty result: layouts already built for earlier desktops are
            // dropped too.
            m_boundary.report(QStringLiteral("Duplicate desktop identities cannot produce overlay layouts"));
            return {};
        }
        ids.insert(layout->id());
        layouts.append(std::move(*layout));
    }
    return layouts;
}

std::optional<OverlayDesktopLayout>
OverlayDesktopLayoutBuilder::layout(const OverlayDesktop &desktop,
                                    const std::optional<DesktopIdentity> &activeEditIdentity) const
{
    using namespace OverlayRowLayout;
    if (!desktop.thumbnailFrame()) {
        return std::nullopt;
    }
    const QRectF &thumbnail = *desktop.thumbnailFrame();
    // A thumbnail shorter than the panel height, or narrower than the minimum panel width once
    // both side insets are taken off, gets no label.
    if (thumbnail.height() < m_metrics.panelHeight || thumbnail.width() - 2 * thumbnailSideInset < minimumPanelWidth) {
        return std::nullopt;
    }

    const QRectF panel = OverlayGeometry::panelFrame(thumbnail, m_metrics);
    const std::optional<DesktopIdentity> identity = desktop.identity().identity();
    // Editing needs a resolved identity equal to the active one; the separate check stops an
    // unresolved desktop from matching when no edit is active, since nullopt equals nullopt.
    return OverlayDesktopLayout{
        desktop,
        identity && identity == activeEditIdentity,
        panel,
        OverlayGeometry::textFrame(panel, m_metrics),
        OverlayGeometry::editToggleFrame(panel),
        OverlayGeometry::colorTrayFrame(panel),
    };
}

} // namespace QuilletKit
