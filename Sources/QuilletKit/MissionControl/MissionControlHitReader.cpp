/*
 * Answers which Mission Control element a click or drag at a point reaches. hit() asks for the
 * window manager's element, then the element at the point, reads its window number, identifier and
 * role, and branches. A Space item naming a full-screen Space goes to resolvePlaceholder(); any
 * other element gets an ancestor chain and frame written into its diagnostic. stringAttribute(),
 * elementAttribute() and frame() wrap copyAttributeValue() and turn any error or missing value
 * into none. StubbedAccessibilityAPI replays queued hit elements and attribute tables from memory.
 */
#include "QuilletKit/MissionControl/MissionControlHitReader.h"

#include "QuilletKit/Platform/Degradation.h"
#include "QuilletKit/Platform/ScreenGeometry.h"

#include <cmath>
#include <limits>

namespace QuilletKit {

namespace {

const QString spaceMarker = QStringLiteral(".space.");
// The element itself and at most seven ancestors.
constexpr int deepestChainLevel = 7;
// Window numbers are unsigned 32-bit; 0 names no window.
constexpr qint64 windowNumberLimit = qint64(1) << 32;

// Event locations are doubles; the window manager takes floats. Far-off points are clamped rather than narrowed
// out of range.
float accessibilityCoordinate(qreal value)
{
    // Infinities and not-a-number skip the clamp and convert as they are. A finite 1e40 becomes
    // the float maximum.
    if (!std::isfinite(value)) {
        return float(value);
    }
    constexpr qreal largest = std::numeric_limits<float>::max();
    return float(std::clamp(value, -largest, largest));
}

// The identifier, role and frame stay none; only the diagnostic and, once read, the pickup flag
// are kept.
MissionControlHitAttributes unresolved(const QString &diagnostic, bool nativeWindowPickup = false)
{
    return MissionControlHitAttributes{std::nullopt, std::nullopt, std::nullopt, diagnostic, nativeWindowPickup};
}

} // namespace

class MissionControlHitReader::StubbedAccessibilityAPI final : public MissionControlHitAccessibilityAPI
{
public:
    // An element is only a process number. Two handles made from the same number are the same
    // element, and the hash is that number as unsigned 32 bits, so -1 hashes to 4294967295.
    class Element final : public AccessibilityElementHandle::Reference
    {
    public:
        explicit Element(qint32 processIdentifier)
            : processIdentifier(processIdentifier)
        {}
        bool refersToSameElement(const Reference &other) const override
        {
            const auto *element = dynamic_cast<const Element *>(&other);
            return element && element->processIdentifier == processIdentifier;
        }
        quint64 identityHash() const override { return quint64(quint32(processIdentifier)); }

        const qint32 processIdentifier;
    };

    StubbedAccessibilityAPI(QHash<qint32, QHash<QString, AccessibilityValue>> attributes, QList<qint32> hitElementIDs)
        : m_attributes(std::move(attributes))
        , m_hitElementIDs(std::move(hitElementIDs))
    {}

    static AccessibilityElementHandle element(qint32 processIdentifier)
    {
        return AccessibilityElementHandle(std::make_shared<const Element>(processIdentifier));
    }

    // The window manager is always the element of process 1, so its attributes sit under key 1.
    std::optional<AccessibilityElementHandle> application() override { return element(1); }

    int copyElementAtPosition(const AccessibilityElementHandle &, float, float,
                              AccessibilityElementHandle *found) override
    {
        // Coordinates are ignored and each lookup takes one queued id. With two ids queued, the
        // third hit() gets noValue and answers with a hitError diagnostic.
        if (m_hitElementIDs.isEmpty()) {
            return AccessibilityError::noValue;
        }
        *found = element(m_hitElementIDs.takeFirst());
        return AccessibilityError::success;
    }

