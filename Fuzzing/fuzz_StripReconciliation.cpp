// Drives strip reconciliation with arbitrary stored records and a few arbitrary observations in a row. Whatever
// the observations, the records the store would keep must hold its invariants and survive a write and a reload.

#include "FuzzSupport.h"
#include "QuilletKit/DesktopState/StripReconciliation.h"

#include <fuzzer/FuzzedDataProvider.h>

using namespace QuilletKit;

namespace {

// Small alphabets, so that hashes, displays and positions meet often.
QString hashText(FuzzedDataProvider &in)
{
    return QStringLiteral("H%1").arg(in.ConsumeIntegralInRange(0, 48));
}

std::optional<DesktopDisplayPosition> position(FuzzedDataProvider &in)
{
    if (!in.ConsumeBool()) {
        return std::nullopt;
    }
    const int display = in.ConsumeIntegralInRange(0, 4);
    return DesktopDisplayPosition{display == 4 ? QString() : QStringLiteral("D%1").arg(display),
                                  in.ConsumeIntegralInRange(-1, 12)};
}

QList<AXOverlayRecordSnapshot> storedRecords(FuzzedDataProvider &in, const Degradation::Boundary &boundary)
{
    static const QStringList names{QString(), QStringLiteral("Mail"), QStringLiteral("  Work "),
                                   QStringLiteral("\U0001F468\u200D\U0001F469")};
    static const QStringList slots{QStringLiteral("slot-black"), QStringLiteral("slot-teal"),
                                   QStringLiteral("slot-gold")};
    QList<AXOverlayRecordSnapshot> records;
    const int count = in.ConsumeIntegralInRange(0, 60);
    for (int i = 0; i < count; ++i) {
        AXOverlayRecordSnapshot record;
        record.axHashText = hashText(in);
        record.customName = DesktopName::create(names.at(in.ConsumeIntegralInRange(0, int(names.size()) - 1)));
        record.paletteSlotID = slots.at(in.ConsumeIntegralInRange(0, int(slots.size()) - 1));
        record.lastSeenAt = in.ConsumeIntegralInRange(0, 100);
        if (in.ConsumeBool()) {
            record.lastKnownVisibleOrder = in.ConsumeIntegralInRange(-1, 20);
        }
        record.displayPosition = position(in);
        records.append(record);
    }
    // The store only ever holds what loading or an earlier reconciliation produced; the records that no version
    // would accept do not reach it. Colour identifiers are migrated on loading as well.
    for (AXOverlayRecordSnapshot &record : records) {
        record.paletteSlotID = DesktopPalette::defaultPalette().slot(record.paletteSlotID).id;
    }
    return DesktopRecordRetention::loadedAssignments(records, in.ConsumeBool() ? 14 : 12, boundary);
}

ObservedDesktopStripState observation(FuzzedDataProvider &in)
{
    const int count = in.ConsumeIntegralInRange(0, 24);
    if (in.ConsumeBool()) {
        // As the refresh pipeline builds it.
        QList<std::optional<QString>> hashes;
        QHash<QString, QString> displays;
        for (int i = 0; i < count; ++i) {
            const QString hash = hashText(in);
            hashes.append(in.ConsumeIntegralInRange(0, 15) == 0 ? std::nullopt : std::optional<QString>(hash));
            if (in.ConsumeBool()) {
                displays.insert(hash, QStringLiteral("D%1").arg(in.ConsumeIntegralInRange(0, 3)));
            }
        }
        return ObservedDesktopStripState::observingAXHashes(hashes, {}, displays, {});
    }
    ObservedDesktopStripState strip;
    for (int i = 0; i < count; ++i) {
        strip.slots.append(
            {i, in.ConsumeIntegralInRange(0, 15) == 0 ? std::nullopt : std::optional(hashText(in)), position(in)});
    }
    return strip;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const Degradation::Boundary &boundary = quietBoundary();

    FuzzedDataProvider in(data, size);
    QList<AXOverlayRecordSnapshot> records = storedRecords(in, boundary);
    checkInvariants(records);
    double now = 1000;
    for (int step = 0; step < 4 && in.remaining_bytes() > 0; ++step) {
        const ObservedDesktopStripState strip = observation(in);
        if (!StripReconciliation::isAcceptable(strip)) {
            continue;
        }
        const StripReconciliation::Result result =
            StripReconciliation::reconciled(records, strip, DesktopPalette::defaultPalette(), now);
        checkInvariants(result.records);
        checkRoundTrip(result.records, boundary);
        for (qsizetype i = 0; i < strip.slots.size(); ++i) {
            check(result.records.at(i).axHashText == *strip.slots.at(i).axHashText, "slots first, in strip order");
        }
        records = result.records;
        now += 1;
    }
    return 0;
}
