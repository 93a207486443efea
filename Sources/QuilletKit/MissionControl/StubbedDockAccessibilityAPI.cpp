/*
 * Answers accessibility reads from configured readings in memory. application() selects a reading
 * and installs it, and copyAttributeValue() and copyAttributeNames() answer from that reading
 * until the next application() call. Installing keys each element's attributes by the hash the
 * element reports, so every lookup goes through hash() and any configured hash overrides. The
 * strip list's children can come from a separate answer sequence that is checked before the table.
 * All changing state sits behind one recursive mutex, because screenNames() calls screenFrames()
 * while it holds the lock.
 */
#include "QuilletKit/MissionControl/StubbedDockAccessibilityAPI.h"

#include <QMutexLocker>

namespace QuilletKit {

namespace {

// A handle reference that is only an identifier. Two references match only when both are of this
// kind and their identifiers are equal.
class StubbedElement final : public AccessibilityElementHandle::Reference
{
public:
    explicit StubbedElement(qint32 id)
        : m_id(id)
    {}

    qint32 id() const { return m_id; }

    bool refersToSameElement(const Reference &other) const override
    {
        const auto *stubbed = dynamic_cast<const StubbedElement *>(&other);
        return stubbed && stubbed->m_id == m_id;
    }
    // The identifier's bits read as unsigned 32, so -1 hashes to 4294967295 rather than a
    // sign-extended 64-bit value.
    quint64 identityHash() const override { return quint32(m_id); }

private:
    qint32 m_id;
};

AccessibilityValue text(const QString &value)
{
    return AccessibilityValue::fromText(value);
}

AccessibilityValue elements(const QList<qint32> &ids)
{
    QList<AccessibilityElementHandle> handles;
    handles.reserve(ids.size());
    for (qint32 id : ids) {
        handles.append(StubbedDockAccessibilityAPI::element(id));
    }
    return AccessibilityValue::fromElements(handles);
}

} // namespace

StubbedDockAccessibilityAPI::StubbedDockAccessibilityAPI(Configuration configuration)
    : m_configuration(std::move(configuration))
{}

AccessibilityElementHandle StubbedDockAccessibilityAPI::element(qint32 id)
{
    // Each call makes a new reference, and handles made for the same identifier still match
    // through refersToSameElement.
    return AccessibilityElementHandle(std::make_shared<StubbedElement>(id));
}

std::optional<qint32> StubbedDockAccessibilityAPI::elementID(const AccessibilityElementHandle &element)
{
    // A handle from any other API fails the cast and has no identifier.
    if (const auto *stubbed = dynamic_cast<const StubbedElement *>(element.reference())) {
        return stubbed->id();
    }
    return std::nullopt;
}

void StubbedDockAccessibilityAPI::dismissMissionControl()
{
    QMutexLocker locker(&m_mutex);
    // Nothing in this class resets the flag, so from now on every application() call answers a
    // null handle.
    m_missionControlDismissed = true;
}

QStringList StubbedDockAccessibilityAPI::requestedBundleIdentifiers() const
{
    QMutexLocker locker(&m_mutex);
    return m_requestedBundleIdentifiers;
}

quint64 StubbedDockAccessibilityAPI::hash(const AccessibilityElementHandle &element)
{
    // The configuration never changes: no lock needed.
    if (!m_configuration.elementHashes.isEmpty()) {
        const std::optional<qint32> id = elementID(element);
        // A configured hash replaces the identity hash, so one element can report another
        // element's hash and share its attribute entry.
        if (id && m_configuration.elementHashes.contains(*id)) {
            return m_configuration.elementHashes.value(*id);
        }
    }
    return element.identityHash();
}

QList<IdentifiedScreen> StubbedDockAccessibilityAPI::screenFrames()
{
    QMutexLocker locker(&m_mutex);
    // With no displays configured, the single default screen is answered.
    return m_configuration.displays.value_or(QList<IdentifiedScreen>{
        {QStringLiteral("nullable-screen-0"), QRectF(0, 0, 1512, 982), QStringLiteral("Nullable Screen 0")}});
}

QList<IdentifiedScreen> StubbedDockAccessibilityAPI::fullScreenFrames()
{
    return screenFrames();
}

QMap<QString, QString> StubbedDockAccessibilityAPI::screenNames()
{
    QMutexLocker locker(&m_mutex);
    if (m_configuration.displayNames) {
        return *m_configuration.displayNames;
    }
    QMap<QString, QString> names;
    // screenFrames() takes the same mutex a second time, which the recursive mutex allows. Each
    // default name is the screen's identifier.
    for (const IdentifiedScreen &screen : screenFrames()) {
        names.insert(screen.identifier, screen.identifier);
    }
    return names;
}

AccessibilityElementHandle StubbedDockAccessibilityAPI::application(const QString &bundleIdentifier)
{
    QMutexLocker locker(&m_mutex);
    // The request is logged before any early return, so it is recorded even when Mission Control
    // is dismissed or there are no readings.
    m_requestedBundleIdentifiers.append(bundleIdentifier);
    const qsizetype count = readingCount();
    // A dismissed stub, or one with no readings, answers a null handle and keeps the current
    // reading.
    if (m_missionControlDismissed || count == 0) {
        return {};
    }
    // The clamp serves the last reading again once the list runs out. With three readings,
    // successive calls get indices 0, 1, 2, 2, 2.
    const qsizetype index = std::min(m_nextReading, count - 1);
    m_nextReading = index + 1;
    // A reading served again is installed once.
    if (!m_installedReadings.contains(index)) {
        m_installedReadings.insert(index, install(m_configuration.attributeReadings
                                                      ? m_configuration.attributeReadings->at(index)
                                                      : syntheticReading(index)));
    }
    m_current = m_installedReadings.value(index);
    // The cached lookup belongs to the previous reading and would keep answering from it.
    m_lastLookupHash.reset();
    m_lastLookup = nullptr;
    // An index with no children answers gets an empty list, so reads fall through to the attribute
    // table.
    m_childrenAnswers = m_configuration.desktopChildrenReadings.value(index);
    m_nextChildrenAnswer = 0;

    // When running applications are configured, the bundle identifier picks the process. An
    // unknown identifier gets a null handle even though the reading is now installed.
    if (m_configuration.runningApplications) {
        const auto process = m_configuration.runningApplications->constFind(bundleIdentifier);
        if (process == m_configuration.runningApplications->cend()) {
            return {};
        }
        return element(*process);
    }
    if (!m_current->applicationID) {
        return {};
    }
    return element(*m_current->applicationID);
}

AccessibilityAttributeResult StubbedDockAccessibilityAPI::copyAttributeValue(const AccessibilityElementHandle &element,
                                                                             const QString &attribute)
{
    QMutexLocker locker(&m_mutex);
    // Only AXChildren reads of the strip list use the sequence. The index stops at the last entry,
    // so the last answer repeats.
    if (m_nextChildrenAnswer < m_childrenAnswers.size() && attribute == QLatin1String("AXChildren") &&
        elementID(element) == spacesListID) {
        const QList<qint32> answer = m_childrenAnswers.at(m_nextChildrenAnswer);
        if (m_nextChildrenAnswer + 1 < m_childrenAnswers.size()) {
            ++m_nextChildrenAnswer;
        }
        return {AccessibilityError::success, elements(answer)};
    }
    // An unknown element, or any read made before application() has installed a reading, answers
    // noValue.
    const InstalledElement *entry = installed(element);
    if (!entry) {
        return {AccessibilityError::noValue, std::nullopt};
    }
    const auto value = entry->attributes.constFind(attribute);
    if (value == entry->attributes.cend()) {
        return {AccessibilityError::noValue, std::nullopt};
    }
    return {AccessibilityError::success, *value};
}

AccessibilityAttributeResult StubbedDockAccessibilityAPI::copyAttributeNames(const AccessibilityElementHandle &element)
{
    QMutexLocker locker(&m_mutex);
    const InstalledElement *entry = installed(element);
    // Reading names always succeeds, and an unknown element gets an empty array.
    return {AccessibilityError::success, entry ? entry->names : AccessibilityValue::fromArray({})};
}

const StubbedDockAccessibilityAPI::InstalledElement *
StubbedDockAccessibilityAPI::installed(const AccessibilityElementHandle &element)
{
    if (!m_current) {
        return nullptr;
    }
    const quint64 elementHash = hash(element);
    // The lookup runs again only when the hash changes, and a miss is cached as null. The pointer
    // stays valid because an installed reading is const once built.
    if (m_lastLookupHash != elementHash) {
        const auto found = m_current->elements.constFind(elementHash);
        m_lastLookupHash = elementHash;
        m_lastLookup = found == m_current->elements.cend() ? nullptr : &found.value();
    }
    return m_lastLookup;
}

std::shared_ptr<const StubbedDockAccessibilityAPI::InstalledReading>
StubbedDockAccessibilityAPI::install(const AttributeReading &reading)
{
    // Attributes follow the element's reported hash, so that a process's application element can stand for the
    // reading's "mc" group by reporting that group's hash.
    auto installed = std::make_shared<InstalledReading>();
    installed->applicationID = reading.applicationID;
    installed->elements.reserve(reading.attributes.size());
    for (auto it = reading.attributes.cbegin(); it != reading.attributes.cend(); ++it) {
        QList<AccessibilityValue> names;
        names.reserve(it.value().size());
        for (auto attribute = it.value().cbegin(); attribute != it.value().cend(); ++attribute) {
            names.append(text(attribute.key()));
        }
        // Both the identifier's attributes and its names go under the hash it reports. If two
        // identifiers report the same hash, the later insert overwrites the earlier one.
        installed->elements.insert(hash(element(it.key())), {it.value(), AccessibilityValue::fromArray(names)});
    }
    return installed;
}

qsizetype StubbedDockAccessibilityAPI::readingCount() const
{
    // When complete readings are configured, they replace the synthetic ones even if desktop
    // readings are also given.
    return m_configuration.attributeReadings ? m_configuration.attributeReadings->size()
                                             : m_configuration.desktopReadings.size();
}

StubbedDockAccessibilityAPI::AttributeReading StubbedDockAccessibilityAPI::syntheticReading(qsizetype index) const
{
    // The title and unreadable lists may be shorter than the desktop readings, and a missing index
    // gives an empty set.
    const QList<Desktop> desktops = m_configuration.desktopReadings.at(index);
    const QHash<qint32, QString> titles = m_configuration.desktopTitlesReadings.value(index);
    const QSet<qint32> unreadable = m_configuration.unreadableDesktopIDs.value(index);

    AttributeReading reading{missionControlGroupID, {}};
    QList<qint32> desktopIDs;
    for (const Desktop &desktop : desktops) {
        // An unreadable desktop still appears among the list's children but has no table entry, so
        // reads of it answer noValue.
        desktopIDs.append(desktop.id);
        if (unreadable.contains(desktop.id)) {
            continue;
        }
        QMap<QString, AccessibilityValue> attributes{
            {QStringLiteral("AXRole"), text(QStringLiteral("AXButton"))},
            {QStringLiteral("AXPosition"), AccessibilityValue::fromPoint(desktop.frame.topLeft())},
            {QStringLiteral("AXSize"), AccessibilityValue::fromSize(desktop.frame.size())},
            {QStringLiteral("AXChildren"), elements({})},
        };
        if (titles.contains(desktop.id)) {
            attributes.insert(QStringLiteral("AXTitle"), text(titles.value(desktop.id)));
        }
        reading.attributes.insert(desktop.id, attributes);
    }
    // These entries are inserted after the desktops, so a desktop configured with identifier -1,
    // -2 or -3 is overwritten.
    reading.attributes.insert(missionControlGroupID, {{QStringLiteral("AXRole"), text(QStringLiteral("AXGroup"))},
                                                      {QStringLiteral("AXIdentifier"), text(QStringLiteral("mc"))},
                                                      {QStringLiteral("AXChildren"), elements({spacesGroupID})}});
    reading.attributes.insert(spacesGroupID, {{QStringLiteral("AXRole"), text(QStringLiteral("AXGroup"))},
                                              {QStringLiteral("AXIdentifier"), text(QStringLiteral("mc.spaces"))},
                                              {QStringLiteral("AXChildren"), elements({spacesListID})}});
    reading.attributes.insert(spacesListID, {{QStringLiteral("AXRole"), text(QStringLiteral("AXList"))},
                                             {QStringLiteral("AXIdentifier"), text(QStringLiteral("mc.spaces.list"))},
                                             {QStringLiteral("AXChildren"), elements(desktopIDs)}});
    return reading;
}

} // namespace QuilletKit
