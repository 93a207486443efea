#pragma once

#include <QList>
#include <QMutex>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace QuilletKit {

// The window server's Spaces inventory: one dictionary per display with "Display Identifier" (text), "Spaces" (a
// list of Space dictionaries) and "Current Space" (a Space dictionary); a Space holds "uuid" (text), "type" (a
// number: 0 desktop, 4 full screen) and "ManagedSpaceID" (a number). Numbers arrive as they were stored: integers
// as qint64 or quint64, others as double. Readers check every type and range; nothing here is trusted.
using DesktopSpaceInventory = QList<QVariantMap>;

// The two window-server questions the active desktop reader asks. Either may block.
class DesktopSpaceAPI
{
public:
    virtual ~DesktopSpaceAPI() = default;

    // None when the service or its data is missing, or the answer is not a list of dictionaries.
    virtual std::optional<DesktopSpaceInventory> copyManagedDisplaySpaces() = 0;
    virtual std::optional<QString> copyActiveMenuBarDisplayIdentifier() = 0;
};

// In memory: the scripted inventories are answered in order and the last one repeats; with none scripted there is
// no inventory. Safe from any thread.
class StubbedDesktopSpaceAPI final : public DesktopSpaceAPI
{
public:
    StubbedDesktopSpaceAPI(QList<DesktopSpaceInventory> readings, QString activeDisplayIdentifier);

    std::optional<DesktopSpaceInventory> copyManagedDisplaySpaces() override;
    std::optional<QString> copyActiveMenuBarDisplayIdentifier() override;

private:
    QMutex m_lock;
    QList<DesktopSpaceInventory> m_readings;
    QString m_activeDisplayIdentifier;
};

} // namespace QuilletKit
