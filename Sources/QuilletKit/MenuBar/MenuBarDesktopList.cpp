/*
 * Rebuilds the popover's desktop list from the store on each render. The records are filtered and
 * sorted by strip order, and an upper-case display heading goes before each record at index 0 of
 * its display. One row per desktop identity is reused or created, matched by axHashText in m_rows,
 * and unmatched rows are dropped. The list also holds which row's colour tray is open. followTrays
 * pushes that state to every row and sizes the scroll area from the row count, the tray state and
 * the display count.
 */
#include "QuilletKit/MenuBar/MenuBarDesktopList.h"

#include "QuilletKit/MenuBar/MenuBarDesktopRow.h"
#include "QuilletKit/MenuBar/MenuBarStyle.h"

#include "QuilletKit/DesktopState/AppDesktopStateStore.h"
#include "QuilletKit/Runtime/AppRuntime.h"

#include "Concurrency/Scheduler.h"

#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace QuilletKit {

namespace {

// The height given to each row, to a held tray and to each display heading, and the cap on their
// sum; listHeight adds them up.
constexpr int rowAllowance = 32;
constexpr int trayAllowance = 48;
constexpr int headingAllowance = 18;
constexpr int maximumListHeight = 300;
constexpr int itemSpacing = 8;

} // namespace

MenuBarDesktopList::MenuBarDesktopList(AppRuntime &runtime, AppDesktopStateStore &store,
                                       Concurrency::Scheduler &scheduler, QWidget *parent)
    : QWidget(parent)
    , m_runtime(runtime)
    , m_store(store)
    , m_scheduler(scheduler)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(MenuBarStyle::plainLabel(tr("Desktops"), MenuBarStyle::font(13, QFont::DemiBold),
                                               MenuBarStyle::primary(), this));

    m_scrollArea = new QScrollArea(this);
    m_scrollArea->setObjectName(QStringLiteral("desktopList"));
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    // No scroll bars show; the content is moved by ensureWidgetVisible in scrollToRow.
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The content widget takes the area's width, so rows never need sideways scrolling.
    m_scrollArea->setWidgetResizable(true);
    m_content = new QWidget(m_scrollArea);
    m_items = new QVBoxLayout(m_content);
    m_items->setContentsMargins(0, 0, 0, 0);
    m_items->setSpacing(itemSpacing);
    // Rows stay packed at the top when the area is taller than they are.
    m_items->setAlignment(Qt::AlignTop);
    m_scrollArea->setWidget(m_content);
    layout->addWidget(m_scrollArea);

    // The first render runs here, so the list is filled and its height set before it is shown.
    render();
}

MenuBarDesktopList::~MenuBarDesktopList() = default;

QList<AXOverlayRecordSnapshot> MenuBarDesktopList::visibleDesktopRecords(const QList<AXOverlayRecordSnapshot> &records)
{
    QList<AXOverlayRecordSnapshot> visible;
    // Records with no strip order drop out, and stable_sort keeps equal orders in the store's
    // order: orders 2, none, 0, 2 come out as 0 and then the two 2s as given.
    std::copy_if(records.cbegin(), records.cend(), std::back_inserter(visible),
                 [](const AXOverlayRecordSnapshot &record) { return record.lastKnownVisibleOrder.has_value(); });
    std::stable_sort(visible.begin(), visible.end(),
                     [](const auto &a, const auto &b) { return *a.lastKnownVisibleOrder < *b.lastKnownVisibleOrder; });
    return visible;
}

QString MenuBarDesktopList::displayName(const AXOverlayRecordSnapshot &record,
                                        const QList<DesktopDisplaySummary> &summaries)
{
    if (record.displayPosition) {
        for (const DesktopDisplaySummary &summary : summaries) {
            if (summary.id == record.displayPosition->displayIdentifier) {
                return summary.name;
            }
        }
    }
    return QStringLiteral("Display");
}

// For example, 3 rows with a held tray and 2 displays give 96 + 48 + 36 = 180, while 10 rows alone
// give 320, capped to 300. A single display adds nothing, since no headings show then.
int MenuBarDesktopList::listHeight(qsizetype rows, bool trayHeld, qsizetype displaySummaries)
{
    qsizetype height = rowAllowance * rows;
    height += trayHeld ? trayAllowance : 0;
    height += displaySummaries >= 2 ? headingAllowance * displaySummaries : 0;
    return int(std::min<qsizetype>(height, maximumListHeight));
}

