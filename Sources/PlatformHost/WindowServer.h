#pragma once

#include "PlatformHost/Value.h"

#include <QAtomicInt>
#include <QMutex>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

namespace PlatformHost {

class SimulatedDesktop;
class SpacesFramework;

// The window server's Spaces data, reached the way the platform offers it: the private framework is opened by
// path, its functions are looked up by name, and every query goes through a connection. Opening the framework
// stands in for the dynamic loader; the handle closes when it is dropped. Safe from any thread.
class WindowServer
{
public:
    explicit WindowServer(SimulatedDesktop &desktop);

    static QString frameworkPath();
    static QString mainConnectionIdSymbol();
    static QString copyManagedDisplaySpacesSymbol();
    static QString copyActiveMenuBarDisplayIdentifierSymbol();

    // None when the framework is missing (by scripting) or the path is not the framework's.
    std::unique_ptr<SpacesFramework> openFramework(const QString &path);
    // Handles not yet closed: a caller that keeps nothing between queries leaves this at 0.
    int openFrameworkCount() const;

private:
    friend class SpacesFramework;
    friend class FaultScript;

    bool hasSymbol(const QString &name) const;
    qint32 connectionId() const;
    std::optional<Value> managedDisplaySpaces() const;
    std::optional<Value> activeMenuBarDisplayIdentifier() const;

    SimulatedDesktop &m_desktop;
    QAtomicInt m_openHandles;

    // Faults, set through FaultScript.
    mutable QMutex m_mutex;
    bool m_frameworkAvailable = true;
    QSet<QString> m_missingSymbols;
    std::optional<std::optional<Value>> m_inventoryAnswer;
    std::optional<std::optional<Value>> m_activeDisplayAnswer;
};

} // namespace PlatformHost
