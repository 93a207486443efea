#pragma once

#include "QuilletKit/DesktopIdentity/DesktopDisplayPosition.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace QuilletKit {

// One desktop of an observed strip.
struct ObservedDesktopStripSlot
{
    int visibleOrder = 0;
    // Absent when the strip gave no identity key text for this slot.
    std::optional<QString> axHashText;
    // Absent when the slot's display is not known.
    std::optional<DesktopDisplayPosition> displayPosition;

    friend bool operator==(const ObservedDesktopStripSlot &, const ObservedDesktopStripSlot &) = default;
};

size_t qHash(const ObservedDesktopStripSlot &slot, size_t seed = 0);

// One observation of Mission Control's whole desktop strip, in strip order, as handed to the state store.
struct ObservedDesktopStripState
{
    QList<ObservedDesktopStripSlot> slots;
    QStringList diagnostics;
    // Display identifier to display name.
    QHash<QString, QString> displayNames;

    // Numbers each display's desktops 0, 1, 2 ... in strip order, counting only slots whose display is known;
    // a slot without a hash or without a known display gets no position and shifts nothing.
    static ObservedDesktopStripState observingAXHashes(const QList<std::optional<QString>> &hashes,
                                                       const QStringList &diagnostics,
                                                       const QHash<QString, QString> &displayIdentifiersByHash,
                                                       const QHash<QString, QString> &displayNames);

    friend bool operator==(const ObservedDesktopStripState &, const ObservedDesktopStripState &) = default;
};

size_t qHash(const ObservedDesktopStripState &state, size_t seed = 0);

} // namespace QuilletKit
