#include "QuilletKit/Overlay/Presentation/SystemOverlayPanelFactory.h"

#include "QuilletKit/Overlay/Presentation/OverlayPanel.h"
#include "QuilletKit/Overlay/Presentation/WindowSystemTranslucency.h"
#include "QuilletKit/Platform/WindowServerAPI.h"

#include <QCoreApplication>

#include <algorithm>
#include <optional>
#include <vector>

namespace QuilletKit {

struct SystemOverlayPanelFactory::Pool
{
    ~Pool()
    {
        for (const Kept &k : kept) {
            delete k.panel;
        }
    }

    void release(OverlayPanel *panel, QString servedID)
    {
        --out;
        panel->hide();
        if (qsizetype(kept.size()) >= mostOut) {
            panel->deleteLater();
            return;
        }
        panel->resetForReuse();
        kept.push_back({panel, std::move(servedID)});
    }

    // The window that last served the same label if one is kept: it stands where the label will stand with the
    // label's outline, so the window system has nothing to move, resize or reshape. Otherwise the most recently
    // released one, without the outline of the label it showed.
    OverlayPanel *take(const QString &id, bool shaped)
    {
        while (!kept.empty()) {
            auto chosen = std::find_if(kept.begin(), kept.end(), [&id](const Kept &k) { return k.servedID == id; });
            const bool sameLabel = chosen != kept.end();
            if (!sameLabel) {
                chosen = std::prev(kept.end());
            }
            OverlayPanel *panel = chosen->panel;
            kept.erase(chosen);
            // The visual was chosen when the window was made.
            if (panel->isShapedByMask() != shaped) {
                delete panel;
                continue;
            }
            if (!sameLabel) {
                panel->forgetOutline();
            }
            return panel;
        }
        return nullptr;
    }

    // Whether the window system shows translucent windows, asked of it at most once per turn of the event loop:
    // a compositor can start or stop while the program runs, but not within one pass that makes many panels.
    bool translucencyAvailable(const std::shared_ptr<Pool> &self)
    {
        if (!translucency) {
            translucency = WindowSystemTranslucency::isAvailable();
            QMetaObject::invokeMethod(
                qApp,
                [weakSelf = std::weak_ptr<Pool>(self)] {
                    if (const std::shared_ptr<Pool> pool = weakSelf.lock()) {
                        pool->translucency.reset();
                    }
                },
                Qt::QueuedConnection);
        }
        return *translucency;
    }

    struct Kept
    {
        OverlayPanel *panel;
        QString servedID;
    };

    // Hidden, reset windows, the most recently released last.
    std::vector<Kept> kept;
    std::optional<bool> translucency;
    qsizetype out = 0;
    qsizetype mostOut = 0;
};

static_assert(SystemOverlayPanelFactory::desktopPanelCollectionBehavior ==
              (WindowServerAPI::canJoinAllSpaces | WindowServerAPI::stationary | WindowServerAPI::ignoresCycle |
               WindowServerAPI::fullScreenAuxiliary));
static_assert(SystemOverlayPanelFactory::unavailablePanelCollectionBehavior ==
              (WindowServerAPI::canJoinAllSpaces | WindowServerAPI::ignoresCycle |
               WindowServerAPI::fullScreenAuxiliary));

SystemOverlayPanelFactory::SystemOverlayPanelFactory(std::shared_ptr<WindowServerAPI> windowServer)
    : m_windowServer(std::move(windowServer))
    , m_pool(std::make_shared<Pool>())
{
    Q_ASSERT(m_windowServer);
}

SystemOverlayPanelFactory::~SystemOverlayPanelFactory() = default;

std::shared_ptr<OverlayPanelAPI> SystemOverlayPanelFactory::makeDesktopPanel(const QString &id, DebugLogger debugLogger)
{
    const bool shaped = !m_pool->translucencyAvailable(m_pool);
    OverlayPanel *panel = m_pool->take(id, shaped);
    if (!panel) {
        panel = new OverlayPanel;
        panel->setShapedByMask(shaped);
    }
    panel->setDebugID(id);
    panel->setDebugLogger(std::move(debugLogger));
    registerWithWindowServer(panel, desktopPanelCollectionBehavior);

    Pool &pool = *m_pool;
    pool.mostOut = std::max(pool.mostOut, ++pool.out);
    return std::shared_ptr<OverlayPanel>(panel, [weakPool = std::weak_ptr<Pool>(m_pool), id](OverlayPanel *released) {
        if (const std::shared_ptr<Pool> pool = weakPool.lock()) {
            pool->release(released, id);
        } else {
            released->hide();
            released->deleteLater();
        }
    });
}

std::shared_ptr<OverlayPanelAPI> SystemOverlayPanelFactory::makeUnavailablePanel()
{
    return registered(new OverlayPanel, unavailablePanelCollectionBehavior);
}

std::shared_ptr<OverlayPanel> SystemOverlayPanelFactory::registered(OverlayPanel *panel, quint64 collectionBehavior)
{
    panel->setShapedByMask(!m_pool->translucencyAvailable(m_pool));
    registerWithWindowServer(panel, collectionBehavior);
    return share(panel);
}

void SystemOverlayPanelFactory::registerWithWindowServer(OverlayPanel *panel, quint64 collectionBehavior)
{
    // Only after the panel's visual is chosen: the window server's hearing of it makes its native window.
    m_windowServer->setLevel(panel, WindowServerAPI::popUpMenuWindowLevel);
    m_windowServer->setCollectionBehavior(panel, collectionBehavior);
}

qsizetype SystemOverlayPanelFactory::keptWindowCount() const
{
    return qsizetype(m_pool->kept.size());
}

std::shared_ptr<OverlayPanel> SystemOverlayPanelFactory::share(OverlayPanel *panel)
{
    return std::shared_ptr<OverlayPanel>(panel, [](OverlayPanel *released) {
        released->hide();
        released->deleteLater();
    });
}

} // namespace QuilletKit
