#pragma once

#include "QuilletKit/Overlay/Editing/OverlayInteractionQuartzAPI.h"
#include "QuilletKit/Overlay/Editing/OverlayInteractionSessionControlling.h"
#include "QuilletKit/Overlay/Editing/OverlayInteractionSystemAPI.h"

#include <QList>
#include <QMutex>

#include <functional>
#include <memory>
#include <optional>

namespace Concurrency {
class Scheduler;
}

namespace QuilletKit {

// The keyboard capture of one running interaction session: the application's two activity observers, a local
// key-down monitor that may swallow keys, and a session key tap that only watches. Keys the application receives
// are reported at once from the local monitor; every key of the session is reported from the key tap one turn
// later, also while Mission Control keeps the keyboard. Main thread, apart from the key tap's counter.
class OverlayKeyboardCapture : public std::enable_shared_from_this<OverlayKeyboardCapture>
{
public:
    using Log = std::function<void(const QString &line)>;
    using InputHandler = std::function<bool(OverlayInputEventSource source, const QString &chars, quint16 keyCode,
                                            OverlayKeyModifiers modifiers)>;

    OverlayKeyboardCapture(std::shared_ptr<OverlayInteractionSystemAPI> systemAPI,
                           std::shared_ptr<OverlayInteractionQuartzAPI> quartzAPI, Concurrency::Scheduler &scheduler,
                           Log log, std::function<void()> onAppResignedActive, InputHandler onInputEvent);
    ~OverlayKeyboardCapture();

    void start();
    void stop();

    // "appActive=<bool> keyWindow=<class or nil> mainWindow=<class or nil>".
    static QString stateDescription(const OverlayInteractionSystemAPI &systemAPI);

private:
    class QuartzKeyTap;

    bool handleLocalKeyDown(const OverlayLocalKeyEvent &event);
    void handleQuartzKey(const QString &message, const QString &chars, qint64 keyCode, quint64 flags);

    std::shared_ptr<OverlayInteractionSystemAPI> m_systemAPI;
    std::shared_ptr<OverlayInteractionQuartzAPI> m_quartzAPI;
    Concurrency::Scheduler &m_scheduler;
    Log m_log;
    std::function<void()> m_onAppResignedActive;
    InputHandler m_onInputEvent;
    std::optional<OverlayInteractionSystemAPI::Token> m_localKeyMonitor;
    QList<OverlayInteractionSystemAPI::Token> m_notificationObservers;
    std::unique_ptr<QuartzKeyTap> m_quartzKeyTap;
    int m_localKeyCount = 0;
};

} // namespace QuilletKit
