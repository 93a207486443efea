/*
 * Gives every panel it makes the factory's one tracker. It appends the panel's id and a weak
 * pointer to m_made, so ids may repeat and lookups scan that list.
 */
#include "QuilletKit/Overlay/Presentation/StubbedOverlayPanelFactory.h"

#include <algorithm>

namespace QuilletKit {

StubbedOverlayPanelFactory::StubbedOverlayPanelFactory()
    : m_tracker(std::make_shared<StubbedOverlayPanel::EventTracker>())
{}

StubbedOverlayPanelFactory::~StubbedOverlayPanelFactory() = default;

std::shared_ptr<OverlayPanelAPI> StubbedOverlayPanelFactory::makeDesktopPanel(const QString &id, DebugLogger)
{
    // The debug logger is dropped.
    return make(id);
}

std::shared_ptr<OverlayPanelAPI> StubbedOverlayPanelFactory::makeUnavailablePanel()
{
    return make(QStringLiteral("unavailable"));
}

std::shared_ptr<StubbedOverlayPanel::EventTracker> StubbedOverlayPanelFactory::track_panelEvents()
{
    // Panels made earlier already hold this tracker, so recording starts for them too.
    m_tracker->start();
    return m_tracker;
}

std::shared_ptr<OverlayPanelAPI> StubbedOverlayPanelFactory::make(const QString &id)
{
    auto panel = std::make_shared<StubbedOverlayPanel>(id, m_tracker);
    m_made.append({id, panel});
    return panel;
}

std::shared_ptr<StubbedOverlayPanel> StubbedOverlayPanelFactory::panel(const QString &id) const
{
    // Scanning from the back finds the latest panel for the id. If that one was released, lock
    // gives null and older panels with the same id are not tried.
    for (auto it = m_made.crbegin(); it != m_made.crend(); ++it) {
        if (it->first == id) {
            return it->second.lock();
        }
    }
    return nullptr;
}

int StubbedOverlayPanelFactory::madeCount(const QString &id) const
{
    // Counts every panel ever made for the id, released or not: after making "a", "b" and "a", the
    // count for "a" is 2.
    return int(std::count_if(m_made.cbegin(), m_made.cend(), [&id](const auto &made) { return made.first == id; }));
}

} // namespace QuilletKit
