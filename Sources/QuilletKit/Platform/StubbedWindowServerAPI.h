#pragma once

#include "QuilletKit/Platform/WindowServerAPI.h"

#include <QHash>
#include <QList>

namespace QuilletKit {

// In memory: remembers what each window asked for and which windows were made key, in order.
class StubbedWindowServerAPI final : public WindowServerAPI
{
public:
    struct Record
    {
        int level = normalWindowLevel;
        quint64 collectionBehavior = 0;

        friend bool operator==(const Record &, const Record &) = default;
    };

    void setLevel(QWidget *window, int level) override { m_records[window].level = level; }
    void setCollectionBehavior(QWidget *window, quint64 behavior) override
    {
        m_records[window].collectionBehavior = behavior;
    }
    void makeKeyAndOrderFront(QWidget *window) override { keyWindows.append(window); }

    // A window never registered reads as an ordinary one.
    Record record(const QWidget *window) const { return m_records.value(window); }

    QList<const QWidget *> keyWindows;

private:
    QHash<const QWidget *, Record> m_records;
};

} // namespace QuilletKit
