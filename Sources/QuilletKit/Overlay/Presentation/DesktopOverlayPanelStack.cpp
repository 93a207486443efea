/*
 * Stacks one DesktopOverlayRow per desktop layout, 12 apart and aligned top-left, handing each row
 * the shared coordinator and scheduler. A changed list is applied by position. A row is reused
 * when its desktop id matches and replaced when it differs. Rows left over at the end are removed.
 */
#include "QuilletKit/Overlay/Presentation/DesktopOverlayPanelStack.h"

#include "QuilletKit/Overlay/OverlayLayoutMetrics.h"
#include "QuilletKit/Overlay/Presentation/DesktopOverlayRow.h"

#include <QVBoxLayout>

namespace QuilletKit {

DesktopOverlayPanelStack::DesktopOverlayPanelStack(const QList<OverlayDesktopLayout> &layouts,
                                                   OverlayCoordinator &coordinator, Concurrency::Scheduler &scheduler,
                                                   QWidget *parent)
    : QWidget(parent)
    , m_coordinator(coordinator)
    , m_scheduler(scheduler)
{
    setAttribute(Qt::WA_TranslucentBackground);
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(12);
    layout->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setDesktopLayouts(layouts);
}

DesktopOverlayPanelStack::~DesktopOverlayPanelStack() = default;

void DesktopOverlayPanelStack::setDesktopLayouts(const QList<OverlayDesktopLayout> &layouts)
{
    // Skips only when the list is equal and every position already has its row.
    if (m_layouts == layouts && m_rows.size() == layouts.size()) {
        return;
    }
    m_layouts = layouts;
    // Above and below, the labels' own text inset, which the layouts were built with for the running system (2 on
    // version 27, else 6); without a label the usual one.
    const int padding = int(layouts.isEmpty() ? OverlayLayoutMetrics().verticalPadding
                                              : layouts.first().textFrame.y() - layouts.first().panelFrame.y());
    // Left and right margins stay 12; the int cast drops any fractional inset.
    layout()->setContentsMargins(12, padding, 12, padding);
    // Rows are matched by position and keep their state while their desktop stays the same.
    while (m_rows.size() > layouts.size()) {
        // Extra rows come off the end: they are taken out of the layout, hidden at once, and
        // deleted once control returns to the event loop.
        DesktopOverlayRow *row = m_rows.takeLast();
        layout()->removeWidget(row);
        row->hide();
        row->deleteLater();
    }
    for (qsizetype index = 0; index < layouts.size(); ++index) {
        const OverlayDesktopLayout &desktopLayout = layouts.at(index);
        // Same id at the same position: the row keeps its widgets and edit state and just takes
        // the new layout.
        if (index < m_rows.size() && m_rows.at(index)->desktopLayout().id() == desktopLayout.id()) {
            m_rows.at(index)->setDesktopLayout(desktopLayout);
            continue;
        }
        auto *row = new DesktopOverlayRow(desktopLayout, m_coordinator, m_scheduler, this);
        if (index < m_rows.size()) {
            // A different desktop at this position gets a fresh row in the old row's slot; the old
            // row is hidden and deleted later.
            DesktopOverlayRow *old = std::exchange(m_rows[index], row);
            static_cast<QVBoxLayout *>(layout())->replaceWidget(old, row);
            old->hide();
            old->deleteLater();
        } else {
            m_rows.append(row);
            static_cast<QVBoxLayout *>(layout())->addWidget(row, 0, Qt::AlignLeft);
        }
        // A new row added to an already visible stack needs an explicit show.
        row->show();
    }
}

} // namespace QuilletKit