void MenuBarDesktopList::render()
{
    const QList<AXOverlayRecordSnapshot> records = visibleDesktopRecords(m_store.axOverlayRecords());
    const QList<DesktopDisplaySummary> summaries = m_store.displaySummaries();
    const DesktopPalette palette = m_store.palette();
    const std::optional<ActiveDesktopPosition> &active = m_runtime.activeDesktopPosition();
    // With fewer than two displays, no headings are made.
    const bool showsHeadings = summaries.size() >= 2;

    // Deleting the layout items leaves their widgets alive, so the rows can be put back below.
    // Headings are deleted and rebuilt on every render.
    while (m_items->count() > 0) {
        delete m_items->takeAt(0);
    }
    qDeleteAll(m_headings);
    m_headings.clear();

    QHash<QString, MenuBarDesktopRow *> kept;
    for (const AXOverlayRecordSnapshot &record : records) {
        if (showsHeadings && record.displayPosition && record.displayPosition->index == 0) {
            QLabel *heading =
                MenuBarStyle::plainLabel(displayName(record, summaries).toUpper(),
                                         MenuBarStyle::font(10, QFont::DemiBold), MenuBarStyle::secondary(), m_content);
            m_headings.append(heading);
            m_items->addWidget(heading);
        }
        MenuBarDesktopRow::Values values;
        values.palette = palette;
        values.identity = DesktopIdentity(record.axHashText);
        // Strip order counts from 0 and the shown number from 1: order 0 shows as 1 with the
        // default name "Desktop 1".
        values.order = record.lastKnownVisibleOrder.value_or(0) + 1;
        values.usesDefaultName = !record.customName;
        values.displayName =
            record.customName ? record.customName->rawValue() : QStringLiteral("Desktop %1").arg(values.order);
        // Stores the id of the slot the palette returns for the record's slot id, not the record's
        // id as is.
        values.selectedSlotID = palette.slot(record.paletteSlotID).id;
        // A desktop is current only when the runtime's active position names this record's display
        // and its index there; a record with no display position is never current.
        values.isActive = record.displayPosition && active &&
                          active->displayIdentifier == record.displayPosition->displayIdentifier &&
                          active->localOrder == record.displayPosition->index;

        // take removes a matched row from m_rows, so after the loop m_rows holds only the rows
        // whose desktop is gone.
        MenuBarDesktopRow *row = m_rows.take(record.axHashText);
        if (row) {
            row->setValues(values);
        } else {
            // The binding reads and writes the list's held identity, so whether this row's tray is
            // open is decided here, not in the row.
            const DesktopIdentity identity = values.identity;
            row = new MenuBarDesktopRow(
                m_runtime, m_scheduler, values,
                MenuBarDesktopRow::TrayBinding{[this, identity] { return m_expandedColorTrayIdentity == identity; },
                                               [this, identity](bool expanded) {
                                                   // Opening one tray closes any other; closing clears the held one,
                                                   // whichever it is.
                                                   setExpandedColorTrayIdentity(expanded ? std::optional(identity)
                                                                                         : std::nullopt);
                                               }},
                [this, hash = record.axHashText] { scrollToRow(hash); }, m_content);
        }
        kept.insert(record.axHashText, row);
        m_items->addWidget(row);
    }
    // Desktops no longer listed take their rows, and any open edit in them, along.
    for (MenuBarDesktopRow *gone : std::as_const(m_rows)) {
        // The row is hidden at once so it leaves the view; deleteLater frees it only once control
        // returns to the event loop.
        gone->hide();
        gone->deleteLater();
    }
    m_rows = kept;
    m_rowCount = records.size();
    // Counts every display summary; listHeight adds heading height only when that count is 2 or
    // more.
    m_headingAllowance = summaries.size();
    followTrays();
}

void MenuBarDesktopList::setExpandedColorTrayIdentity(const std::optional<DesktopIdentity> &identity)
{
    // Setting the same identity again does nothing, so rows and height are not redone.
    if (m_expandedColorTrayIdentity == identity) {
        return;
    }
    m_expandedColorTrayIdentity = identity;
    followTrays();
}

void MenuBarDesktopList::followTrays()
{
    for (MenuBarDesktopRow *row : std::as_const(m_rows)) {
        row->followTrayBinding();
    }
    // setFixedHeight also sets the maximum height that currentListHeight reads back.
    m_scrollArea->setFixedHeight(listHeight(m_rowCount, m_expandedColorTrayIdentity.has_value(), m_headingAllowance));
}

void MenuBarDesktopList::scrollToRow(const QString &identity)
{
    // On a later turn, once the row has its new size with the tray open.
    m_scheduler.post([list = QPointer(this), identity] {
        // The list may be gone by the time the task runs; then nothing happens.
        if (!list) {
            return;
        }
        if (MenuBarDesktopRow *row = list->m_rows.value(identity)) {
            // Lays the items out first, so the row's geometry includes its open tray before the
            // area scrolls to it with no margin.
            list->m_items->activate();
            list->m_scrollArea->ensureWidgetVisible(row, 0, 0);
        }
    });
}

QList<MenuBarDesktopRow *> MenuBarDesktopList::rows() const
{
    QList<MenuBarDesktopRow *> rows;
    for (int i = 0; i < m_items->count(); ++i) {
        // Heading labels share the layout; the cast keeps only rows.
        if (auto *row = qobject_cast<MenuBarDesktopRow *>(m_items->itemAt(i)->widget())) {
            rows.append(row);
        }
    }
    return rows;
}

QStringList MenuBarDesktopList::headings() const
{
    QStringList headings;
    for (const QLabel *heading : m_headings) {
        headings.append(heading->text());
    }
    return headings;
}

int MenuBarDesktopList::currentListHeight() const
{
    return m_scrollArea->maximumHeight();
}

} // namespace QuilletKit
