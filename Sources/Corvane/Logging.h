#pragma once

#include <QLoggingCategory>

namespace Corvane {

// One category per service of the inspector kit, "Corvane.<service>", warnings and above by default. A line
// reads "<service>: <message>".
Q_DECLARE_LOGGING_CATEGORY(feedUpdaterLog)
Q_DECLARE_LOGGING_CATEGORY(appUpdateControllerLog)
Q_DECLARE_LOGGING_CATEGORY(launchAtStartupLog)

} // namespace Corvane
