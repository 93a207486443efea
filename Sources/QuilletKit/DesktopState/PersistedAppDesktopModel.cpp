#include "QuilletKit/DesktopState/PersistedAppDesktopModel.h"

#include "QuilletKit/Platform/StrictJsonReader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace QuilletKit {

namespace {

const QLatin1String versionKey("version");
const QLatin1String recordsKey("axOverlayRecords");
const QLatin1String paletteKey("palette");
const QLatin1String hashKey("axHashText");
const QLatin1String lastSeenKey("axHashLastSeenAt");
const QLatin1String nameKey("customName");
const QLatin1String slotKey("paletteSlotID");
const QLatin1String orderKey("lastKnownVisibleOrder");
const QLatin1String positionKey("displayPosition");

AXOverlayRow decodeRow(StrictJsonReader &reader, const QJsonValue &value)
{
    const QJsonObject object = reader.object(value).value_or(QJsonObject());
    AXOverlayRow row;
    row.axHashText = reader.requiredString(object, hashKey);
    row.axHashLastSeenAt = reader.requiredNumber(object, lastSeenKey);
    row.customName = reader.optionalString(object, nameKey);
    row.paletteSlotID = reader.optionalString(object, slotKey);
    row.lastKnownVisibleOrder = reader.optionalInteger(object, orderKey);
    if (const std::optional<QJsonObject> position = reader.optionalObject(object, positionKey)) {
        row.displayPosition = DesktopDisplayPosition{
            reader.requiredString(*position, QLatin1String("displayIdentifier")),
            reader.requiredInteger(*position, QLatin1String("index")),
        };
    }
    return row;
}

PaletteRow decodePaletteRow(StrictJsonReader &reader, const QJsonValue &value)
{
    const QJsonObject object = reader.object(value).value_or(QJsonObject());
    return PaletteRow{
        reader.optionalString(object, QLatin1String("id")),    reader.optionalNumber(object, QLatin1String("red")),
        reader.optionalNumber(object, QLatin1String("green")), reader.optionalNumber(object, QLatin1String("blue")),
        reader.optionalNumber(object, QLatin1String("alpha")),
    };
}

QJsonObject encodeRow(const AXOverlayRow &row)
{
    QJsonObject object{{hashKey, row.axHashText}, {lastSeenKey, row.axHashLastSeenAt}};
    if (row.customName) {
        object.insert(nameKey, *row.customName);
    }
    if (row.paletteSlotID) {
        object.insert(slotKey, *row.paletteSlotID);
    }
    if (row.lastKnownVisibleOrder) {
        object.insert(orderKey, *row.lastKnownVisibleOrder);
    }
    if (row.displayPosition) {
        object.insert(positionKey, row.displayPosition->toJson());
    }
    return object;
}

} // namespace

PersistedAppDesktopModel PersistedAppDesktopModel::fromRecords(const QList<AXOverlayRecordSnapshot> &records)
{
    PersistedAppDesktopModel model = empty();
    model.axOverlayRecords.reserve(records.size());
    for (const AXOverlayRecordSnapshot &record : records) {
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

std::optional<PersistedAppDesktopModel> PersistedAppDesktopModel::decode(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    const QJsonObject object = document.object();

    StrictJsonReader reader;
    PersistedAppDesktopModel model;
    model.version = reader.requiredInteger(object, versionKey);
    const QJsonArray rows = reader.requiredArray(object, recordsKey);
    model.axOverlayRecords.reserve(rows.size());
    for (const QJsonValue &row : rows) {
        model.axOverlayRecords.append(decodeRow(reader, row));
        if (reader.failed()) {
            return std::nullopt;
        }
    }
    if (const std::optional<QJsonArray> paletteRows = reader.optionalArray(object, paletteKey)) {
        model.palette.emplace();
        model.palette->reserve(paletteRows->size());
        for (const QJsonValue &row : *paletteRows) {
            model.palette->append(decodePaletteRow(reader, row));
        }
    }
    if (reader.failed()) {
        return std::nullopt;
    }
    return model;
}

QByteArray PersistedAppDesktopModel::encode() const
{
    QJsonArray rows;
    for (const AXOverlayRow &row : axOverlayRecords) {
        rows.append(encodeRow(row));
    }
    // Older palette rows are only ever read.
    const QJsonObject object{{versionKey, version}, {recordsKey, rows}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace QuilletKit
