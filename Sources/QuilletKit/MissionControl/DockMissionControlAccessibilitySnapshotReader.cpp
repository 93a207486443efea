/*
 * Builds a raw snapshot of Mission Control by walking the accessibility tree of the process that
 * draws it, depth first from its application element. Each public read goes through read, which
 * fetches the screens and display names once into a Reading that makeRawNode shares across the
 * whole walk. The Reading collects visited elements, the first truncation, rejected geometry and
 * whether a Mission Control group was seen. After the walk, read turns those flags into log lines,
 * and SessionLines drops the ones already written in the current shown or hidden session.
 * nativeDropStrips reads with full frames and no diagnostics, then groups thumbnail candidates by
 * screen, ordered by left edge.
 */
#include "QuilletKit/MissionControl/DockMissionControlAccessibilitySnapshotReader.h"

#include "QuilletKit/MissionControl/MissionControlThumbnailInspection.h"
#include "QuilletKit/Platform/ScreenGeometry.h"

#include <QLocale>
#include <QMutex>
#include <QSet>

#include <algorithm>

namespace QuilletKit {

namespace {

// Read twice per node by makeRawNode and skipped by printableAttributeTexts, since children become
// child nodes rather than attribute texts.
const QString childrenAttribute = QStringLiteral("AXChildren");
// Also compared against the chosen bundle identifier to decide whether strip-list children report
// centres instead of corners.
const QString windowManagerBundleIdentifier = QStringLiteral("com.apple.WindowManager");

// One read of the children attribute, kept whole so the reads before and after a subtree can be
// compared on both error and contents.
struct ChildrenRead
{
    int error = AccessibilityError::success;
    // None when no value came back or it was not an array of elements.
    std::optional<QList<AccessibilityElementHandle>> elements;
};

// Where a reading stopped descending, for the node's diagnostic and the one log line per reading.
enum class Truncation {
    repeatedElement,
    depthLimit,
};

// Gives the value of the node diagnostic's childrenSkipped field.
QStringView truncationText(Truncation truncation)
{
    return truncation == Truncation::repeatedElement ? QStringView(u"repeated-element") : QStringView(u"depth-limit");
}

// Writes a line into storage sized beforehand.
struct LineWriter
{
    // Must point into storage already large enough: write and writeNumber do no bounds checks and
    // only move the cursor forward.
    char16_t *cursor = nullptr;

