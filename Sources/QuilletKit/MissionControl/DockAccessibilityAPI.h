#pragma once

#include "QuilletKit/MissionControl/AccessibilityValue.h"
#include "QuilletKit/Platform/ScreenFrameSource.h"

#include <QList>
#include <QMap>
#include <QString>

namespace QuilletKit {

// The operating-system side of Mission Control's snapshot reader: the screens, the application element of the
// process that draws Mission Control, and attribute reads on its elements. Implementations: the system's (over the
// platform's accessibility service) and an in-memory one for tests. Calls block on the other process; they are made
// off the main thread.
class DockAccessibilityAPI
{
public:
    virtual ~DockAccessibilityAPI() = default;

    // The element's hash: what its hash text prints.
    virtual quint64 hash(const AccessibilityElementHandle &element) = 0;
    // Every screen's identifier and visible frame, in screen order (names may be left empty).
    virtual QList<IdentifiedScreen> screenFrames() = 0;
    // Every screen's identifier and full frame.
    virtual QList<IdentifiedScreen> fullScreenFrames() = 0;
    // Screen identifier to localised screen name.
    virtual QMap<QString, QString> screenNames() = 0;
    // The application element of the running application with this bundle identifier; null when none runs.
    virtual AccessibilityElementHandle application(const QString &bundleIdentifier) = 0;
    virtual AccessibilityAttributeResult copyAttributeValue(const AccessibilityElementHandle &element,
                                                            const QString &attribute) = 0;
    // The attribute names as an array of texts.
    virtual AccessibilityAttributeResult copyAttributeNames(const AccessibilityElementHandle &element) = 0;
};

} // namespace QuilletKit
