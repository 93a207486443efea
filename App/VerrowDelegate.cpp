#include "App/VerrowDelegate.h"

#include "App/VerrowApp.h"

#include "QuilletKit/MenuBar/MenuBarPresenting.h"
#include "QuilletKit/Runtime/QuilletSession.h"

VerrowDelegate::VerrowDelegate(VerrowApp &app)
    : m_app(app)
{}

VerrowDelegate::~VerrowDelegate() = default;

void VerrowDelegate::applicationDidFinishLaunching()
{
    if (m_session) {
        return;
    }
    // Stored before the menu bar comes up, so that whatever the menu bar triggers finds the session in place.
    m_session = m_app.makeSession();
    m_menuBar = m_app.startMenuBar(*m_session);
}

void VerrowDelegate::applicationWillTerminate()
{
    if (m_session) {
        // The runtime first, then the menu-bar item.
        m_session->stop();
        m_menuBar->stop();
    }
}
