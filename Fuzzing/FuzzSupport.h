#pragma once

#include "QuilletKit/DesktopState/DesktopRecordRetention.h"
#include "QuilletKit/DesktopState/PersistedAppDesktopModel.h"
#include "QuilletKit/DesktopState/PersistedStateLoader.h"
#include "QuilletKit/Palette/DesktopPalette.h"

#include <QLoggingCategory>
#include <QSet>

#include <cstdio>
#include <cstdlib>

// What every record list the store holds must satisfy, and what the fuzz targets check after each step.

// The store's boundary, with its log lines silenced: rejected inputs are the normal case here.
inline const QuilletKit::Degradation::Boundary &quietBoundary()
{
    static const QuilletKit::Degradation::Boundary boundary = [] {
        QLoggingCategory::setFilterRules(QStringLiteral("QuilletKit.*=false"));
        return QuilletKit::Degradation::boundary(QStringLiteral("AppDesktopStateStore"));
    }();
    return boundary;
}

inline void check(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

inline void checkInvariants(const QList<QuilletKit::AXOverlayRecordSnapshot> &records)
{
    using namespace QuilletKit;
    check(records.size() <= DesktopRecordRetention::maximumRecordCount, "at most 4096 records");
    QSet<QString> hashes;
    qsizetype unplaced = 0;
    qsizetype ordered = 0;
    for (const AXOverlayRecordSnapshot &record : records) {
        check(!record.axHashText.isEmpty(), "no empty hash");
        check(!hashes.contains(record.axHashText), "unique hashes");
        hashes.insert(record.axHashText);
        check(DesktopPalette::defaultPalette().contains(record.paletteSlotID), "a fixed palette slot");
        check(!record.customName || DesktopName::create(record.customName->rawValue()) == record.customName,
              "valid names");
        if (record.lastKnownVisibleOrder) {
            check(*record.lastKnownVisibleOrder == ordered, "ordered records first, by order from 0");
            ++ordered;
        } else if (!record.displayPosition) {
            ++unplaced;
        }
    }
    check(unplaced <= DesktopRecordRetention::maximumUnplacedRecordCount, "at most 256 unplaced records");
}

// The store rewrites what it holds; the file it writes must load back as exactly these records.
inline void checkRoundTrip(const QList<QuilletKit::AXOverlayRecordSnapshot> &records,
                           const QuilletKit::Degradation::Boundary &boundary)
{
    using namespace QuilletKit;
    const QByteArray written = PersistedAppDesktopModel::fromRecords(records).encode();
    const SanitizedPersistedState reloaded = PersistedStateLoader::loadedState(written, boundary);
    check(reloaded.outcome == SanitizedPersistedState::Outcome::loaded, "a written file loads");
    check(reloaded.records == records, "a written file loads back unchanged");
}
