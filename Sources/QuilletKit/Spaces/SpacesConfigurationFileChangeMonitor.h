#pragma once

#include "QuilletKit/Spaces/DesktopTopologyFileChangeMonitoring.h"

#include <QString>

#include <memory>

class QFileSystemWatcher;

namespace QuilletKit {

// Watches the folder that holds the Spaces preferences file and reports every change in it as a change of that
// file: entries added, removed or renamed and attribute changes, of the file or of any other entry. The watch stays
// on the folder it opened until it is stopped; a folder that is missing or cannot be watched leaves the monitor idle
// without a word. Lives on the main thread and reports there.
class SpacesConfigurationFileChangeMonitor final : public DesktopTopologyFileChangeMonitoring
{
public:
    explicit SpacesConfigurationFileChangeMonitor(const QString &filePath);
    ~SpacesConfigurationFileChangeMonitor() override;

    const QString &directoryPath() const { return m_directoryPath; }
    bool isWatching() const { return m_watcher != nullptr; }

    void start(std::function<void(DesktopTopologyChangeSource)> onChange) override;
    void stop() override;

private:
    QString m_directoryPath;
    std::unique_ptr<QFileSystemWatcher> m_watcher;
};

} // namespace QuilletKit
