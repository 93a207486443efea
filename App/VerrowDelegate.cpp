#include "App/VerrowDelegate.h"

#include "App/VerrowApp.h"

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
    m_session->startMenuBar();
}

void VerrowDelegate::applicationWillTerminate()
{
    if (m_session) {
        m_session->stopMenuBar();
    }
}
