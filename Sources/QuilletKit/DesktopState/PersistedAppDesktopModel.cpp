/*
 * Reads and writes the desktop state file's JSON. decode and decodeRows walk the document with a
 * streaming scanner, and encode writes it back piece by piece. Row readers take one object key by
 * key and skip unknown keys. Texts that repeat between rows are shared through one RepeatedTexts
 * carried across the whole records array. A malformed or wrong-typed value marks the scanner
 * failed, which stops array reading and makes decodeRows answer nothing.
 */
#include "QuilletKit/DesktopState/PersistedAppDesktopModel.h"

#include "QuilletKit/Platform/JsonScanner.h"
#include "QuilletKit/Platform/JsonWriter.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace QuilletKit {

namespace {

// Whether `key` is `name`: the length first, without a call, since the keys of a row differ in length.
template<size_t N>
bool isKey(const QByteArray &key, const char (&name)[N])
{
    // N counts the literal's terminating zero, so "index" (N = 6) matches a 5-byte key; memcmp
    // runs only once the sizes agree.
    return key.size() == qsizetype(N - 1) && std::memcmp(key.constData(), name, N - 1) == 0;
}

// Each reader takes the value of one key: null counts as absent, any other wrong type fails the scanner.

std::optional<QString> stringOrNull(JsonScanner &in)
{
    if (in.null()) {
        return std::nullopt;
    }
    return in.string();
}

// For a value that often repeats the row before's (a display, a colour slot): an equal text is shared rather than
// decoded again, and the value read becomes the one to share next.
std::optional<QString> repeatedStringOrNull(JsonScanner &in, QString &previous)
{
    if (in.null()) {
        return std::nullopt;
    }
    std::optional<QString> text = in.string(previous);
    if (text) {
        // Only a read that produced text replaces the shared value, so a null or failed read
        // leaves the earlier row's text in place for the next row.
        previous = *text;
    }
    return text;
}

// The texts the previous row held, for the next one to share.
struct RepeatedTexts
{
    QString paletteSlotID;
    QString displayIdentifier;
};

std::optional<double> numberOrNull(JsonScanner &in)
{
    if (in.null()) {
        return std::nullopt;
    }
    return in.number();
}

std::optional<int> integerOrNull(JsonScanner &in)
{
    const std::optional<double> number = numberOrNull(in);
    if (!number) {
        return std::nullopt;
    }
    // A number with a fraction, or one outside int's range such as 1.5 or 3e10, fails the whole
    // scan rather than being rounded or clamped.
    if (std::trunc(*number) != *number || *number < std::numeric_limits<int>::min() ||
        *number > std::numeric_limits<int>::max()) {
        in.fail();
        return std::nullopt;
    }
    return int(*number);
}

std::optional<DesktopDisplayPosition> displayPositionOrNull(JsonScanner &in, RepeatedTexts &repeated)
{
    if (in.null() || !in.beginObject()) {
        return std::nullopt;
    }
    std::optional<QString> identifier;
    std::optional<int> index;
    while (const std::optional<QByteArray> key = in.nextKey()) {
        if (isKey(*key, "displayIdentifier")) {
            identifier = repeatedStringOrNull(in, repeated.displayIdentifier);
        } else if (isKey(*key, "index")) {
            index = integerOrNull(in);
        } else {
            in.skipValue();
        }
    }
    // Both keys are required: a position object missing either one, or with either one null, fails
    // the scan instead of yielding a partial position.
    if (!identifier || !index) {
        in.fail();
        return std::nullopt;
    }
    return DesktopDisplayPosition{std::move(*identifier), *index};
}

AXOverlayRow row(JsonScanner &in, RepeatedTexts &repeated)
{
    AXOverlayRow row;
    // The empty row answered here is not used as data; callers decide by the scanner's failed
    // state.
    if (!in.beginObject()) {
        return row;
    }
    std::optional<QString> hash;
    std::optional<double> lastSeen;
    while (const std::optional<QByteArray> key = in.nextKey()) {
        if (isKey(*key, "axHashText")) {
            hash = stringOrNull(in);
        } else if (isKey(*key, "axHashLastSeenAt")) {
            lastSeen = numberOrNull(in);
        } else if (isKey(*key, "customName")) {
            row.customName = stringOrNull(in);
        } else if (isKey(*key, "paletteSlotID")) {
            row.paletteSlotID = repeatedStringOrNull(in, repeated.paletteSlotID);
        } else if (isKey(*key, "lastKnownVisibleOrder")) {
            row.lastKnownVisibleOrder = integerOrNull(in);
        } else if (isKey(*key, "displayPosition")) {
            row.displayPosition = displayPositionOrNull(in, repeated);
        } else {
            in.skipValue();
        }
    }
    // Only the hash and the last-seen time are required. A missing or null one fails the scan,
    // while every other field may be absent.
    if (!hash || !lastSeen) {
        in.fail();
        return row;
    }
    row.axHashText = std::move(*hash);
    row.axHashLastSeenAt = *lastSeen;
    return row;
}

PaletteRow paletteRow(JsonScanner &in)
{
    PaletteRow row;
    if (!in.beginObject()) {
        return row;
    }
    while (const std::optional<QByteArray> key = in.nextKey()) {
        if (isKey(*key, "id")) {
            row.id = stringOrNull(in);
        } else if (isKey(*key, "red")) {
            row.red = numberOrNull(in);
        } else if (isKey(*key, "green")) {
            row.green = numberOrNull(in);
        } else if (isKey(*key, "blue")) {
            row.blue = numberOrNull(in);
        } else if (isKey(*key, "alpha")) {
            row.alpha = numberOrNull(in);
        } else {
            in.skipValue();
        }
    }
    // Unlike an overlay row, a palette row with missing fields does not fail the scan; every field
    // stays optional.
    return row;
}

// Reads each element of an array with `element`; false for null and when the scanner fails.
template<typename Read>
bool eachElementOrNull(JsonScanner &in, Read element)
{
    // A null array counts as absent and answers false without failing the scanner.
    if (in.null() || !in.beginArray()) {
        return false;
    }
    while (in.nextElement()) {
        // Failure is checked after each element, so reading stops at the first bad one.
        element(in);
        if (in.failed()) {
            return false;
        }
    }
    return !in.failed();
}

// An array of objects, each read by `element`; nothing for null.
template<typename T, typename Read>
std::optional<QList<T>> arrayOrNull(JsonScanner &in, Read element)
{
    QList<T> elements;
    // An element read while the scanner failed is still appended, but the whole list is then
    // dropped, so a partial palette is never answered.
    if (!eachElementOrNull(in, [&elements, &element](JsonScanner &scanner) { elements.append(element(scanner)); })) {
        return std::nullopt;
    }
    return elements;
}

} // namespace

