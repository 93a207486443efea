#pragma once

#include "QuilletKit/Overlay/Editing/WeakInterface.h"
#include "QuilletKit/Overlay/MissionControlClickRepair.h"

#include <QFlags>
#include <QString>

namespace QuilletKit {

// Where a typed key was seen: the session's key tap, or the application's own local key monitor.
enum class OverlayInputEventSource {
    quartz,
    local,
};

// Modifier keys held with a typed key. Command or Control make it a shortcut rather than text.
enum class OverlayKeyModifier {
    shift = 0x1,
    option = 0x2,
    control = 0x4,
    command = 0x8,
};
Q_DECLARE_FLAGS(OverlayKeyModifiers, OverlayKeyModifier)
Q_DECLARE_OPERATORS_FOR_FLAGS(OverlayKeyModifiers)

// Receives what the interaction session notices while it runs (the edit session). Held weakly; main thread.
class OverlayInteractionSessionDelegate
{
public:
    virtual ~OverlayInteractionSessionDelegate() = default;

    virtual void overlayInteractionSessionDidLoseFocus() = 0;
    // A key-down as key text (line feed, carriage return and tab escaped as backslash-n, -r and -t; "nil" without
    // characters) and its virtual key code. True consumes it: a local key is then swallowed; the answer for a key
    // from the key tap is ignored.
    virtual bool overlayInteractionSessionDidReceiveInput(OverlayInputEventSource source, const QString &chars,
                                                          quint16 keyCode, OverlayKeyModifiers modifiers) = 0;
};

// Takes the keyboard for an in-place rename without closing Mission Control, hands it back afterwards and redoes
// the clicks that the pointer tap repairs. Main thread.
class OverlayInteractionSessionControlling
{
public:
    virtual ~OverlayInteractionSessionControlling() = default;

    virtual void beginOverlayInteractionSession(WeakInterface<OverlayInteractionSessionDelegate> delegate) = 0;
    // Brings the application forward so that the overlay's text field can take the keys.
    virtual void focusOverlayTextInput() = 0;
    // Gives the keyboard back to Mission Control.
    virtual void restoreMissionControlInteraction() = 0;
    virtual void repairMissionControlClick(const MissionControlClickRepair &repair) = 0;
    virtual void endOverlayInteractionSession() = 0;
};

class NoOpOverlayInteractionSessionController final : public OverlayInteractionSessionControlling
{
public:
    void beginOverlayInteractionSession(WeakInterface<OverlayInteractionSessionDelegate>) override {}
    void focusOverlayTextInput() override {}
    void restoreMissionControlInteraction() override {}
    void repairMissionControlClick(const MissionControlClickRepair &) override {}
    void endOverlayInteractionSession() override {}
};

} // namespace QuilletKit
