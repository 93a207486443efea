// Loading a scenario from JSON. Every value is checked for its type and range; a scenario that does not load
// whole is refused with the path of the first offending value, so a typo never turns into a silent default.

#include "PlatformHost/Scenario.h"

#include "AtomicFile/AtomicFile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <cmath>

namespace PlatformHost {

namespace {

// Thrown on the first invalid value and caught in fromJson, which turns it into the error text;
// the message begins with the dotted path of the value.
struct Failure
{
    QString message;
};

// One JSON object being read: hands out its keys with their types checked and refuses keys nobody asked for.
class ObjectReader
{
public:
    // A missing or mistyped entry fails here with its own path, before any of its keys are read.
    ObjectReader(const QJsonValue &value, QString path)
        : m_path(std::move(path))
    {
        if (!value.isObject()) {
            throw Failure{m_path + QStringLiteral(": expected an object")};
        }
        m_object = value.toObject();
    }

    // The root reader has an empty path, so its keys stand alone ("displays"); nested ones read
    // like "displays[0].spaces[1].title".
    QString pathOf(const QString &key) const { return m_path.isEmpty() ? key : m_path + u'.' + key; }

    bool has(const QString &key) const { return m_object.contains(key); }

    // Marks the key as consumed even when it is absent. An absent key yields an undefined value,
    // which every read function refuses, so take serves for required keys.
    QJsonValue take(const QString &key)
    {
        m_read.insert(key);
        return m_object.value(key);
    }

    // An absent key gives the fallback without calling read. A key that is present, even as a JSON
    // null, must pass read.
    template<typename T, typename Read>
    T optional(const QString &key, T fallback, Read read)
    {
        if (!has(key)) {
            m_read.insert(key);
            return fallback;
        }
        return read(take(key), pathOf(key));
    }