    AccessibilityAttributeResult copyAttributeValue(const AccessibilityElementHandle &handle,
                                                    const QString &attribute) override
    {
        // A handle not made by this class, an id without a table, or a missing attribute all
        // answer noValue with no value.
        const auto *stubbed = dynamic_cast<const Element *>(handle.reference());
        if (stubbed) {
            const auto attributes = m_attributes.constFind(stubbed->processIdentifier);
            if (attributes != m_attributes.cend()) {
                const auto value = attributes->constFind(attribute);
                if (value != attributes->cend()) {
                    return {AccessibilityError::success, *value};
                }
            }
        }
        return {AccessibilityError::noValue, std::nullopt};
    }

private:
    const QHash<qint32, QHash<QString, AccessibilityValue>> m_attributes;
    // hit() is const, yet this queue shrinks. The stub sits behind a shared pointer, so copies of
    // one reader share a single queue.
    QList<qint32> m_hitElementIDs;
};

MissionControlHitReader::MissionControlHitReader(std::shared_ptr<MissionControlHitAccessibilityAPI> accessibility,
                                                 ActiveDesktopReader spaceReader)
    : m_accessibility(std::move(accessibility))
    , m_spaceReader(std::move(spaceReader))
{}

MissionControlHitReader
MissionControlHitReader::create_null(QHash<qint32, QHash<QString, AccessibilityValue>> attributes,
                                     QList<qint32> hitElementIDs, ActiveDesktopReader spaceReader)
{
    return MissionControlHitReader(
        std::make_shared<StubbedAccessibilityAPI>(std::move(attributes), std::move(hitElementIDs)),
        std::move(spaceReader));
}

AccessibilityElementHandle MissionControlHitReader::nullElement(qint32 processIdentifier)
{
    return StubbedAccessibilityAPI::element(processIdentifier);
}

MissionControlHitAttributes MissionControlHitReader::hit(const QPointF &point) const
{
    const std::optional<AccessibilityElementHandle> application = m_accessibility->application();
    if (!application) {
        return unresolved(QStringLiteral("windowManager=missing"));
    }

    AccessibilityElementHandle element;
    const int error = m_accessibility->copyElementAtPosition(*application, accessibilityCoordinate(point.x()),
                                                             accessibilityCoordinate(point.y()), &element);
    // A success code that comes with a null handle also counts as a failure; the diagnostic then
    // reads hitError=0.
    if (error != AccessibilityError::success || element.isNull()) {
        return unresolved(QStringLiteral("hitError=%1").arg(error));
    }

    // Read once here and carried into every answer below, including both placeholder answers.
    const bool pickup = nativeWindowPickup(element);
    const std::optional<QString> identifier = stringAttribute(QStringLiteral("AXIdentifier"), element);
    const std::optional<QString> role = stringAttribute(QStringLiteral("AXRole"), element);

    // Only an item of a Space can be a full-screen placeholder; the window server is asked no more than needed.
    if (identifier && identifier->contains(spaceMarker)) {
        // When the reader gives none, the placeholder test is skipped and the element is answered
        // as it is, with its own identifier.
        const std::optional<QSet<quint64>> fullScreenSpaceIDs = m_spaceReader.fullScreenSpaceIDs();
        if (fullScreenSpaceIDs && MissionControlPointerHit::isFullScreenPlaceholder(identifier, *fullScreenSpaceIDs)) {
            return resolvePlaceholder(element, point, *identifier, *fullScreenSpaceIDs, pickup);
        }
    }

    // The chain and frame feed only the diagnostic, which then reads hitError=0 hitFrame=<frame or
    // nil> chain=[<level 0> | <level 1> | ...].
    const QStringList chain = ancestorChain(element, identifier, role);
    const std::optional<QRectF> elementFrame = frame(element);
    const QString diagnostic = QStringLiteral("hitError=0 hitFrame=") +
                               (elementFrame ? ScreenGeometry::rectDescription(*elementFrame) : QStringLiteral("nil")) +
                               QStringLiteral(" chain=[") + chain.join(QStringLiteral(" | ")) + QLatin1Char(']');
    return MissionControlHitAttributes{identifier, role, elementFrame, diagnostic, pickup};
}

// Walks the placeholder's siblings in child order and answers with the first ordinary Space item
// whose frame contains the point.
MissionControlHitAttributes MissionControlHitReader::resolvePlaceholder(const AccessibilityElementHandle &element,
                                                                        const QPointF &point,
                                                                        const QString &placeholder,
                                                                        const QSet<quint64> &fullScreenSpaceIDs,
                                                                        bool nativeWindowPickup) const
{
    const std::optional<AccessibilityElementHandle> parent = elementAttribute(QStringLiteral("AXParent"), element);
    if (!parent) {
        return unresolved(QStringLiteral("preview-parent=unavailable"), nativeWindowPickup);
    }
    const AccessibilityAttributeResult children =
        m_accessibility->copyAttributeValue(*parent, QStringLiteral("AXChildren"));
    // A children value that is not a list of elements counts as a failed read.
    const std::optional<QList<AccessibilityElementHandle>> siblings =
        children.error == AccessibilityError::success && children.value ? children.value->toElements() : std::nullopt;
    if (!siblings) {
        return unresolved(QStringLiteral("preview-children=unavailable"), nativeWindowPickup);
    }

    // The placeholder is drawn over a desktop's thumbnail: the click belongs to the desktop under the point.
    for (const AccessibilityElementHandle &sibling : *siblings) {
        const std::optional<QString> identifier = stringAttribute(QStringLiteral("AXIdentifier"), sibling);
        // Skips siblings with no identifier, without ".space.", or that are full-screen
        // placeholders themselves, the hit placeholder included.
        if (!identifier || !identifier->contains(spaceMarker) ||
            MissionControlPointerHit::isFullScreenPlaceholder(identifier, fullScreenSpaceIDs)) {
            continue;
        }
        const std::optional<QRectF> siblingFrame = frame(sibling);
        // The point and the sibling frame are both in accessibility coordinates, so they are
        // compared without flipping.
        if (siblingFrame && ScreenGeometry::containsPoint(*siblingFrame, point)) {
            // The role is set to AXButton rather than read from the sibling.
            return MissionControlHitAttributes{identifier, QStringLiteral("AXButton"), siblingFrame,
                                               QStringLiteral("coveredBy=") + placeholder +
                                                   QStringLiteral(" resolved=desktop-preview"),
                                               nativeWindowPickup};
        }
    }
    // With no desktop under the point, the answer becomes the display's background without a
    // frame, so kind() reports background.
    return MissionControlHitAttributes{QStringLiteral("mc.display"), QStringLiteral("AXGroup"), std::nullopt,
                                       QStringLiteral("excludedFullScreenPlaceholder=") + placeholder +
                                           QStringLiteral(" resolved=background"),
                                       nativeWindowPickup};
}

bool MissionControlHitReader::nativeWindowPickup(const AccessibilityElementHandle &element) const
{
    // Only a successful read of "wid" can lead to true.
    const AccessibilityAttributeResult result = m_accessibility->copyAttributeValue(element, QStringLiteral("wid"));
    if (result.error != AccessibilityError::success) {
        return false;
    }
    // A function-local static, created on first use and shared by every reader.
    static const Degradation::Boundary boundary =
        Degradation::boundary(QStringLiteral("MissionControlNativeWindowPickup"));
    const std::optional<AccessibilityValue> number =
        boundary.require(result.value && result.value->isNumber() ? result.value : std::nullopt,
                         QStringLiteral("Invalid native window ID; no drag pickup"));
    if (!number) {
        return false;
    }
    // Compared before any narrowing: a number outside the signed 64-bit range is simply no window.
    if (const std::optional<double> real = number->toReal()) {
        // Real values are range-checked as doubles: 0.5 and 4294967296.0 give false, and
        // 4294967295.0 gives true.
        return *real >= 1 && *real < double(windowNumberLimit);
    }
    // Without a real value an integer is used; failing that, a boolean counts as 1 or 0, so true
    // is window 1 and false is no window.
    const qint64 windowNumber = number->toInteger().value_or(number->toBool().value_or(false) ? 1 : 0);
    return windowNumber > 0 && windowNumber < windowNumberLimit;
}

QStringList MissionControlHitReader::ancestorChain(const AccessibilityElementHandle &element,
                                                   const std::optional<QString> &identifier,
                                                   const std::optional<QString> &role) const
{
    const QString nil = QStringLiteral("nil");
    QStringList chain;
    AccessibilityElementHandle current = element;
    // Covers levels 0 through 7, at most eight entries, and stops early at the first element whose
    // parent cannot be read.
    for (int level = 0; level <= deepestChainLevel; ++level) {
        // The element's own identifier and role were just read.
        const std::optional<QString> currentRole =
            level == 0 ? role : stringAttribute(QStringLiteral("AXRole"), current);
        const std::optional<QString> currentIdentifier =
            level == 0 ? identifier : stringAttribute(QStringLiteral("AXIdentifier"), current);
        // Subrole and title are read at every level. An entry looks like
        // 1:role=AXGroup,subrole=nil,id=mc.spaces,title=nil.
        chain.append(QString::number(level) + QStringLiteral(":role=") + currentRole.value_or(nil) +
                     QStringLiteral(",subrole=") + stringAttribute(QStringLiteral("AXSubrole"), current).value_or(nil) +
                     QStringLiteral(",id=") + currentIdentifier.value_or(nil) + QStringLiteral(",title=") +
                     stringAttribute(QStringLiteral("AXTitle"), current).value_or(nil));
        // Checked before the parent read, so the last level costs no extra AXParent request.
        if (level == deepestChainLevel) {
            break;
        }
        const std::optional<AccessibilityElementHandle> parent = elementAttribute(QStringLiteral("AXParent"), current);
        if (!parent) {
            break;
        }
        current = *parent;
    }
    return chain;
}

std::optional<QString> MissionControlHitReader::stringAttribute(const QString &attribute,
                                                                const AccessibilityElementHandle &element) const
{
    const AccessibilityAttributeResult result = m_accessibility->copyAttributeValue(element, attribute);
    if (result.error != AccessibilityError::success || !result.value) {
        return std::nullopt;
    }
    return result.value->toText();
}

std::optional<AccessibilityElementHandle>
MissionControlHitReader::elementAttribute(const QString &attribute, const AccessibilityElementHandle &element) const
{
    const AccessibilityAttributeResult result = m_accessibility->copyAttributeValue(element, attribute);
    if (result.error != AccessibilityError::success || !result.value) {
        return std::nullopt;
    }
    std::optional<AccessibilityElementHandle> found = result.value->toElement();
    // A successful read that yields a null element is turned into none, so the chain walk and the
    // placeholder lookup never continue from a null parent.
    if (found && found->isNull()) {
        return std::nullopt;
    }
    return found;
}

std::optional<QRectF> MissionControlHitReader::frame(const AccessibilityElementHandle &element) const
{
    const AccessibilityAttributeResult position =
        m_accessibility->copyAttributeValue(element, QStringLiteral("AXPosition"));
    const AccessibilityAttributeResult size = m_accessibility->copyAttributeValue(element, QStringLiteral("AXSize"));
    // Both attributes are always requested, even when the first read failed.
    if (position.error != AccessibilityError::success || size.error != AccessibilityError::success || !position.value ||
        !size.value) {
        return std::nullopt;
    }
    const std::optional<QPointF> origin = position.value->toPoint();
    const std::optional<QSizeF> extent = size.value->toSize();
    if (!origin || !extent) {
        return std::nullopt;
    }
    // Kept in accessibility coordinates, unflipped, as MissionControlHitAttributes expects.
    return QRectF(*origin, *extent);
}

} // namespace QuilletKit
