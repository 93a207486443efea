#pragma once

#include "QuilletKit/DesktopIdentity/DesktopDisplayPosition.h"
#include "QuilletKit/DesktopState/AXOverlayRecordSnapshot.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace QuilletKit {

// One stored desktop record as the state file holds it.
struct AXOverlayRow
{
    QString axHashText;
    double axHashLastSeenAt = 0.0;
    std::optional<QString> customName;
    std::optional<QString> paletteSlotID;
    std::optional<int> lastKnownVisibleOrder;
    std::optional<DesktopDisplayPosition> displayPosition;

    friend bool operator==(const AXOverlayRow &, const AXOverlayRow &) = default;
};

// A colour definition of the older palette format: read only to carry old slot identifiers over, never written.
// Every key is optional; an incomplete row is dropped after decoding.
struct PaletteRow
{
    std::optional<QString> id;
    std::optional<double> red;
    std::optional<double> green;
    std::optional<double> blue;
    std::optional<double> alpha;

    friend bool operator==(const PaletteRow &, const PaletteRow &) = default;
};

// The state file "quillet.json": one JSON object in UTF-8.
//
// Reading is strict: a missing or null required key, or a value of the wrong JSON type at any depth, makes the
// whole file undecodable. Unknown keys are ignored and an optional key holding null counts as absent. Writing
// always produces the current version, never "palette", never null, and "paletteSlotID" in every row.
struct PersistedAppDesktopModel
{
    static constexpr int currentVersion = 14;

    int version = currentVersion;
    QList<AXOverlayRow> axOverlayRecords;
    std::optional<QList<PaletteRow>> palette;

    static PersistedAppDesktopModel empty() { return {}; }
    // The current version with one row per record, in the given order.
    static PersistedAppDesktopModel fromRecords(const QList<AXOverlayRecordSnapshot> &records);

    static std::optional<PersistedAppDesktopModel> decode(QByteArrayView json);

    // What a file holds besides its rows.
    struct Header
    {
        int version = currentVersion;
        std::optional<QList<PaletteRow>> palette;
    };
    // Decodes as `decode` does, but hands each row to `take` as soon as it is read (to move its texts out of)
    // rather than keeping a list of them. Nothing when the file is undecodable: the caller then drops the rows
    // it was handed.
    static std::optional<Header> decodeRows(QByteArrayView json, const std::function<void(AXOverlayRow &)> &take);
    // Compact JSON.
    QByteArray encode() const;

    friend bool operator==(const PersistedAppDesktopModel &, const PersistedAppDesktopModel &) = default;
};

} // namespace QuilletKit
