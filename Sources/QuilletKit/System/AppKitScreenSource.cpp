/*
 * Builds the identified screen list from the simulated desktop's screens. Each screen's device
 * description must yield a display number, the number must yield a persistent UUID, and the UUID's
 * text becomes the identifier, paired with the full or visible frame and the screen's name. A
 * failure at either step is reported and skips only that screen.
 */
#include "QuilletKit/System/AppKitScreenSource.h"

#include "PlatformHost/Screens.h"
#include "PlatformHost/SimulatedDesktop.h"
#include "QuilletKit/Platform/Degradation.h"

#include <cmath>
#include <limits>

namespace QuilletKit {

namespace {

// The display number as an unsigned 32-bit number: a whole number in range, checked before it is narrowed.
std::optional<quint32> displayNumber(const PlatformHost::ValueMap &deviceDescription)
{
    const auto entry = deviceDescription.constFind(PlatformHost::Screens::screenNumberKey());
    if (entry == deviceDescription.cend() || entry->typeId() != PlatformHost::TypeId::Number) {
        return std::nullopt;
    }
    const std::optional<double> value = entry->toDouble();
    const std::optional<quint64> whole = entry->toUInt64();
    // Both readings must agree, so a fractional value such as 2.5 is rejected, and anything above
    // 4294967295 is refused before narrowing.
    if (!value || !whole || double(*whole) != *value || *whole > std::numeric_limits<quint32>::max()) {
        return std::nullopt;
    }
    return quint32(*whole);
}

} // namespace

AppKitScreenSource::AppKitScreenSource(PlatformHost::SimulatedDesktop &desktop)
    : m_desktop(desktop)
{}

QList<IdentifiedScreen> AppKitScreenSource::identifiedScreens(bool fullFrame) const
{
    // One boundary serves the whole call; each skipped screen adds its own report.
    const auto boundary = Degradation::boundary(QStringLiteral("AppKitScreenFrameReader"));
    PlatformHost::Screens &screens = m_desktop.screens();
    QList<IdentifiedScreen> identified;
    for (const PlatformHost::Screen &screen : screens.screens()) {
        const std::optional<quint32> number = displayNumber(screen.deviceDescription);
        if (!number) {
            boundary.report(QStringLiteral("Screen has no display number"));
            continue;
        }
        const std::optional<QUuid> uuid = screens.createUUIDFromDisplayID(*number);
        if (!uuid) {
            boundary.report(QStringLiteral("Screen has no persistent identity"));
            continue;
        }
        identified.append({PlatformHost::Screens::uuidString(*uuid), fullFrame ? screen.frame : screen.visibleFrame,
                           screen.localizedName});
    }
    return identified;
}

} // namespace QuilletKit
