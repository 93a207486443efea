/*
 * Answers Spaces queries for the simulated window server, as a SpacesFramework handle asks them.
 * The framework opens only at its own path, and only three symbol names are known. Each answer is
 * either a fault set through FaultScript or is built fresh from the SimulatedDesktop's scenario,
 * as a Value list of display dictionaries, each holding its identifier, its Spaces and, when
 * valid, its current Space. The mutex guards only the fault state; the scenario is read after the
 * lock is released.
 */
#include "PlatformHost/WindowServer.h"

#include "PlatformHost/Screens.h"
#include "PlatformHost/SimulatedDesktop.h"
#include "PlatformHost/SpacesFramework.h"

namespace PlatformHost {

namespace {

// A space's uuid is given as a string and its type as a plain integer.
Value spaceDictionary(const HostSpace &space)
{
    return ValueMap{
        {QStringLiteral("uuid"), Value(Screens::uuidString(space.uuid))},
        {QStringLiteral("type"), Value(int(space.type))},
        {QStringLiteral("ManagedSpaceID"), Value(space.managedSpaceId)},
    };
}

Value displayDictionary(const QString &identifier, const HostDisplay &display)
{
    ValueList spaces;
    for (const HostSpace &space : display.spaces) {
        spaces.append(spaceDictionary(space));
    }
    ValueMap entry{
        {QStringLiteral("Display Identifier"), Value(identifier)},
        {QStringLiteral("Spaces"), Value(spaces)},
    };
    // The current Space is added only for an index inside the list: with two Spaces, index 2 or -1
    // leaves the key out.
    if (display.currentSpace >= 0 && display.currentSpace < display.spaces.size()) {
        entry.insert(QStringLiteral("Current Space"), spaceDictionary(display.spaces.at(display.currentSpace)));
    }
    return entry;
}

} // namespace

// Keeps a reference, so the desktop must outlive the server.
WindowServer::WindowServer(SimulatedDesktop &desktop)
    : m_desktop(desktop)
{}

QString WindowServer::frameworkPath()
{
    return QStringLiteral("/System/Library/PrivateFrameworks/SkyLight.framework/SkyLight");
}

QString WindowServer::mainConnectionIdSymbol()
{
    return QStringLiteral("SLSMainConnectionID");
}

QString WindowServer::copyManagedDisplaySpacesSymbol()
{
    return QStringLiteral("SLSCopyManagedDisplaySpaces");
}

QString WindowServer::copyActiveMenuBarDisplayIdentifierSymbol()
{
    return QStringLiteral("SLSCopyActiveMenuBarDisplayIdentifier");
}

// The lock covers only the fault check; a missing framework or any other path gives no handle.
std::unique_ptr<SpacesFramework> WindowServer::openFramework(const QString &path)
{
    {
        QMutexLocker locker(&m_mutex);
        if (!m_frameworkAvailable || path != frameworkPath()) {
            return nullptr;
        }
    }
    return std::unique_ptr<SpacesFramework>(new SpacesFramework(*this));
}

int WindowServer::openFrameworkCount() const
{
    // A relaxed read, so the count is a snapshot that may change immediately afterwards.
    return m_openHandles.loadRelaxed();
}

bool WindowServer::hasSymbol(const QString &name) const
{
    QMutexLocker locker(&m_mutex);
    // A name outside the three is never found, and a known name is not found once it has been
    // scripted as missing.
    const bool known = name == mainConnectionIdSymbol() || name == copyManagedDisplaySpacesSymbol() ||
                       name == copyActiveMenuBarDisplayIdentifierSymbol();
    return known && !m_missingSymbols.contains(name);
}

qint32 WindowServer::connectionId() const
{
    // Any stable non-zero number: callers only hand it back.
    return 0x5A3D;
}

std::optional<Value> WindowServer::managedDisplaySpaces() const
{
    {
        QMutexLocker locker(&m_mutex);
        // The outer optional says whether a fault answer is set; an inner empty optional makes the
        // query return no value at all.
        if (m_inventoryAnswer) {
            return *m_inventoryAnswer;
        }
    }
    const Scenario scenario = m_desktop.scenario();
    ValueList displays;
    // In this mode only the first display is listed, under the identifier "Main"; otherwise every
    // display is listed under its uuid string. With no displays the answer is an empty list, not
    // an absent value.
    if (scenario.inventoryUsesMainIdentifier) {
        if (!scenario.displays.isEmpty()) {
            displays.append(displayDictionary(QStringLiteral("Main"), scenario.displays.first()));
        }
    } else {
        for (const HostDisplay &display : scenario.displays) {
            displays.append(displayDictionary(Screens::uuidString(display.uuid), display));
        }
    }
    return Value(displays);
}

std::optional<Value> WindowServer::activeMenuBarDisplayIdentifier() const
{
    {
        QMutexLocker locker(&m_mutex);
        if (m_activeDisplayAnswer) {
            return *m_activeDisplayAnswer;
        }
    }
    const Scenario scenario = m_desktop.scenario();
    // An active index outside the display list yields no answer.
    if (scenario.activeDisplay < 0 || scenario.activeDisplay >= scenario.displays.size()) {
        return std::nullopt;
    }
    return Value(Screens::uuidString(scenario.displays.at(scenario.activeDisplay).uuid));
}

} // namespace PlatformHost