PersistedAppDesktopModel PersistedAppDesktopModel::fromRecords(const QList<AXOverlayRecordSnapshot> &records)
{
    PersistedAppDesktopModel model = empty();
    model.axOverlayRecords.reserve(records.size());
    for (const AXOverlayRecordSnapshot &record : records) {
        // One row per record, in the same order; the custom name is kept as its raw text.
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
    QList<AXOverlayRow> rows;
    // Rows are collected as decodeRows streams them, and are discarded if the document later
    // fails.
    std::optional<Header> header = decodeRows(json, [&rows](AXOverlayRow &row) { rows.append(std::move(row)); });
    if (!header) {
        return std::nullopt;
    }
    return PersistedAppDesktopModel{header->version, std::move(rows), std::move(header->palette)};
}

std::optional<PersistedAppDesktopModel::Header>
PersistedAppDesktopModel::decodeRows(QByteArrayView json, const std::function<void(AXOverlayRow &)> &take)
{
    JsonScanner in(json);
    std::optional<int> version;
    bool hasRows = false;
    std::optional<QList<PaletteRow>> palette;
    // The top level must be an object; anything else answers nothing.
    if (!in.beginObject()) {
        return std::nullopt;
    }
    // A key given twice, here or at any depth, fails the scanner: a file that says two things is not guessed at.
    while (const std::optional<QByteArray> key = in.nextKey()) {
        if (isKey(*key, "version")) {
            version = integerOrNull(in);
        } else if (isKey(*key, "axOverlayRecords")) {
            RepeatedTexts repeated;
            // Repeated texts are shared only within this array. A row reaches take only when it
            // was read without failure.
            hasRows = eachElementOrNull(in, [&repeated, &take](JsonScanner &scanner) {
                AXOverlayRow read = row(scanner, repeated);
                if (!scanner.failed()) {
                    take(read);
                }
            });
        } else if (isKey(*key, "palette")) {
            palette = arrayOrNull<PaletteRow>(in, paletteRow);
        } else {
            in.skipValue();
        }
    }
    // The scanner must finish cleanly, and both the version and a non-null records array must have
    // been read. A missing or null palette is allowed.
    if (!in.finish() || !version || !hasRows) {
        return std::nullopt;
    }
    return Header{*version, std::move(palette)};
}

QByteArray PersistedAppDesktopModel::encode() const
{
    // Older palette rows are only ever read.
    JsonWriter out(64 + axOverlayRecords.size() * 256);
    out.raw("{\"version\":").integer(version).raw(",\"axOverlayRecords\":[");
    bool first = true;
    for (const AXOverlayRow &row : axOverlayRecords) {
        // A comma goes before every row but the first, so the array stays valid for zero, one or
        // many rows.
        out.raw(first ? "{\"axHashText\":" : ",{\"axHashText\":").string(row.axHashText);
        first = false;
        out.raw(",\"axHashLastSeenAt\":").number(row.axHashLastSeenAt);
        // Absent optional fields are left out rather than written as null; the readers treat a
        // missing key and null alike.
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

} // namespace QuilletKit
