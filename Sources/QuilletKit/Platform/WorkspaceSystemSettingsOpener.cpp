#include "QuilletKit/Platform/WorkspaceSystemSettingsOpener.h"

#include <QDesktopServices>

namespace QuilletKit {

void WorkspaceSystemSettingsOpener::openSettings(const QUrl &url)
{
    QDesktopServices::openUrl(url);
}

} // namespace QuilletKit
