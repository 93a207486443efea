#pragma once

#include <memory>

class VerrowApp;

namespace QuilletKit {
class MenuBarPresenting;
class QuilletSession;
} // namespace QuilletKit

// The application's launch and termination hooks, and the only owner of the session and its menu bar. Both exist
// from the end of launching until the process ends; terminating before that stops nothing.
class VerrowDelegate
{
public:
    explicit VerrowDelegate(VerrowApp &app);
    ~VerrowDelegate();

    void applicationDidFinishLaunching();
    void applicationWillTerminate();

    QuilletKit::QuilletSession *session() const { return m_session.get(); }

private:
    VerrowApp &m_app;
    std::unique_ptr<QuilletKit::QuilletSession> m_session;
    // Declared after the session: it reads the session's services and goes first.
    std::unique_ptr<QuilletKit::MenuBarPresenting> m_menuBar;
};
