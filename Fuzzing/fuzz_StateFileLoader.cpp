// Feeds arbitrary bytes to the state-file loader. Besides the sanitizers' checks, every input must load into a
// record list that keeps the store's invariants, and writing that list and loading it again must give it back
// unchanged: the store rewrites the file it loaded, and must never turn a file it accepted into one it refuses.

#include "QuilletKit/DesktopState/DesktopRecordRetention.h"
#include "QuilletKit/DesktopState/PersistedAppDesktopModel.h"
#include "QuilletKit/DesktopState/PersistedStateLoader.h"

#include <QLoggingCategory>
#include <QSet>

#include <cstdio>
#include <cstdlib>

using namespace QuilletKit;

namespace {

void check(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

void checkInvariants(const QList<AXOverlayRecordSnapshot> &records)
{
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool quiet = [] {
        QLoggingCategory::setFilterRules(QStringLiteral("QuilletKit.*=false"));
        return true;
    }();
    Q_UNUSED(quiet);
    static const Degradation::Boundary boundary = Degradation::boundary(QStringLiteral("AppDesktopStateStore"));

    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const SanitizedPersistedState loaded = PersistedStateLoader::loadedState(bytes, boundary);
    checkInvariants(loaded.records);

    const QByteArray written = PersistedAppDesktopModel::fromRecords(loaded.records).encode();
    const SanitizedPersistedState reloaded = PersistedStateLoader::loadedState(written, boundary);
    check(reloaded.outcome == SanitizedPersistedState::Outcome::loaded, "a written file loads");
    check(reloaded.records == loaded.records, "a written file loads back unchanged");
    return 0;
}
