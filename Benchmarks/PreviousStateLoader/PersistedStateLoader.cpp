// The state file's loading path as it was before it was made faster, kept for the benchmark to compare against.
// Only the namespaces differ from the code of that time.
#include "PreviousStateLoader/PersistedStateLoader.h"

#include "PreviousStateLoader/DesktopRecordRetention.h"
#include "QuilletKit/DesktopState/DesktopStateFileManager.h"

namespace QuilletKit::PreviousLoader {

bool SanitizedPersistedState::needsBackupBeforeReplacing() const
{
    switch (outcome) {
    case Outcome::missing:
        return false;
    case Outcome::loaded:
        // A loaded file needs a backup only when it is newer than this system writes. A missing
        // version counts as 0, so it never qualifies. For example, currentVersion + 1 gives true,
        // and currentVersion gives false.
        return version.value_or(0) > PersistedAppDesktopModel::currentVersion;
    case Outcome::unreadable:
    case Outcome::undecodable:
    case Outcome::rejected:
        return true;
    }
    // Reached only for a value outside the listed enumerators, which is treated like a failure and
    // kept.
    return true;
}

namespace PersistedStateLoader {

namespace {

double squaredDistance(const DesktopPaletteColor &a, const DesktopPaletteColor &b)
{
    // Squared distance over all four channels. No square root is taken, because the result is only
    // compared.
    const auto square = [](double value) { return value * value; };
    return square(a.red - b.red) + square(a.green - b.green) + square(a.blue - b.blue) + square(a.alpha - b.alpha);
}

// Everything but the outcome keeps its default: no records, the default palette and no version.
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
    // A missing file is not reported, since there is nothing lost to keep.
    if (!fileManager.fileExists(path)) {
        return failed(SanitizedPersistedState::Outcome::missing);
    }
    // Reading is capped at maximumFileSize. Both a failed read and an oversized file come back
    // empty and are treated as unreadable.
    const std::optional<QByteArray> contents = fileManager.contents(path, maximumFileSize);
    if (!contents) {
        boundary.report(QStringLiteral("Failed to read persisted desktop model file"));
        return failed(SanitizedPersistedState::Outcome::unreadable);
    }
    return loadedState(*contents, boundary);
}

SanitizedPersistedState loadedState(const QByteArray &contents, const Degradation::Boundary &boundary)
{
    const std::optional<PersistedAppDesktopModel> model = PersistedAppDesktopModel::decode(contents);
    if (!model) {
        boundary.report(QStringLiteral("Failed to decode persisted desktop model"));
        return failed(SanitizedPersistedState::Outcome::undecodable);
    }

    // Built before the records, because migratedSlot needs it for every row.
    const DesktopPalette legacyPalette = sanitizedLegacyPalette(model->palette, boundary);
    QList<AXOverlayRecordSnapshot> records;
    records.reserve(model->axOverlayRecords.size());
    for (const AXOverlayRow &row : model->axOverlayRecords) {
        // A row without a hash is dropped on its own, with a report, and the rest of the file
        // still loads.
        if (row.axHashText.isEmpty()) {
            boundary.report(QStringLiteral("Dropped AX overlay record without AX hash"));
            continue;
        }
        // Every record's slot goes through migratedSlot, so each one names a slot of the fixed
        // palette.
        records.append({
            row.axHashText,
            row.customName ? DesktopName::create(*row.customName) : std::nullopt,
            migratedSlot(row.paletteSlotID, legacyPalette, boundary).id,
            row.axHashLastSeenAt,
            row.lastKnownVisibleOrder,
            row.displayPosition,
        });
    }

    SanitizedPersistedState state;
    bool rejected = false;
    // The version is stored whether or not the list was rejected, so needsBackupBeforeReplacing
    // can still judge a loaded file.
    state.records = DesktopRecordRetention::loadedAssignments(records, model->version, boundary, &rejected);
    state.outcome = rejected ? SanitizedPersistedState::Outcome::rejected : SanitizedPersistedState::Outcome::loaded;
    state.version = model->version;
    return state;
}

DesktopPalette sanitizedLegacyPalette(const std::optional<QList<PaletteRow>> &rows,
                                      const Degradation::Boundary &boundary)
{
    DesktopPalette palette;
    // An absent palette behaves like an empty one.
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
    // When no row is complete, the default palette is used, so legacy lookups find only the fixed
    // identifiers.
    if (palette.slots.isEmpty()) {
        return DesktopPalette::defaultPalette();
    }
    return palette;
}

DesktopPaletteSlot migratedSlot(const std::optional<QString> &slotID, const DesktopPalette &legacyPalette,
                                const Degradation::Boundary &boundary)
{
    const DesktopPalette &fixed = DesktopPalette::defaultPalette();
    // An absent slot identifier falls back to the first fixed slot without a report.
    if (!slotID) {
        return fixed.firstSlot();
    }
    // A fixed identifier wins even where an older row gave it another colour.
    if (fixed.contains(*slotID)) {
        return fixed.slot(*slotID);
    }
    if (legacyPalette.contains(*slotID)) {
        const DesktopPaletteColor &color = legacyPalette.slot(*slotID).color;
        // Seeded with the first slot. The loop meets that slot again at an equal distance and so
        // keeps it.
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
    // Only an identifier unknown to both palettes is reported. An absent one, handled above, is
    // not.
    boundary.report(QStringLiteral("Unknown saved color slot; selected first fixed color"));
    return fixed.firstSlot();
}

} // namespace PersistedStateLoader
} // namespace QuilletKit::PreviousLoader
