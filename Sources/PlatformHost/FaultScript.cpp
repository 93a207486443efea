#include "PlatformHost/FaultScript.h"

#include "PlatformHost/SimulatedDesktop.h"

namespace PlatformHost {

FaultScript::FaultScript(SimulatedDesktop &desktop)
    : m_desktop(desktop)
{}

void FaultScript::setSpacesFrameworkAvailable(bool available)
{
    WindowServer &server = m_desktop.windowServer();
    QMutexLocker locker(&server.m_mutex);
    server.m_frameworkAvailable = available;
}

void FaultScript::setSpacesSymbolAvailable(const QString &symbol, bool available)
{
    WindowServer &server = m_desktop.windowServer();
    QMutexLocker locker(&server.m_mutex);
    if (available) {
        server.m_missingSymbols.remove(symbol);
    } else {
        server.m_missingSymbols.insert(symbol);
    }
}

void FaultScript::setManagedDisplaySpacesAnswer(const std::optional<Value> &answer)
{
    WindowServer &server = m_desktop.windowServer();
    QMutexLocker locker(&server.m_mutex);
    server.m_inventoryAnswer.emplace(answer);
}

void FaultScript::clearManagedDisplaySpacesAnswer()
{
    WindowServer &server = m_desktop.windowServer();
    QMutexLocker locker(&server.m_mutex);
    server.m_inventoryAnswer.reset();
}

void FaultScript::setActiveMenuBarDisplayAnswer(const std::optional<Value> &answer)
{
    WindowServer &server = m_desktop.windowServer();
    QMutexLocker locker(&server.m_mutex);
    server.m_activeDisplayAnswer.emplace(answer);
}

void FaultScript::clearActiveMenuBarDisplayAnswer()
{
    WindowServer &server = m_desktop.windowServer();
    QMutexLocker locker(&server.m_mutex);
    server.m_activeDisplayAnswer.reset();
}

} // namespace PlatformHost