    // Must run after the last take for this object, because any key not taken by then counts as
    // unknown: a reader that forgets to take a supported key refuses valid input. Since finish
    // comes last, value errors are reported before unknown keys.
    void finish() const
    {
        for (auto it = m_object.constBegin(); it != m_object.constEnd(); ++it) {
            if (!m_read.contains(it.key())) {
                throw Failure{pathOf(it.key()) + QStringLiteral(": unknown key")};
            }
        }
    }

private:
    QString m_path;
    QJsonObject m_object;
    QSet<QString> m_read;
};

// Only a JSON number that is whole and inside [minimum, maximum] passes; anything else, including
// text such as "3", throws with the allowed range. Example: with bounds 1 to 64, 3 and 3.0 pass,
// while 2.5, 0 and 65 fail.
qint64 readInteger(const QJsonValue &value, const QString &path, qint64 minimum, qint64 maximum)
{
    const double number = value.toDouble(std::nan(""));
    if (!value.isDouble() || std::trunc(number) != number || number < double(minimum) || number > double(maximum)) {
        throw Failure{path + QStringLiteral(": expected a whole number from %1 to %2").arg(minimum).arg(maximum)};
    }
    return qint64(number);
}

// Refuses 0 and negatives. An optional key read this way therefore cannot be set to 0 explicitly;
// leaving it out is the only way to keep a 0 default.
double readPositive(const QJsonValue &value, const QString &path)
{
    if (!value.isDouble() || !std::isfinite(value.toDouble()) || value.toDouble() <= 0) {
        throw Failure{path + QStringLiteral(": expected a number above 0")};
    }
    return value.toDouble();
}

bool readBool(const QJsonValue &value, const QString &path)
{
    if (!value.isBool()) {
        throw Failure{path + QStringLiteral(": expected true or false")};
    }
    return value.toBool();
}

QString readString(const QJsonValue &value, const QString &path)
{
    if (!value.isString()) {
        throw Failure{path + QStringLiteral(": expected a text")};
    }
    return value.toString();
}

QUuid readUuid(const QJsonValue &value, const QString &path)
{
    // Text that QUuid cannot parse comes back null and is refused with this path.
    const QUuid uuid = QUuid::fromString(readString(value, path));
    if (uuid.isNull()) {
        throw Failure{path + QStringLiteral(": expected a UUID")};
    }
    return uuid;
}

QJsonArray readArray(const QJsonValue &value, const QString &path)
{
    if (!value.isArray()) {
        throw Failure{path + QStringLiteral(": expected an array")};
    }
    return value.toArray();
}

QList<double> readNumbers(const QJsonValue &value, const QString &path, int count)
{
    const QJsonArray array = readArray(value, path);
    QList<double> numbers;
    // Collecting stops at the first entry that is not a finite number, so a bad entry and a wrong
    // length fail the same size check with one message. Example: [0, 0, "a", 1] collects 2 numbers
    // and fails as not 4.
    for (const QJsonValue &entry : array) {
        if (!entry.isDouble() || !std::isfinite(entry.toDouble())) {
            break;
        }
        numbers.append(entry.toDouble());
    }
    if (numbers.size() != count || array.size() != count) {
        throw Failure{path + QStringLiteral(": expected %1 numbers").arg(count)};
    }
    return numbers;
}

QRectF readRect(const QJsonValue &value, const QString &path)
{
    const QList<double> n = readNumbers(value, path, 4);
    // Only width and height must be positive; x and y may be negative, as for a display left of or
    // below the first.
    if (n[2] <= 0 || n[3] <= 0) {
        throw Failure{path + QStringLiteral(": width and height must be above 0")};
    }
    return QRectF(n[0], n[1], n[2], n[3]);
}

QSizeF readSize(const QJsonValue &value, const QString &path)
{
    const QList<double> n = readNumbers(value, path, 2);
    if (n[0] <= 0 || n[1] <= 0) {
        throw Failure{path + QStringLiteral(": width and height must be above 0")};
    }
    return QSizeF(n[0], n[1]);
}

HostWindow readWindow(const QJsonValue &value, const QString &path)
{
    ObjectReader reader(value, path);
    HostWindow window;
    // wid is required: take yields undefined when it is absent, and readInteger refuses that. It
    // is read first because the default title is built from it, so wid 7 gives "Window 7".
    window.wid =
        quint32(readInteger(reader.take(QStringLiteral("wid")), reader.pathOf(QStringLiteral("wid")), 1, 0xFFFFFFFFLL));
    window.title = reader.optional(QStringLiteral("title"), QStringLiteral("Window %1").arg(window.wid), readString);
    window.size = reader.optional(QStringLiteral("size"), window.size, readSize);
    reader.finish();
    return window;
}

HostSpace readSpace(const QJsonValue &value, const QString &path, quint64 &nextSpaceId)
{
    ObjectReader reader(value, path);
    HostSpace space;
    // A missing type means a desktop; only the two exact spellings are accepted.
    space.type = reader.optional(QStringLiteral("type"), SpaceType::Desktop, [](const QJsonValue &v, const QString &p) {
        const QString text = readString(v, p);
        if (text == QLatin1String("desktop")) {
            return SpaceType::Desktop;
        }
        if (text == QLatin1String("fullScreen")) {
            return SpaceType::FullScreen;
        }
        throw Failure{p + QStringLiteral(": expected \"desktop\" or \"fullScreen\"")};
    });
    space.managedSpaceId = quint64(reader.optional(QStringLiteral("managedSpaceID"), qint64(nextSpaceId),
                                                   [](const QJsonValue &v, const QString &p) {
                                                       // Whole numbers beyond 2^53 do not survive JSON.
                                                       return readInteger(v, p, 1, 9007199254740991LL);
                                                   }));
    // The counter moves past every id seen, so a Space without managedSpaceID that follows one
    // with id 7 gets 8. Two equal explicit ids still pass here; the duplicate check in
    // readScenario catches them.
    nextSpaceId = std::max(nextSpaceId, space.managedSpaceId + 1);
    // Read after the id because the default UUID is derived from it.
    space.uuid = reader.optional(QStringLiteral("uuid"), Scenario::spaceUuid(space.managedSpaceId), readUuid);
    space.title = reader.optional(QStringLiteral("title"), QString(), readString);
    const QJsonArray windows = reader.optional(QStringLiteral("windows"), QJsonArray(), readArray);
    for (int i = 0; i < windows.size(); ++i) {
        space.windows.append(readWindow(windows.at(i), reader.pathOf(QStringLiteral("windows[%1]").arg(i))));
    }
    reader.finish();
    return space;
}

HostDisplay readDisplay(const QJsonValue &value, const QString &path, int index, const HostDisplay *previous,
                        quint64 &nextSpaceId)
{
    ObjectReader reader(value, path);
    HostDisplay display;
    display.name = reader.optional(QStringLiteral("name"), QStringLiteral("Display %1").arg(index + 1), readString);
    display.uuid = reader.optional(QStringLiteral("uuid"), Scenario::displayUuid(index), readUuid);
    display.displayNumber = quint32(
        reader.optional(QStringLiteral("displayNumber"), qint64(index + 1),
                        [](const QJsonValue &v, const QString &p) { return readInteger(v, p, 1, 0xFFFFFFFFLL); }));
    // Without a frame, a display goes to the right of the previous one at y 0, sized 1920×1080.
    // Example: a previous frame of (0,0,2560,1440) gives (2560,0,1920,1080).
    const QRectF defaultFrame =
        previous ? QRectF(previous->frame.x() + previous->frame.width(), 0, 1920, 1080) : QRectF(0, 0, 1920, 1080);
    display.frame = reader.optional(QStringLiteral("frame"), defaultFrame, readRect);
    // Only the first display defaults to a menu bar of 25. The value only shapes the default
    // visible frame and is not stored.
    const qreal menuBarHeight = reader.optional(QStringLiteral("menuBarHeight"), index == 0 ? 25.0 : 0.0,
                                                [](const QJsonValue &v, const QString &p) {
                                                    if (!v.isDouble() || v.toDouble() < 0) {
                                                        throw Failure{p + QStringLiteral(": expected a number from 0")};
                                                    }
                                                    return v.toDouble();
                                                });
    QRectF defaultVisible = display.frame;
    // Shortening the height keeps y, which trims the top in y-up coordinates; a menu bar taller
    // than the frame leaves height 0.
    defaultVisible.setHeight(std::max(0.0, display.frame.height() - menuBarHeight));
    display.visibleFrame = reader.optional(QStringLiteral("visibleFrame"), defaultVisible, readRect);
    display.displayNumberEntry = reader.optional(
        QStringLiteral("displayNumberEntry"), DisplayNumberEntry::Number, [](const QJsonValue &v, const QString &p) {
            const QString text = readString(v, p);
            if (text == QLatin1String("number")) {
                return DisplayNumberEntry::Number;
            }
            if (text == QLatin1String("missing")) {
                return DisplayNumberEntry::Missing;
            }
            if (text == QLatin1String("wrongType")) {
                return DisplayNumberEntry::WrongType;
            }
            throw Failure{p + QStringLiteral(": expected \"number\", \"missing\" or \"wrongType\"")};
        });
    display.hasPersistentIdentity = reader.optional(QStringLiteral("persistentIdentity"), true, readBool);
    // Handled outside optional so that an absent key leaves thumbnailWidth empty instead of
    // holding a fallback.
    if (reader.has(QStringLiteral("thumbnailWidth"))) {
        display.thumbnailWidth = readPositive(reader.take(QStringLiteral("thumbnailWidth")),
                                              reader.pathOf(QStringLiteral("thumbnailWidth")));
    }
    display.placeholderCoversDesktops = reader.optional(QStringLiteral("placeholderCoversDesktops"), false, readBool);
    const QString spacesPath = reader.pathOf(QStringLiteral("spaces"));
    const QJsonArray spaces = readArray(reader.take(QStringLiteral("spaces")), spacesPath);
    if (spaces.isEmpty()) {
        throw Failure{spacesPath + QStringLiteral(": a display has at least one Space")};
    }
    for (int i = 0; i < spaces.size(); ++i) {
        // nextSpaceId runs across all displays, so default ids continue after the previous
        // display's Spaces.
        display.spaces.append(readSpace(spaces.at(i), spacesPath + QStringLiteral("[%1]").arg(i), nextSpaceId));
    }
    // Read after the Spaces because the allowed range depends on their count: with three Spaces
    // only 0 to 2 pass.
    display.currentSpace =
        int(reader.optional(QStringLiteral("currentSpace"), qint64(0), [&](const QJsonValue &v, const QString &p) {
            return readInteger(v, p, 0, display.spaces.size() - 1);
        }));
    reader.finish();
    return display;
}

RunningApplication readApplication(const QJsonValue &value, const QString &path)
{
    ObjectReader reader(value, path);
    RunningApplication application;
    application.pid =
        qint32(readInteger(reader.take(QStringLiteral("pid")), reader.pathOf(QStringLiteral("pid")), 1, 0x7FFFFFFF));
    // An absent key and a JSON null both leave the application without a bundle identifier; any
    // other value that is not text is refused.
    if (reader.has(QStringLiteral("bundleIdentifier"))) {
        const QJsonValue identifier = reader.take(QStringLiteral("bundleIdentifier"));
        if (!identifier.isNull()) {
            application.bundleIdentifier = readString(identifier, reader.pathOf(QStringLiteral("bundleIdentifier")));
        }
    }
    application.localizedName = reader.optional(QStringLiteral("name"), QString(), readString);
    reader.finish();
    return application;
}

HostDockItem readDockItem(const QJsonValue &value, const QString &path)
{
    ObjectReader reader(value, path);
    HostDockItem item;
    // title is required. bundleIdentifier is optional but, unlike for applications, may not be
    // null.
    item.title = readString(reader.take(QStringLiteral("title")), reader.pathOf(QStringLiteral("title")));
    if (reader.has(QStringLiteral("bundleIdentifier"))) {
        item.bundleIdentifier = readString(reader.take(QStringLiteral("bundleIdentifier")),
                                           reader.pathOf(QStringLiteral("bundleIdentifier")));
    }
    reader.finish();
    return item;
}

void readDock(const QJsonValue &value, const QString &path, Scenario &scenario)
{
    ObjectReader reader(value, path);
    // Depends on scenario.displays, so the dock must be read after the displays. With no displays
    // the range collapses to 0 to 0, and placeDock then only records the Dock.
    const int display =
        int(reader.optional(QStringLiteral("display"), qint64(0), [&](const QJsonValue &v, const QString &p) {
            return readInteger(v, p, 0, std::max<qsizetype>(0, scenario.displays.size() - 1));
        }));
    // A dock object shows the Dock at height 64 unless another positive height is given.
    const qreal height = reader.optional(QStringLiteral("height"), 64.0, readPositive);
    if (reader.has(QStringLiteral("items"))) {
        const QString itemsPath = reader.pathOf(QStringLiteral("items"));
        const QJsonArray items = readArray(reader.take(QStringLiteral("items")), itemsPath);
        for (int i = 0; i < items.size(); ++i) {
            // Items are appended to the list already present. When generate has placed a Dock,
            // that list already holds the standard items.
            scenario.dock.items.append(readDockItem(items.at(i), itemsPath + QStringLiteral("[%1]").arg(i)));
        }
    }
    reader.finish();
    // placeDock fills in the standard items only when the list is still empty.
    scenario.placeDock(height, display);
}

Scenario readGenerated(const QJsonValue &value, const QString &path)
{
    ObjectReader reader(value, path);
    // Each count is a whole number up to 64; displays and desktops need at least 1, while the
    // other counts may be 0.
    const auto count = [](qint64 minimum) {
        return [minimum](const QJsonValue &v, const QString &p) { return int(readInteger(v, p, minimum, 64)); };
    };
    GeneratorOptions options;
    options.displays = reader.optional(QStringLiteral("displays"), options.displays, count(1));
    options.desktopsPerDisplay =
        reader.optional(QStringLiteral("desktopsPerDisplay"), options.desktopsPerDisplay, count(1));
    options.fullScreenSpacesPerDisplay =
        reader.optional(QStringLiteral("fullScreenSpacesPerDisplay"), options.fullScreenSpacesPerDisplay, count(0));
    options.windowsPerDesktop =
        reader.optional(QStringLiteral("windowsPerDesktop"), options.windowsPerDesktop, count(0));
    options.placeholdersCoverDesktops =
        reader.optional(QStringLiteral("placeholdersCoverDesktops"), options.placeholdersCoverDesktops, readBool);
    options.displaySize = reader.optional(QStringLiteral("displaySize"), options.displaySize, readSize);
    // Must be positive when present; leaving it out keeps the Dock hidden.
    options.dockHeight = reader.optional(QStringLiteral("dockHeight"), options.dockHeight, readPositive);
    reader.finish();
    return Scenario::generate(options);
}

Scenario readScenario(const QJsonValue &value)
{
    ObjectReader reader(value, QString());
    Scenario scenario;
    // generate and displays exclude each other. Without generate, displays is required, and its
    // absence fails as "displays: expected an array".
    if (reader.has(QStringLiteral("generate"))) {
        if (reader.has(QStringLiteral("displays"))) {
            throw Failure{QStringLiteral("generate: give either \"generate\" or \"displays\", not both")};
        }
        scenario = readGenerated(reader.take(QStringLiteral("generate")), QStringLiteral("generate"));
    } else {
        const QJsonArray displays = readArray(reader.take(QStringLiteral("displays")), QStringLiteral("displays"));
        quint64 nextSpaceId = 1;
        for (int i = 0; i < displays.size(); ++i) {
            // Each display after the first receives the one just read, so its default frame can
            // follow on to the right.
            scenario.displays.append(readDisplay(displays.at(i), QStringLiteral("displays[%1]").arg(i), i,
                                                 i > 0 ? &scenario.displays.last() : nullptr, nextSpaceId));
        }
    }
    scenario.activeDisplay =
        int(reader.optional(QStringLiteral("activeDisplay"), qint64(0), [&](const QJsonValue &v, const QString &p) {
            // Read after the displays so that its upper bound is known; an empty display list
            // allows only 0.
            return readInteger(v, p, 0, std::max<qsizetype>(0, scenario.displays.size() - 1));
        }));
    scenario.operatingSystemMajorVersion =
        int(reader.optional(QStringLiteral("operatingSystemMajorVersion"), qint64(26),
                            [](const QJsonValue &v, const QString &p) { return readInteger(v, p, 10, 99); }));
    scenario.processTrusted = reader.optional(QStringLiteral("processTrusted"), true, readBool);
    scenario.inventoryUsesMainIdentifier =
        reader.optional(QStringLiteral("inventoryUsesMainIdentifier"), false, readBool);
    scenario.statusItemsHaveButtons = reader.optional(QStringLiteral("statusItemsHaveButtons"), true, readBool);
    scenario.churnIdentities = reader.optional(QStringLiteral("churnIdentities"), false, readBool);
    if (reader.has(QStringLiteral("applications"))) {
        const QJsonArray applications =
            readArray(reader.take(QStringLiteral("applications")), QStringLiteral("applications"));
        // A given applications array replaces the system applications entirely, even when it is
        // empty.
        scenario.applications.clear();
        for (int i = 0; i < applications.size(); ++i) {
            scenario.applications.append(
                readApplication(applications.at(i), QStringLiteral("applications[%1]").arg(i)));
        }
    }
    if (reader.has(QStringLiteral("dock"))) {
        readDock(reader.take(QStringLiteral("dock")), QStringLiteral("dock"), scenario);
    }
    reader.finish();

    // Display UUIDs and managed Space ids must be unique across the whole scenario, including
    // Spaces on different displays. This runs after finish, so bad values and unknown keys are
    // reported before duplicates.
    QSet<quint64> spaceIds;
    QSet<QUuid> displayUuids;
    for (int d = 0; d < scenario.displays.size(); ++d) {
        const HostDisplay &display = scenario.displays.at(d);
        if (displayUuids.contains(display.uuid)) {
            throw Failure{QStringLiteral("displays[%1].uuid: used by an earlier display").arg(d)};
        }
        displayUuids.insert(display.uuid);
        for (int s = 0; s < display.spaces.size(); ++s) {
            const quint64 id = display.spaces.at(s).managedSpaceId;
            if (spaceIds.contains(id)) {
                throw Failure{
                    QStringLiteral("displays[%1].spaces[%2].managedSpaceID: used by an earlier Space").arg(d).arg(s)};
            }
            spaceIds.insert(id);
        }
    }
    return scenario;
}

} // namespace

std::optional<Scenario> Scenario::fromJson(const QByteArray &json, QString *error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        if (error) {
            *error = QStringLiteral("not JSON at offset %1: %2").arg(parseError.offset).arg(parseError.errorString());
        }
        return std::nullopt;
    }
    try {
        // A top-level array or scalar is passed on as an undefined value, so the root reader
        // throws ": expected an object".
        return readScenario(document.isObject() ? QJsonValue(document.object()) : QJsonValue());
    } catch (const Failure &failure) {
        if (error) {
            *error = failure.message.startsWith(u':') ? QStringLiteral("scenario") + failure.message : failure.message;
        }
        return std::nullopt;
    }
}

std::optional<Scenario> Scenario::fromFile(const QString &path, QString *error)
{
    // Reading is left to readRegularFile with maximumFileSize as the limit. Any read failure's
    // description becomes the error, and no JSON is parsed.
    const auto contents = AtomicFile::readRegularFile(path, maximumFileSize);
    if (const auto *failure = std::get_if<AtomicFile::ReadFailure>(&contents)) {
        if (error) {
            *error = failure->description();
        }
        return std::nullopt;
    }
    return fromJson(std::get<QByteArray>(contents), error);
}

} // namespace PlatformHost
