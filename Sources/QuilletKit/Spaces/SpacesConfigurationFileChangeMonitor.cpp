#include "QuilletKit/Spaces/SpacesConfigurationFileChangeMonitor.h"

#include <QFileInfo>
#include <QFileSystemWatcher>

namespace QuilletKit {

SpacesConfigurationFileChangeMonitor::SpacesConfigurationFileChangeMonitor(const QString &filePath)
    : m_directoryPath(QFileInfo(filePath).absolutePath())
{}

SpacesConfigurationFileChangeMonitor::~SpacesConfigurationFileChangeMonitor() = default;

void SpacesConfigurationFileChangeMonitor::start(std::function<void(DesktopTopologyChangeSource)> onChange)
{
    stop();
    auto watcher = std::make_unique<QFileSystemWatcher>();
    if (!QFileInfo(m_directoryPath).isDir() || !watcher->addPath(m_directoryPath)) {
        return;
    }
    // Which entry changed is not looked at: the system rewrites the file by replacing it, and any change in the
    // folder is cheap to over-report.
    QObject::connect(watcher.get(), &QFileSystemWatcher::directoryChanged, watcher.get(),
                     [onChange = std::move(onChange)] { onChange(DesktopTopologyChangeSource::spacesFile); });
    m_watcher = std::move(watcher);
}

void SpacesConfigurationFileChangeMonitor::stop()
{
    m_watcher.reset();
}

} // namespace QuilletKit
