#pragma once

#include "QuilletKit/MissionControl/AccessibilityElementHandle.h"
#include "QuilletKit/MissionControl/AccessibilityValue.h"
#include "QuilletKit/MissionControl/MissionControlHitAccessibilityAPI.h"
#include "QuilletKit/MissionControl/MissionControlHitAttributes.h"
#include "QuilletKit/Spaces/ActiveDesktopReader.h"

#include <QHash>
#include <QList>
#include <QPointF>
#include <QSet>

#include <memory>
#include <optional>

namespace QuilletKit {

// Tells what element of Mission Control lies under a point, for the pointer tap's click and drag decisions. It asks
// the window manager for the element at the point (on every system version), notes whether the element carries a
// native window a drag would pick up, and replaces a hit on a full-screen Space's placeholder thumbnail by what the
// click really reaches: the desktop thumbnail drawn over the point, or else the display's background. Every failure
// still yields an answer, whose diagnostic says which step gave up.
//
// A stateless value, called synchronously on the main thread; each call makes a bounded number of requests to the
// window manager: one lookup and one window-number read, then at most eight levels of ancestors, or, for a
// placeholder, its parent's child list and each child's identifier and frame. The window server is asked for the
// full-screen Spaces only when the element is an item of a Space.
class MissionControlHitReader
{
public:
    // Over the window manager's accessibility. `spaceReader` tells which Spaces are full-screen Spaces.
    MissionControlHitReader(std::shared_ptr<MissionControlHitAccessibilityAPI> accessibility,
                            ActiveDesktopReader spaceReader);

    // In memory: elements are the application elements of process numbers (see nullElement()). The window manager
    // is process 1; each hit test takes the next entry of `hitElementIDs` as the element at the point, and an empty
    // list answers "no value". An attribute missing from `attributes` answers "no value".
    static MissionControlHitReader create_null(QHash<qint32, QHash<QString, AccessibilityValue>> attributes,
                                               QList<qint32> hitElementIDs, ActiveDesktopReader spaceReader);
    // The in-memory implementation's element of a process number, for attribute values that point at elements.
    static AccessibilityElementHandle nullElement(qint32 processIdentifier);

    // `point` in the global coordinates of mouse events, which are accessibility coordinates.
    MissionControlHitAttributes hit(const QPointF &point) const;

private:
    class StubbedAccessibilityAPI;

    MissionControlHitAttributes resolvePlaceholder(const AccessibilityElementHandle &element, const QPointF &point,
                                                   const QString &placeholder, const QSet<quint64> &fullScreenSpaceIDs,
                                                   bool nativeWindowPickup) const;
    bool nativeWindowPickup(const AccessibilityElementHandle &element) const;
    QStringList ancestorChain(const AccessibilityElementHandle &element, const std::optional<QString> &identifier,
                              const std::optional<QString> &role) const;
    std::optional<QString> stringAttribute(const QString &attribute, const AccessibilityElementHandle &element) const;
    std::optional<AccessibilityElementHandle> elementAttribute(const QString &attribute,
                                                               const AccessibilityElementHandle &element) const;
    std::optional<QRectF> frame(const AccessibilityElementHandle &element) const;

    std::shared_ptr<MissionControlHitAccessibilityAPI> m_accessibility;
    ActiveDesktopReader m_spaceReader;
};

} // namespace QuilletKit
