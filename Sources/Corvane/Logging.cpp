/*
 * Defines the three categories declared in the header, each enabled for warnings and above.
 */
#include "Corvane/Logging.h"

namespace Corvane {

Q_LOGGING_CATEGORY(feedUpdaterLog, "Corvane.FeedUpdater", QtWarningMsg)
Q_LOGGING_CATEGORY(appUpdateControllerLog, "Corvane.AppUpdateController", QtWarningMsg)
Q_LOGGING_CATEGORY(launchAtStartupLog, "Corvane.LaunchAtStartup", QtWarningMsg)

} // namespace Corvane
