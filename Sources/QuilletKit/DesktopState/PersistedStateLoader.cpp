#include "QuilletKit/DesktopState/PersistedStateLoader.h"

#include "QuilletKit/DesktopState/DesktopRecordRetention.h"
#include "QuilletKit/DesktopState/DesktopStateFileManager.h"

#include <cstring>
#include <vector>

namespace QuilletKit {

bool SanitizedPersistedState::needsBackupBeforeReplacing() const
{
    switch (outcome) {
    case Outcome::missing:
        return false;
    case Outcome::loaded:
        return version.value_or(0) > PersistedAppDesktopModel::currentVersion;
    case Outcome::unreadable:
    case Outcome::undecodable:
    case Outcome::rejected:
        return true;
    }
    return true;
}

namespace PersistedStateLoader {

namespace {

double squaredDistance(const DesktopPaletteColor &a, const DesktopPaletteColor &b)
{
    const auto square = [](double value) { return value * value; };
    return square(a.red - b.red) + square(a.green - b.green) + square(a.blue - b.blue) + square(a.alpha - b.alpha);
}

// How many rows the text holds, counting up to `limit`: each names its hash once, and a name that holds the key's
// text has its quotes escaped. A row whose key is written with escapes is missed, which costs no more than growing
// the list once. The key is found by its capital letter, which is rare in a file.
qsizetype rowCount(const QByteArray &text, qsizetype limit)
{
    static constexpr char key[] = "\"axHashText\"";
    constexpr qsizetype keyLength = sizeof key - 1;
    constexpr qsizetype capital = 3;
    qsizetype count = 0;
    const char *begin = text.constData();
    const char *end = begin + text.size();
    for (const char *p = begin + capital; p < end && count < limit; ++p) {
        p = static_cast<const char *>(std::memchr(p, 'H', size_t(end - p)));
        if (!p) {
            break;
        }
        if (end - (p - capital) >= keyLength && std::memcmp(p - capital, key, size_t(keyLength)) == 0) {
            ++count;
        }
    }
    return count;
}

SanitizedPersistedState failed(SanitizedPersistedState::Outcome outcome)
{
    SanitizedPersistedState state;
    state.outcome = outcome;
    return state;
}

} // namespace

SanitizedPersistedState loadPersistedState(const QString &path, const DesktopStateFileManager &fileManager,
                                           const Degradation::Boundary &boundary)
{
    if (!fileManager.fileExists(path)) {
        return failed(SanitizedPersistedState::Outcome::missing);
    }
    const std::optional<QByteArray> contents = fileManager.contents(path, maximumFileSize);
    if (!contents) {
        boundary.report(QStringLiteral("Failed to read persisted desktop model file"));
        return failed(SanitizedPersistedState::Outcome::unreadable);
    }
    return loadedState(*contents, boundary);
}

SanitizedPersistedState loadedState(const QByteArray &contents, const Degradation::Boundary &boundary)
{
    // Rows become records as they are read. What depends on the older palette, which may come after the rows, or
    // leaves a log line waits until the whole file has decoded: a fixed slot identifier, as almost every row
    // holds, needs neither.
    struct Pending
    {
        // Where the row's record is, or would have been.
        qsizetype record = 0;
        // Nothing for a row dropped for want of a hash.
        std::optional<QString> slotID;
    };
    const DesktopPalette &fixed = DesktopPalette::defaultPalette();
    QList<AXOverlayRecordSnapshot> records;
    // Capped, as a larger file loses its surplus records to retention anyway.
    records.reserve(rowCount(contents, 2 * DesktopRecordRetention::maximumRecordCount));
    std::vector<Pending> pending;
    QString lastFixedSlotID;
    const std::optional<PersistedAppDesktopModel::Header> header =
        PersistedAppDesktopModel::decodeRows(contents, [&](AXOverlayRow &row) {
            if (row.axHashText.isEmpty()) {
                pending.push_back({records.size(), std::nullopt});
                return;
            }
            QString slot = fixed.firstSlot().id;
            if (row.paletteSlotID) {
                // Rows mostly repeat the slot of the row before, whose text the scanner then shares.
                const QString &id = *row.paletteSlotID;
                const bool sameAsBefore = !id.isEmpty() && id.constData() == lastFixedSlotID.constData() &&
                                          id.size() == lastFixedSlotID.size();
                if (sameAsBefore || fixed.contains(id)) {
                    slot = id;
                    lastFixedSlotID = id;
                } else {
                    pending.push_back({records.size(), std::move(row.paletteSlotID)});
                }
            }
            records.append({
                std::move(row.axHashText),
                row.customName ? DesktopName::create(*row.customName) : std::nullopt,
                std::move(slot),
                row.axHashLastSeenAt,
                row.lastKnownVisibleOrder,
                std::move(row.displayPosition),
            });
        });
    if (!header) {
        boundary.report(QStringLiteral("Failed to decode persisted desktop model"));
        return failed(SanitizedPersistedState::Outcome::undecodable);
    }

    const DesktopPalette legacyPalette = sanitizedLegacyPalette(header->palette, boundary);
    for (const Pending &row : pending) {
        if (!row.slotID) {
            boundary.report(QStringLiteral("Dropped AX overlay record without AX hash"));
        } else {
            records[row.record].paletteSlotID = migratedSlot(row.slotID, legacyPalette, boundary).id;
        }
    }

    SanitizedPersistedState state;
    bool rejected = false;
    state.records = DesktopRecordRetention::loadedAssignments(std::move(records), header->version, boundary, &rejected);
    state.outcome = rejected ? SanitizedPersistedState::Outcome::rejected : SanitizedPersistedState::Outcome::loaded;
    state.version = header->version;
    return state;
}

DesktopPalette sanitizedLegacyPalette(const std::optional<QList<PaletteRow>> &rows,
                                      const Degradation::Boundary &boundary)
{
    DesktopPalette palette;
    for (const PaletteRow &row : rows.value_or(QList<PaletteRow>())) {
        // The first missing field drops the row; later ones are not looked at.
        const std::pair<bool, const char *> checks[] = {
            {row.id.has_value(), "Dropped palette row without slot ID"},
            {row.red.has_value(), "Dropped palette row without red channel"},
            {row.green.has_value(), "Dropped palette row without green channel"},
            {row.blue.has_value(), "Dropped palette row without blue channel"},
            {row.alpha.has_value(), "Dropped palette row without alpha channel"},
        };
        const auto missing =
            std::find_if(std::begin(checks), std::end(checks), [](const auto &check) { return !check.first; });
        if (missing != std::end(checks)) {
            boundary.report(QString::fromLatin1(missing->second));
            continue;
        }
        palette.slots.append({*row.id, {*row.red, *row.green, *row.blue, *row.alpha}});
    }
    if (palette.slots.isEmpty()) {
        return DesktopPalette::defaultPalette();
    }
    return palette;
}

DesktopPaletteSlot migratedSlot(const std::optional<QString> &slotID, const DesktopPalette &legacyPalette,
                                const Degradation::Boundary &boundary)
{
    const DesktopPalette &fixed = DesktopPalette::defaultPalette();
    if (!slotID) {
        return fixed.firstSlot();
    }
    // A fixed identifier wins even where an older row gave it another colour.
    if (fixed.contains(*slotID)) {
        return fixed.slot(*slotID);
    }
    if (legacyPalette.contains(*slotID)) {
        const DesktopPaletteColor &color = legacyPalette.slot(*slotID).color;
        const DesktopPaletteSlot *nearest = &fixed.firstSlot();
        double nearestDistance = squaredDistance(color, nearest->color);
        for (const DesktopPaletteSlot &candidate : fixed.slots) {
            const double distance = squaredDistance(color, candidate.color);
            // Strictly nearer only: on a tie the earlier slot stays.
            if (distance < nearestDistance) {
                nearest = &candidate;
                nearestDistance = distance;
            }
        }
        return *nearest;
    }
    boundary.report(QStringLiteral("Unknown saved color slot; selected first fixed color"));
    return fixed.firstSlot();
}

} // namespace PersistedStateLoader
} // namespace QuilletKit
