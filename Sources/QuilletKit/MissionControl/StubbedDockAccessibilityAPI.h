#pragma once

#include "QuilletKit/MissionControl/DockAccessibilityAPI.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QRecursiveMutex>
#include <QSet>

#include <memory>
#include <optional>

namespace QuilletKit {

// Mission Control's accessibility side in memory, for tests of everything that reads the strip.
//
// Elements are named by 32-bit identifiers. Each call of application() takes the next configured reading (the last
// one is served again and again) and answers attribute reads from it until the next call. A reading is either
// synthetic, made from a list of desktops (the application element -1 is the group "mc", holding the group
// "mc.spaces" -2, holding the list "mc.spaces.list" -3, holding one "AXButton" per desktop with its accessibility
// frame and title; a desktop listed as unreadable has no attributes at all), or a complete attribute table.
// Every operation is serialised, so readings may run on any thread.
class StubbedDockAccessibilityAPI final : public DockAccessibilityAPI
{
public:
    static constexpr qint32 missionControlGroupID = -1;
    static constexpr qint32 spacesGroupID = -2;
    static constexpr qint32 spacesListID = -3;

    struct Desktop
    {
        qint32 id = 0;
        // Accessibility coordinates: origin top-left of the first screen, y down.
        QRectF frame;
    };
    using AttributeTable = QHash<qint32, QMap<QString, AccessibilityValue>>;
    struct AttributeReading
    {
        std::optional<qint32> applicationID;
        AttributeTable attributes;
    };

    struct Configuration
    {
        // One list of desktops per synthetic reading.
        QList<QList<Desktop>> desktopReadings{};
        // Per reading, desktop identifier to title.
        QList<QHash<qint32, QString>> desktopTitlesReadings{};
        // Per reading, the desktops whose elements carry no attributes.
        QList<QSet<qint32>> unreadableDesktopIDs{};
        // Per reading, successive answers to reads of the strip list's children (the last answer repeats).
        QList<QList<QList<qint32>>> desktopChildrenReadings{};
        // Complete readings instead of the synthetic ones.
        std::optional<QList<AttributeReading>> attributeReadings{};
        // The screens, visible and full frames alike. Default: one 1512 x 982 screen "nullable-screen-0".
        std::optional<QList<IdentifiedScreen>> displays{};
        // Default: each display named by its identifier.
        std::optional<QMap<QString, QString>> displayNames{};
        // Bundle identifier to process: the application element is that process's. Without it, a reading's own
        // application element is answered for any bundle identifier.
        std::optional<QHash<QString, qint32>> runningApplications{};
        // Element identifier to the hash reported for it; others hash to their identifier's 32 bits.
        QHash<qint32, quint64> elementHashes{};
    };

    explicit StubbedDockAccessibilityAPI(Configuration configuration);

    static AccessibilityElementHandle element(qint32 id);
    // The identifier behind a handle this class made; none for any other handle.
    static std::optional<qint32> elementID(const AccessibilityElementHandle &element);

    // Mission Control closed: no application element from now on.
    void dismissMissionControl();
    // Bundle identifiers asked for, in order.
    QStringList requestedBundleIdentifiers() const;

    quint64 hash(const AccessibilityElementHandle &element) override;
    QList<IdentifiedScreen> screenFrames() override;
    QList<IdentifiedScreen> fullScreenFrames() override;
    QMap<QString, QString> screenNames() override;
    AccessibilityElementHandle application(const QString &bundleIdentifier) override;
    AccessibilityAttributeResult copyAttributeValue(const AccessibilityElementHandle &element,
                                                    const QString &attribute) override;
    AccessibilityAttributeResult copyAttributeNames(const AccessibilityElementHandle &element) override;

private:
    AttributeReading syntheticReading(qsizetype index) const;
    qsizetype readingCount() const;
    struct InstalledElement
    {
        QMap<QString, AccessibilityValue> attributes;
        // The attribute names as copyAttributeNames() answers them, made once per reading.
        AccessibilityValue names;
    };
    struct InstalledReading
    {
        std::optional<qint32> applicationID;
        // By reported element hash.
        QHash<quint64, InstalledElement> elements;
    };
    std::shared_ptr<const InstalledReading> install(const AttributeReading &reading);
    const InstalledElement *installed(const AccessibilityElementHandle &element);

    const Configuration m_configuration;
    mutable QRecursiveMutex m_mutex;
    qsizetype m_nextReading = 0;
    bool m_missionControlDismissed = false;
    QHash<qsizetype, std::shared_ptr<const InstalledReading>> m_installedReadings;
    std::shared_ptr<const InstalledReading> m_current;
    // The element last looked up in m_current: a reader asks for several attributes of one element in a row.
    std::optional<quint64> m_lastLookupHash;
    const InstalledElement *m_lastLookup = nullptr;
    QList<QList<qint32>> m_childrenAnswers;
    qsizetype m_nextChildrenAnswer = 0;
    QStringList m_requestedBundleIdentifiers;
};

} // namespace QuilletKit