    void write(QStringView text) { cursor = std::copy(text.utf16(), text.utf16() + text.size(), cursor); }
    // At most 11 characters.
    void writeNumber(int number)
    {
        // Twelve slots hold the ten digits of any 32-bit magnitude plus a sign, filled from the
        // right.
        char16_t digits[12];
        int position = 12;
        // Negating through an unsigned value keeps the most negative int representable: its
        // magnitude 2147483648 fits in quint32.
        quint32 magnitude = number < 0 ? 0 - quint32(number) : quint32(number);
        // A do-while so that zero still writes "0". For -45 the loop writes '5' then '4', the sign
        // goes in front, and "-45" is copied.
        do {
            digits[--position] = char16_t(u'0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        if (number < 0) {
            digits[--position] = u'-';
        }
        cursor = std::copy(digits + position, digits + 12, cursor);
    }
};

} // namespace

// Built fresh by read for each reading and passed by reference down the whole recursive walk.
struct DockMissionControlAccessibilitySnapshotReader::Reading
{
    QList<IdentifiedScreen> screens;
    QMap<QString, QString> displayNames;
    bool includingAttributeDiagnostics = false;
    // Drop strips keep only geometry and skip writing a diagnostic line per element.
    bool includingReadDiagnostics = false;
    // Every element read so far: a tree never shows one element twice.
    QSet<AccessibilityElementHandle> visited;
    // Only the first kind met picks the log line; later truncations still mark their own nodes.
    std::optional<Truncation> firstTruncation;
    // Set by frame and never cleared, so one unusable node gives the whole reading its log line.
    bool rejectedGeometry = false;
    // A group identified "mc" or "mc.display" was read: Mission Control is on screen.
    bool sawMissionControl = false;
};

// The lines written in the current session: while Mission Control shows, or while it does not. A line repeated
// within one is written only the first time; a new or different line is written at once.
class DockMissionControlAccessibilitySnapshotReader::SessionLines
{
public:
    // A change in the shown state clears the written set before filtering, so an empty list still
    // starts a new session. For example, "depth" written while shown, then a hidden reading, then
    // shown again with "depth": it is reported a second time.
    void write(const Degradation::Boundary &boundary, bool missionControlShown, const QStringList &lines)
    {
        QStringList fresh;
        {
            QMutexLocker locker(&m_mutex);
            if (missionControlShown != m_missionControlShown) {
                m_missionControlShown = missionControlShown;
                m_written.clear();
            }
            for (const QString &line : lines) {
                if (!m_written.contains(line)) {
                    m_written.insert(line);
                    fresh.append(line);
                }
            }
        }
        // Reported after the lock is released, so the boundary is never called while the mutex is
        // held.
        for (const QString &line : std::as_const(fresh)) {
            boundary.report(line);
        }
    }

private:
    // Guards state shared through the shared_ptr by every copy of the reader.
    QMutex m_mutex;
    bool m_missionControlShown = false;
    // Bounded by the reader's few distinct lines.
    QSet<QString> m_written;
};

// The process is chosen by version: 26 reads "com.apple.dock", 27 and above read the window
// manager.
DockMissionControlAccessibilitySnapshotReader::DockMissionControlAccessibilitySnapshotReader(
    std::shared_ptr<DockAccessibilityAPI> accessibility, int operatingSystemMajorVersion)
    : m_accessibility(std::move(accessibility))
    , m_applicationBundleIdentifier(operatingSystemMajorVersion < 27 ? QStringLiteral("com.apple.dock")
                                                                     : windowManagerBundleIdentifier)
    , m_sessionLines(std::make_shared<SessionLines>())
{
    Q_ASSERT(m_accessibility);
}

DockMissionControlAccessibilitySnapshotReader
DockMissionControlAccessibilitySnapshotReader::create_null(StubbedDockAccessibilityAPI::Configuration configuration,
                                                           int operatingSystemMajorVersion)
{
    return DockMissionControlAccessibilitySnapshotReader(
        std::make_shared<StubbedDockAccessibilityAPI>(std::move(configuration)), operatingSystemMajorVersion);
}

void DockMissionControlAccessibilitySnapshotReader::simulate_missionControlDismissal() const
{
    // dynamic_cast yields null over the system's side, so the call does nothing there.
    if (auto *stubbed = dynamic_cast<StubbedDockAccessibilityAPI *>(m_accessibility.get())) {
        stubbed->dismissMissionControl();
    }
}

std::optional<MissionControlRawAccessibilityNode> DockMissionControlAccessibilitySnapshotReader::rawSnapshot() const
{
    // Visible frames, with both attribute texts and per-node read diagnostics.
    return read(false, true);
}

std::optional<MissionControlAccessibilityNode> DockMissionControlAccessibilitySnapshotReader::snapshot() const
{
    const std::optional<MissionControlRawAccessibilityNode> raw = rawSnapshot();
    if (!raw) {
        return std::nullopt;
    }
    // The raw node's conversion drops the diagnostic data.
    return raw->accessibilityNode();
}

QList<MissionControlNativeDropStrip> DockMissionControlAccessibilitySnapshotReader::nativeDropStrips() const
{
    QList<IdentifiedScreen> screens;
    // Full frames and no diagnostics; the screens used for flipping are copied out so the strips
    // use the same list.
    const std::optional<MissionControlRawAccessibilityNode> raw = read(true, false, &screens);
    if (!raw) {
        return {};
    }
    const QList<ThumbnailCandidate> candidates = MissionControlThumbnailInspection::extractDesktopFrameCandidates(*raw);
    QList<MissionControlNativeDropStrip> strips;
    for (const IdentifiedScreen &screen : screens) {
        QList<QRectF> tiles;
        for (const ThumbnailCandidate &candidate : candidates) {
            // A candidate naming a display goes to that screen only; one without a display is kept
            // only when there is exactly one screen. With two screens such a candidate lands on
            // neither.
            const bool onScreen =
                candidate.displayIdentifier ? *candidate.displayIdentifier == screen.identifier : screens.size() == 1;
            if (onScreen) {
                tiles.append(candidate.frame);
            }
        }
        // Screens without thumbnails give no strip, so the result can be shorter than the screen
        // list.
        if (tiles.isEmpty()) {
            continue;
        }
        // A stable sort keeps candidate order among tiles with equal left edges.
        std::stable_sort(tiles.begin(), tiles.end(), [](const QRectF &a, const QRectF &b) {
            return ScreenGeometry::minX(a) < ScreenGeometry::minX(b);
        });
        strips.append({screen.identifier, screen.frame, tiles});
    }
    return strips;
}

std::optional<MissionControlRawAccessibilityNode>
DockMissionControlAccessibilitySnapshotReader::read(bool fullFrames, bool includingAttributeDiagnostics,
                                                    QList<IdentifiedScreen> *screensRead) const
{
    // An absent process reports no lines but with Mission Control treated as hidden, which ends
    // any shown session.
    const AccessibilityElementHandle application = m_accessibility->application(m_applicationBundleIdentifier);
    if (application.isNull()) {
        m_sessionLines->write(m_boundary, false, {});
        return std::nullopt;
    }
    // Screens and display names are fetched once here and shared by every node, so the walk never
    // asks for them again.
    Reading reading{
        .screens = fullFrames ? m_accessibility->fullScreenFrames() : m_accessibility->screenFrames(),
        .displayNames = m_accessibility->screenNames(),
        .includingAttributeDiagnostics = includingAttributeDiagnostics,
        .includingReadDiagnostics = includingAttributeDiagnostics,
        .visited = {},
        .firstTruncation = std::nullopt,
    };
    if (screensRead) {
        *screensRead = reading.screens;
    }
    bool truncated = false;
    MissionControlRawAccessibilityNode root =
        makeRawNode(reading, application, std::nullopt, std::nullopt, 0, truncated);
    QStringList lines;
    // Only the first truncation kind in the walk chooses the message, even if both kinds occurred.
    if (reading.firstTruncation == Truncation::repeatedElement) {
        lines.append(QStringLiteral("Accessibility tree repeats an element; reading marked inconsistent"));
    } else if (reading.firstTruncation == Truncation::depthLimit) {
        lines.append(QStringLiteral("Accessibility tree is deeper than %1 levels; reading marked inconsistent")
                         .arg(maximumTreeDepth));
    }
    if (reading.rejectedGeometry) {
        lines.append(QStringLiteral("Rejected unusable AX geometry; frame unavailable"));
    }
    // Called even with no lines, so sawMissionControl alone can switch the session.
    m_sessionLines->write(m_boundary, reading.sawMissionControl, lines);
    return root;
}

MissionControlRawAccessibilityNode DockMissionControlAccessibilitySnapshotReader::makeRawNode(
    Reading &reading, const AccessibilityElementHandle &element, const std::optional<QString> &parentIdentifier,
    const std::optional<QString> &enclosingDisplayIdentifier, int depth, bool &truncatedBelow) const
{
    // Marked before its children are read, so a child that leads back here is seen as repeated.
    reading.visited.insert(element);
    // Only the diagnostic line shows the failed reads: collected only when it is written.
    QString errors;
    // Failures of role, position and size are collected as name=code joined by commas; a success
    // that returns no value is also recorded, with the success code.
    const auto requiredAttribute = [&](const QString &name) -> std::optional<AccessibilityValue> {
        AccessibilityAttributeResult result = m_accessibility->copyAttributeValue(element, name);
        if (result.error == AccessibilityError::success && result.value) {
            return std::move(result.value);
        }
        if (reading.includingReadDiagnostics) {
            if (!errors.isEmpty()) {
                errors += QLatin1Char(',');
            }
            errors += name + QLatin1Char('=') + QString::number(result.error);
        }
        return std::nullopt;
    };

    const std::optional<AccessibilityValue> roleValue = requiredAttribute(QStringLiteral("AXRole"));
    const std::optional<QString> role = roleValue ? roleValue->toText() : std::nullopt;
    // Title, identifier and selection go through the plain readers, so their failures never reach
    // the errors text.
    const std::optional<QString> title = stringAttribute(QStringLiteral("AXTitle"), element);
    const std::optional<QString> identifier = stringAttribute(QStringLiteral("AXIdentifier"), element);
    const std::optional<bool> isSelected = boolAttribute(QStringLiteral("AXSelected"), element);
    const std::optional<AccessibilityValue> position = requiredAttribute(QStringLiteral("AXPosition"));
    const std::optional<AccessibilityValue> size = requiredAttribute(QStringLiteral("AXSize"));

    // On the window manager the strip list's children report their centre as their position.
    const bool positionIsCenter = m_applicationBundleIdentifier == windowManagerBundleIdentifier &&
                                  parentIdentifier == QLatin1String("mc.spaces.list");
    // Only direct children of the element identified "mc.spaces.list" are treated as
    // centre-positioned, and only on the window manager.
    const std::optional<QRectF> nodeFrame =
        frame(position, size, reading.screens, positionIsCenter, reading.rejectedGeometry);
    // Either identifier on a group is enough to mark the whole reading as Mission Control shown.
    if (role == QLatin1String("AXGroup") &&
        (identifier == QLatin1String("mc") || identifier == QLatin1String("mc.display"))) {
        reading.sawMissionControl = true;
    }

    // An inherited display wins; otherwise the first screen in order containing the frame's centre
    // is used. A frame (100, 50, 200, 100) is tested at (200, 100).
    std::optional<QString> displayIdentifier = enclosingDisplayIdentifier;
    if (!displayIdentifier && nodeFrame) {
        const QPointF centre(ScreenGeometry::midX(*nodeFrame), ScreenGeometry::midY(*nodeFrame));
        const auto screen =
            std::find_if(reading.screens.cbegin(), reading.screens.cend(),
                         [&](const IdentifiedScreen &s) { return ScreenGeometry::containsPoint(s.frame, centre); });
        if (screen != reading.screens.cend()) {
            displayIdentifier = screen->identifier;
        }
    }
    // Only an "mc.display" node passes its own display down; every other node passes on what it
    // inherited, so a centre-derived display stays with its node.
    const std::optional<QString> childrenDisplayIdentifier =
        identifier == QLatin1String("mc.display") ? displayIdentifier : enclosingDisplayIdentifier;

    MissionControlRawAccessibilityNode node;
    node.elementHashText = hashText(element);
    node.element = element;
    node.role = role;
    node.title = title;
    node.identifier = identifier;
    node.isSelected = isSelected;
    node.frame = nodeFrame;
    if (reading.includingAttributeDiagnostics) {
        node.attributeTexts = printableAttributeTexts(element);
    }
    node.displayIdentifier = displayIdentifier;
    // Every node carries its own copy of the reading's display-name map.
    node.displayNames = reading.displayNames;

    const auto readChildren = [&]() {
        const AccessibilityAttributeResult result = m_accessibility->copyAttributeValue(element, childrenAttribute);
        // A value that is not a list of elements counts as no children, just like a failed read.
        return ChildrenRead{result.error, result.value ? result.value->toElements() : std::nullopt};
    };
    const ChildrenRead before = readChildren();
    // A failed or unusable read is walked as an empty list but still makes the comparison below
    // fail.
    const QList<AccessibilityElementHandle> childrenBefore =
        before.elements.value_or(QList<AccessibilityElementHandle>());

    std::optional<Truncation> truncatedHere;
    node.children.reserve(childrenBefore.size());
    for (const AccessibilityElementHandle &child : childrenBefore) {
        // Checked inside the loop, so a node at the depth limit is only marked when it actually
        // has children; a leaf there is not.
        if (depth >= maximumTreeDepth) {
            truncatedHere = Truncation::depthLimit;
            break;
        }
        // A repeated child is skipped but the loop goes on, so its siblings are still read.
        if (reading.visited.contains(child)) {
            truncatedHere = Truncation::repeatedElement;
            continue;
        }
        bool childTruncated = false;
        node.children.append(
            makeRawNode(reading, child, identifier, childrenDisplayIdentifier, depth + 1, childTruncated));
        // A truncation anywhere below reaches this node through the child's flag and then
        // propagates up to its parent.
        truncatedBelow = truncatedBelow || childTruncated;
    }
    if (truncatedHere) {
        truncatedBelow = true;
        if (!reading.firstTruncation) {
            reading.firstTruncation = truncatedHere;
        }
    }

    // A second read after the subtree shows whether the children changed while they were being
    // walked.
    const ChildrenRead after = readChildren();
    const QList<AccessibilityElementHandle> childrenAfter =
        after.elements.value_or(QList<AccessibilityElementHandle>());
    // Both reads must succeed, both must be element lists, and the lists must match in order.
    const bool readsAgree = before.error == AccessibilityError::success && after.error == AccessibilityError::success &&
                            before.elements && after.elements && *before.elements == *after.elements;
    // A node is consistent only when its children held still and nothing below it was cut off.
    node.childrenReadConsistent = readsAgree && !truncatedBelow;

    // Without read diagnostics the node has no diagnostic line and the collected errors are
    // dropped.
    if (!reading.includingReadDiagnostics) {
        return node;
    }
    // One buffer for the whole line, written without QString's bookkeeping per piece: a reading writes one line
    // per element, and appending piece by piece dominated the reading. A hash text takes at most 16 digits.
    const QString frameText = nodeFrame ? ScreenGeometry::rectDescription(*nodeFrame) : QStringLiteral("nil");
    const QStringView roleText = role ? QStringView(*role) : QStringView(u"nil");
    QString &diagnostic = node.readDiagnostic;
    // The constant 160 covers the fixed labels, the node's hash text, both error numbers and the
    // skipped field, about 151 characters at most. Each child hash gets 17 (16 digits plus a
    // comma). With role "AXGroup", a 30-character frame, no errors and 3 children both times, that
    // is 160+7+30+17*6 = 299.
    diagnostic.resize(160 + roleText.size() + frameText.size() + errors.size() +
                      17 * (childrenBefore.size() + childrenAfter.size()));
    // The writer fills the string's storage directly; the string is cut to length at the end.
    LineWriter line{reinterpret_cast<char16_t *>(diagnostic.data())};
    const auto writeHashTexts = [&](const QList<AccessibilityElementHandle> &elements) {
        for (qsizetype i = 0; i < elements.size(); ++i) {
            if (i > 0) {
                line.write(u",");
            }
            // The helper writes the digits and returns the position just after them.
            line.cursor = writeAccessibilityHashText(m_accessibility->hash(elements.at(i)), line.cursor);
        }
    };
    line.write(u"hash=");
    line.write(node.elementHashText);
    line.write(u" role=");
    line.write(roleText);
    line.write(u" frame=");
    line.write(frameText);
    line.write(u" errors=[");
    line.write(errors);
    line.write(u"] childrenBefore=[");
    writeHashTexts(childrenBefore);
    line.write(u"] childrenAfter=[");
    writeHashTexts(childrenAfter);
    line.write(u"] childrenErrors=");
    // Both children read codes as before/after, for example "0/0" when both succeed, if success is
    // 0.
    line.writeNumber(before.error);
    line.write(u"/");
    line.writeNumber(after.error);
    if (truncatedHere) {
        line.write(u" childrenSkipped=");
        line.write(truncationText(*truncatedHere));
    }
    // Shrinks the over-sized buffer to exactly what was written.
    diagnostic.truncate(line.cursor - reinterpret_cast<char16_t *>(diagnostic.data()));
    return node;
}

std::optional<QString>
DockMissionControlAccessibilitySnapshotReader::stringAttribute(const QString &name,
                                                               const AccessibilityElementHandle &element) const
{
    // Failures give none without being recorded, unlike required attributes.
    const AccessibilityAttributeResult result = m_accessibility->copyAttributeValue(element, name);
    if (result.error != AccessibilityError::success || !result.value) {
        return std::nullopt;
    }
    return result.value->toText();
}

std::optional<bool>
DockMissionControlAccessibilitySnapshotReader::boolAttribute(const QString &name,
                                                             const AccessibilityElementHandle &element) const
{
    const AccessibilityAttributeResult result = m_accessibility->copyAttributeValue(element, name);
    if (result.error != AccessibilityError::success || !result.value) {
        return std::nullopt;
    }
    return result.value->toBool();
}

std::optional<QRectF> DockMissionControlAccessibilitySnapshotReader::frame(
    const std::optional<AccessibilityValue> &positionValue, const std::optional<AccessibilityValue> &sizeValue,
    const QList<IdentifiedScreen> &screens, bool positionIsCenter, bool &rejected) const
{
    const std::optional<QPointF> position = positionValue ? positionValue->toPoint() : std::nullopt;
    const std::optional<QSizeF> size = sizeValue ? sizeValue->toSize() : std::nullopt;
    // Missing or non-geometric values give no frame without counting as rejected geometry.
    if (!position || !size) {
        return std::nullopt;
    }
    qreal x = position->x();
    qreal y = position->y();
    const qreal width = size->width();
    const qreal height = size->height();
    // Turns a centre into a corner: position (500, 300) with size (200, 100) becomes (400, 250).
    if (positionIsCenter) {
        x -= width / 2;
        y -= height / 2;
    }
    // With no screens there is nothing to flip against, and the frame is dropped without being
    // marked as rejected.
    if (screens.isEmpty()) {
        return std::nullopt;
    }
    // Flips against the top of the first screen: with that frame at (0, 0, 1440, 900) the top is
    // 900, and y 250 with height 100 becomes 900 - 350 = 550.
    const qreal top = ScreenGeometry::maxY(screens.first().frame);
    const QRectF flipped(x, top - (y + height), width, height);

    // The size must be positive, and the origin, the size and both far edges must each pass
    // ScreenGeometry::roundedToInt64.
    const bool usable = width > 0 && height > 0 && ScreenGeometry::roundedToInt64(flipped.x()) &&
                        ScreenGeometry::roundedToInt64(flipped.y()) && ScreenGeometry::roundedToInt64(width) &&
                        ScreenGeometry::roundedToInt64(height) && ScreenGeometry::roundedToInt64(flipped.x() + width) &&
                        ScreenGeometry::roundedToInt64(flipped.y() + height);
    if (!usable) {
        rejected = true;
        return std::nullopt;
    }
    return flipped;
}

QMap<QString, QString>
DockMissionControlAccessibilitySnapshotReader::printableAttributeTexts(const AccessibilityElementHandle &element) const
{
    const AccessibilityAttributeResult namesResult = m_accessibility->copyAttributeNames(element);
    if (namesResult.error != AccessibilityError::success || !namesResult.value) {
        return {};
    }
    // Names that are not an array give no texts.
    const std::optional<QList<AccessibilityValue>> names = namesResult.value->toArray();
    if (!names) {
        return {};
    }
    // A list with anything but names in it is not read at all.
    const bool allNames = std::all_of(names->cbegin(), names->cend(), [](const AccessibilityValue &name) {
        return name.kind() == AccessibilityValue::Kind::text;
    });
    if (!allNames) {
        return {};
    }

    QMap<QString, QString> texts;
    for (const AccessibilityValue &nameValue : *names) {
        // Every entry was checked to be text above.
        const QString name = *nameValue.toText();
        // Children are left out; they appear as child nodes instead.
        if (name == childrenAttribute) {
            continue;
        }
        const AccessibilityAttributeResult result = m_accessibility->copyAttributeValue(element, name);
        if (result.error != AccessibilityError::success || !result.value) {
            continue;
        }
        // Values without a printable form are left out of the map.
        if (std::optional<QString> printable = printableAccessibilityValue(*result.value)) {
            texts.insert(name, *printable);
        }
    }
    return texts;
}

std::optional<QString>
DockMissionControlAccessibilitySnapshotReader::printableAccessibilityValue(const AccessibilityValue &value) const
{
    switch (value.kind()) {
    case AccessibilityValue::Kind::element: {
        // The buffer holds the 8-character prefix plus at most 16 hash digits.
        char16_t text[8 + 16] = u"ax-hash:";
        const char16_t *end = writeAccessibilityHashText(m_accessibility->hash(*value.toElement()), text + 8);
        return QString(reinterpret_cast<const QChar *>(text), end - text);
    }
    case AccessibilityValue::Kind::text: {
        const QString text = *value.toText();
        const QStringView trimmed = QStringView(text).trimmed();
        // Quoted, with each quote inside escaped, in one buffer.
        const qsizetype quotes = trimmed.count(QLatin1Char('\''));
        QString quoted;
        quoted.reserve(trimmed.size() + quotes + 2);
        quoted += QLatin1Char('\'');
        if (quotes == 0) {
            quoted += trimmed;
        } else {
            for (const QChar character : trimmed) {
                if (character == QLatin1Char('\'')) {
                    quoted += QLatin1Char('\\');
                }
                quoted += character;
            }
        }
        quoted += QLatin1Char('\'');
        return quoted;
    }
    case AccessibilityValue::Kind::boolean:
        return *value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case AccessibilityValue::Kind::integer:
        return QString::number(*value.toInteger());
    case AccessibilityValue::Kind::real:
        // Shortest form that reads back to the same value, so 0.1 prints as "0.1".
        return QString::number(*value.toReal(), 'g', QLocale::FloatingPointShortest);
    case AccessibilityValue::Kind::array: {
        QStringList items;
        // Items without a printable form are dropped; an array with none left still prints as
        // "[]".
        const QList<AccessibilityValue> array = *value.toArray();
        for (const AccessibilityValue &item : array) {
            if (std::optional<QString> printable = printableAccessibilityValue(item)) {
                items.append(*printable);
            }
        }
        return QLatin1Char('[') + items.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    case AccessibilityValue::Kind::dictionary: {
        // QMap iterates its keys in ascending order.
        QStringList entries;
        const QMap<QString, AccessibilityValue> dictionary = *value.toDictionary();
        for (auto it = dictionary.cbegin(); it != dictionary.cend(); ++it) {
            if (std::optional<QString> printable = printableAccessibilityValue(it.value())) {
                entries.append(it.key() + QLatin1Char('=') + *printable);
            }
        }
        // A dictionary with nothing printable gives no text at all, unlike an array.
        if (entries.isEmpty()) {
            return std::nullopt;
        }
        return QLatin1Char('{') + entries.join(QStringLiteral(", ")) + QLatin1Char('}');
    }
    // Geometric values are not printed; frames are carried separately on the node.
    case AccessibilityValue::Kind::point:
    case AccessibilityValue::Kind::size:
    case AccessibilityValue::Kind::rect:
    case AccessibilityValue::Kind::other:
        return std::nullopt;
    }
    Q_UNREACHABLE();
}

QString DockMissionControlAccessibilitySnapshotReader::hashText(const AccessibilityElementHandle &element) const
{
    // The same text that accessibilityHashText gives for the element's hash, used as the node's
    // identity in diagnostic lines.
    return accessibilityHashText(m_accessibility->hash(element));
}

} // namespace QuilletKit
