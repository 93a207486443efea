#include "QuilletKit/System/SystemApplication.h"

#include "PlatformHost/Application.h"

#include <QCoreApplication>
#include <QWidget>
#include <QWindow>

namespace QuilletKit {

namespace {

QWindow *nativeWindow(QWidget *window)
{
    if (!window) {
        return nullptr;
    }
    window->winId();
    return window->windowHandle();
}

} // namespace

SystemApplication::SystemApplication(PlatformHost::Application &application)
    : m_application(application)
{}

ApplicationActivationPolicy SystemApplication::activationPolicy() const
{
    switch (m_application.activationPolicy()) {
    case PlatformHost::ActivationPolicy::Regular:
        return ApplicationActivationPolicy::regular;
    case PlatformHost::ActivationPolicy::Accessory:
        break;
    case PlatformHost::ActivationPolicy::Prohibited:
        return ApplicationActivationPolicy::prohibited;
    }
    return ApplicationActivationPolicy::accessory;
}

void SystemApplication::setActivationPolicy(ApplicationActivationPolicy policy)
{
    switch (policy) {
    case ApplicationActivationPolicy::regular:
        m_application.setActivationPolicy(PlatformHost::ActivationPolicy::Regular);
        return;
    case ApplicationActivationPolicy::accessory:
        m_application.setActivationPolicy(PlatformHost::ActivationPolicy::Accessory);
        return;
    case ApplicationActivationPolicy::prohibited:
        m_application.setActivationPolicy(PlatformHost::ActivationPolicy::Prohibited);
        return;
    }
}

void SystemApplication::activateIgnoringOtherApps()
{
    m_application.activate(true);
}

void SystemApplication::terminate()
{
    QCoreApplication::quit();
}

void SystemApplication::setLevel(QWidget *window, int level)
{
    m_application.setLevel(nativeWindow(window), level);
}

void SystemApplication::setCollectionBehavior(QWidget *window, quint64 behavior)
{
    m_application.setCollectionBehavior(nativeWindow(window), behavior);
}

void SystemApplication::makeKeyAndOrderFront(QWidget *window)
{
    QWindow *native = nativeWindow(window);
    if (!native) {
        return;
    }
    m_application.orderFront(native);
    m_application.makeKeyWindow(native);
    m_application.makeMainWindow(native);
}

} // namespace QuilletKit
