#pragma once

#include "QuilletKit/DesktopIdentity/DesktopIdentity.h"
#include "QuilletKit/DesktopState/AXOverlayRecordSnapshot.h"
#include "QuilletKit/DesktopState/DesktopDisplaySummary.h"

#include <QHash>
#include <QList>
#include <QWidget>

#include <optional>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace Concurrency {
class Scheduler;
} // namespace Concurrency

namespace QuilletKit {

class AppDesktopStateStore;
class AppRuntime;
class MenuBarDesktopRow;

// The popover's list of desktops: every stored desktop with a place in Mission Control's strip, in strip order,
// one row each, with a heading in upper case above the first desktop of each display when the store knows two or
// more displays. It scrolls inside a height that grows with the rows (32 points each, 48 more while a tray is held
// open, 18 per display heading) up to 300. One row's colour tray at most is open; opening one scrolls that row into
// view on a later turn.
//
// Rows are kept by their desktop's identity across renderings, so an open edit survives a change of the records.
// The list reads the store and the runtime only when asked to render. Main thread.
class MenuBarDesktopList : public QWidget
{
    Q_OBJECT

public:
    MenuBarDesktopList(AppRuntime &runtime, AppDesktopStateStore &store, Concurrency::Scheduler &scheduler,
                       QWidget *parent = nullptr);
    ~MenuBarDesktopList() override;

    // Reads the records, palette, display summaries and current desktop again.
    void render();

    // The records with a strip order, by that order; equal orders keep the store's order.
    static QList<AXOverlayRecordSnapshot> visibleDesktopRecords(const QList<AXOverlayRecordSnapshot> &records);
    // The display's name from the summaries, else "Display".
    static QString displayName(const AXOverlayRecordSnapshot &record, const QList<DesktopDisplaySummary> &summaries);
    static int listHeight(qsizetype rows, bool trayHeld, qsizetype displaySummaries);

    const std::optional<DesktopIdentity> &expandedColorTrayIdentity() const { return m_expandedColorTrayIdentity; }
    // In the order shown.
    QList<MenuBarDesktopRow *> rows() const;
    // The headings' texts, in the order shown.
    QStringList headings() const;
    int currentListHeight() const;

private:
    void setExpandedColorTrayIdentity(const std::optional<DesktopIdentity> &identity);
    void scrollToRow(const QString &identity);
    void followTrays();

    AppRuntime &m_runtime;
    AppDesktopStateStore &m_store;
    Concurrency::Scheduler &m_scheduler;
    std::optional<DesktopIdentity> m_expandedColorTrayIdentity;
    qsizetype m_rowCount = 0;
    qsizetype m_headingAllowance = 0;
    QScrollArea *m_scrollArea = nullptr;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_items = nullptr;
    QHash<QString, MenuBarDesktopRow *> m_rows;
    QList<QLabel *> m_headings;
};

} // namespace QuilletKit
