// The state file's loading path as it was before it was made faster, kept for the benchmark to compare against.
// Only the namespaces differ from the code of that time.
#include "PreviousStateLoader/PersistedAppDesktopModel.h"

#include "PreviousStateLoader/JsonScanner.h"
#include "QuilletKit/Platform/JsonWriter.h"

#include <cmath>
#include <limits>

namespace QuilletKit::PreviousLoader {

namespace {

// Each reader takes the value of one key: null counts as absent, any other wrong type fails the scanner.

std::optional<QString> stringOrNull(JsonScanner &in)
{
    // The scanner's own null check consumes a JSON null, so the next key can be read at once; only
    // a non-null value reaches in.string().
    if (in.null()) {
        return std::nullopt;
    }
    return in.string();
}

std::optional<double> numberOrNull(JsonScanner &in)
{
    if (in.null()) {
        return std::nullopt;
    }
    return in.number();
}

std::optional<int> integerOrNull(JsonScanner &in)
{
    // Built on numberOrNull so that a null stays absent, while any non-number still fails the
    // scanner.
    const std::optional<double> number = numberOrNull(in);
    if (!number) {
        return std::nullopt;
    }
    // Rejects fractions and values outside int before the cast, because converting such a double
    // to int is undefined. For example, 3.0 becomes 3, while 2.5 and 3e9 (above 2147483647) fail.
    if (std::trunc(*number) != *number || *number < std::numeric_limits<int>::min() ||
        *number > std::numeric_limits<int>::max()) {
        // A failed scanner is what arrayOrNull checks after each element, so one bad integer drops
        // the whole array it sits in.
        in.fail();
        return std::nullopt;
    }
    return int(*number);
}

std::optional<DesktopDisplayPosition> displayPositionOrNull(JsonScanner &in)
{
    // A null position is absent rather than an error. A value that is not an object also yields no
    // position.
    if (in.null() || !in.beginObject()) {
        return std::nullopt;
    }
    std::optional<QString> identifier;
    std::optional<int> index;
    // Keys other than the two wanted are skipped, so extra fields in a position do not stop
    // reading.
    while (const std::optional<QByteArray> key = in.nextKey()) {
        if (*key == "displayIdentifier") {
            identifier = stringOrNull(in);
        } else if (*key == "index") {
            index = integerOrNull(in);
        } else {
            in.skipValue();
        }
    }
    // Both fields are required. An object missing either, or giving null for either, fails the
    // scanner instead of yielding half a position.
    if (!identifier || !index) {
        in.fail();
        return std::nullopt;
    }
    return DesktopDisplayPosition{*identifier, *index};
}

AXOverlayRow row(JsonScanner &in)
{
    // Returned unfilled on every failure path. arrayOrNull then discards it, because it drops the
    // whole array once the scanner has failed.
    AXOverlayRow row;
    if (!in.beginObject()) {
        return row;
    }
    std::optional<QString> hash;
    std::optional<double> lastSeen;
    while (const std::optional<QByteArray> key = in.nextKey()) {
        if (*key == "axHashText") {
            hash = stringOrNull(in);
        } else if (*key == "axHashLastSeenAt") {
            lastSeen = numberOrNull(in);
        } else if (*key == "customName") {
            row.customName = stringOrNull(in);
        } else if (*key == "paletteSlotID") {
            row.paletteSlotID = stringOrNull(in);
        } else if (*key == "lastKnownVisibleOrder") {
            row.lastKnownVisibleOrder = integerOrNull(in);
        } else if (*key == "displayPosition") {
            row.displayPosition = displayPositionOrNull(in);
        } else {
            in.skipValue();
        }
    }
    // Only the hash and the last-seen time are required here. An empty hash text still passes and
    // is dropped later by loadedState, with a report.
    if (!hash || !lastSeen) {
        in.fail();
        return row;
    }
    row.axHashText = *hash;
    row.axHashLastSeenAt = *lastSeen;
    return row;
}

PaletteRow paletteRow(JsonScanner &in)
{
    // Palette rows never fail the scanner for a missing field. Missing channels stay absent, and
    // sanitizedLegacyPalette drops such rows.
    PaletteRow row;
    if (!in.beginObject()) {
        return row;
    }
    while (const std::optional<QByteArray> key = in.nextKey()) {
        if (*key == "id") {
            row.id = stringOrNull(in);
        } else if (*key == "red") {
            row.red = numberOrNull(in);
        } else if (*key == "green") {
            row.green = numberOrNull(in);
        } else if (*key == "blue") {
            row.blue = numberOrNull(in);
        } else if (*key == "alpha") {
            row.alpha = numberOrNull(in);
        } else {
            in.skipValue();
        }
    }
    return row;
}

// An array of objects, each read by `element`; nothing for null.
template<typename T, typename Read>
std::optional<QList<T>> arrayOrNull(JsonScanner &in, Read element)
{
    // A null array is absent. For "axOverlayRecords" that makes decode fail, because the records
    // are required, while for "palette" it only means no legacy colours.
    if (in.null() || !in.beginArray()) {
        return std::nullopt;
    }
    QList<T> elements;
    // Each element is read in file order, and a failure in any one of them discards everything
    // read so far.
    while (in.nextElement()) {
        elements.append(element(in));
        if (in.failed()) {
            return std::nullopt;
        }
    }
    return elements;
}

} // namespace

PersistedAppDesktopModel PersistedAppDesktopModel::fromRecords(const QList<AXOverlayRecordSnapshot> &records)
{
    // Starts from empty() so that every field other than the records takes its value from there.
    PersistedAppDesktopModel model = empty();
    model.axOverlayRecords.reserve(records.size());
    for (const AXOverlayRecordSnapshot &record : records) {
        // The brace list follows AXOverlayRow's member order: hash, last-seen time, name, slot,
        // visible order, position. The name is stored as its raw text.
        model.axOverlayRecords.append({
            record.axHashText,
            record.lastSeenAt,
            record.customName ? std::optional<QString>(record.customName->rawValue()) : std::nullopt,
            record.paletteSlotID,
            record.lastKnownVisibleOrder,
            record.displayPosition,
        });
    }
    return model;
}

std::optional<PersistedAppDesktopModel> PersistedAppDesktopModel::decode(QByteArrayView json)
{
    JsonScanner in(json);
    std::optional<int> version;
    std::optional<QList<AXOverlayRow>> rows;
    std::optional<QList<PaletteRow>> palette;
    if (!in.beginObject()) {
        return std::nullopt;
    }
    // A key given twice, here or at any depth, fails the scanner: a file that says two things is not guessed at.
    while (const std::optional<QByteArray> key = in.nextKey()) {
        // Unknown top-level keys are skipped, so a file with fields this reader does not know
        // still decodes.
        if (*key == "version") {
            version = integerOrNull(in);
        } else if (*key == "axOverlayRecords") {
            rows = arrayOrNull<AXOverlayRow>(in, row);
        } else if (*key == "palette") {
            palette = arrayOrNull<PaletteRow>(in, paletteRow);
        } else {
            in.skipValue();
        }
    }
    // Version and records must both be present and non-null, and the scanner must accept the end
    // of input. For example, {"version":13} alone gives nothing.
    if (!in.finish() || !version || !rows) {
        return std::nullopt;
    }
    // The palette is handed on as it came, absent when the file had none or gave null.
    return PersistedAppDesktopModel{*version, std::move(*rows), std::move(palette)};
}

QByteArray PersistedAppDesktopModel::encode() const
{
    // Older palette rows are only ever read.
    JsonWriter out(64 + axOverlayRecords.size() * 256);
    // The JSON is written by hand: the version first, then the records in list order.
    out.raw("{\"version\":").integer(version).raw(",\"axOverlayRecords\":[");
    bool first = true;
    for (const AXOverlayRow &row : axOverlayRecords) {
        // The first flag keeps a comma off the first record only.
        out.raw(first ? "{\"axHashText\":" : ",{\"axHashText\":").string(row.axHashText);
        first = false;
        out.raw(",\"axHashLastSeenAt\":").number(row.axHashLastSeenAt);
        // Absent optional fields are left out entirely rather than written as null. decode reads
        // both forms the same way.
        if (row.customName) {
            out.raw(",\"customName\":").string(*row.customName);
        }
        if (row.paletteSlotID) {
            out.raw(",\"paletteSlotID\":").string(*row.paletteSlotID);
        }
        if (row.lastKnownVisibleOrder) {
            out.raw(",\"lastKnownVisibleOrder\":").integer(*row.lastKnownVisibleOrder);
        }
        if (row.displayPosition) {
            out.raw(",\"displayPosition\":{\"displayIdentifier\":")
                .string(row.displayPosition->displayIdentifier)
                .raw(",\"index\":")
                .integer(row.displayPosition->index)
                .raw("}");
        }
        out.raw("}");
    }
    out.raw("]}");
    return out.bytes();
}

} // namespace QuilletKit::PreviousLoader
