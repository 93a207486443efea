// The state file's loading path as it was before it was made faster, kept for the benchmark to compare against.
// Only the namespaces differ from the code of that time.
#pragma once

#include "QuilletKit/DesktopState/AXOverlayRecordSnapshot.h"
#include "PreviousStateLoader/PersistedAppDesktopModel.h"
#include "QuilletKit/Palette/DesktopPalette.h"
#include "QuilletKit/Platform/Degradation.h"

#include <QList>
#include <QString>

namespace QuilletKit {
class DesktopStateFileManager;
}

namespace QuilletKit::PreviousLoader {

// What loading the state file found, and the records it yields. The palette is always the fixed default palette,
// whatever the file holds.
struct SanitizedPersistedState
{
    enum class Outcome {
        // No file: nothing to load, nothing to keep.
        missing,
        loaded,
        unreadable,
        undecodable,
        // Decoded, but refused as a whole by the ordering or validation rules.
        rejected,
    };

    QList<AXOverlayRecordSnapshot> records;
    DesktopPalette palette = DesktopPalette::defaultPalette();
    Outcome outcome = Outcome::missing;
    // The file's schema version when it decoded.
    std::optional<int> version;

    // Whether the file holds something that the next write would destroy: anything the store could not use, and
    // a file of a newer version than this system writes.
    bool needsBackupBeforeReplacing() const;
};

// Reading "quillet.json" of every version: decoding, turning rows into records, dropping bad rows, carrying colour
// slots of the older palette format over to the fixed palette, and the version-dependent ordering, validation and
// retention of the records. Loading never writes, repairs, renames or deletes the file.
namespace PersistedStateLoader {

// Far above the largest file this system writes (4096 records of a few hundred bytes each): a larger file is
// refused as unreadable rather than read into memory.
inline constexpr qint64 maximumFileSize = 32 * 1024 * 1024;

SanitizedPersistedState loadPersistedState(const QString &path, const DesktopStateFileManager &fileManager,
                                           const Degradation::Boundary &boundary);
// The same over the file's bytes.
SanitizedPersistedState loadedState(const QByteArray &contents, const Degradation::Boundary &boundary);

// The complete colour definitions of the older format, in file order; the default palette when none is.
DesktopPalette sanitizedLegacyPalette(const std::optional<QList<PaletteRow>> &rows,
                                      const Degradation::Boundary &boundary);
// The fixed slot a stored slot identifier stands for.
DesktopPaletteSlot migratedSlot(const std::optional<QString> &slotID, const DesktopPalette &legacyPalette,
                                const Degradation::Boundary &boundary);

} // namespace PersistedStateLoader
} // namespace QuilletKit::PreviousLoader
