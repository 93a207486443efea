#pragma once

#include "QuilletKit/Platform/Degradation.h"
#include "QuilletKit/Runtime/LaunchAtLoginControlling.h"

#include <QObject>

#include <memory>

namespace QuilletKit {

// The launch-at-login switch of the settings page. The setting lives in the operating system: the store reads it
// once when it is made and registers or unregisters the login item whenever the switch is flipped. A change the
// system refuses is logged and undone, so the switch springs back; the user gets no message. A change made
// outside the application shows only after the next launch. Lives on the main thread.
class LaunchAtLoginStore : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool enabled READ isEnabled WRITE setEnabled NOTIFY enabledChanged)

public:
    explicit LaunchAtLoginStore(std::unique_ptr<LaunchAtLoginControlling> controller, QObject *parent = nullptr);
    ~LaunchAtLoginStore() override;

    bool isEnabled() const { return m_isEnabled; }
    void setEnabled(bool enabled);

    // True only while a refused change is being undone.
    bool isUpdatingState() const { return m_isUpdatingState; }

Q_SIGNALS:
    void enabledChanged();
    void updatingStateChanged();

private:
    void setUpdatingState(bool updating);

    Degradation::Boundary m_boundary;
    std::unique_ptr<LaunchAtLoginControlling> m_controller;
    bool m_isUpdatingState = false;
    bool m_isEnabled = false;
};

} // namespace QuilletKit
