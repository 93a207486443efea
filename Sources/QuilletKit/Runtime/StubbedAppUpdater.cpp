/*
 * Implements the in-memory updater. start() either fails with the configured reason or succeeds
 * and turns on canCheckForUpdates the first time. The automatic-checks setter signals only on a
 * real change. The simulate_ methods forward to whichever delegate was last set, and do nothing
 * when none is set.
 */
#include "QuilletKit/Runtime/StubbedAppUpdater.h"

namespace QuilletKit {

StubbedAppUpdater::StubbedAppUpdater(std::optional<QString> startFailure, QObject *parent)
    : AppUpdating(parent)
    , m_startFailure(std::move(startFailure))
{}

bool StubbedAppUpdater::start(QString *errorString)
{
    // The count grows on every call, including calls that fail, so a test can see attempts as well
    // as successes.
    ++m_startCount;
    if (m_startFailure) {
        if (errorString) {
            *errorString = *m_startFailure;
        }
        return false;
    }
    // The WillChange/Changed pair brackets the flip to started, and only the first successful
    // start emits it. Later starts return true silently.
    if (!m_started) {
        Q_EMIT canCheckForUpdatesWillChange();
        m_started = true;
        Q_EMIT canCheckForUpdatesChanged();
    }
    return true;
}

void StubbedAppUpdater::setAutomaticallyChecksForUpdates(bool enabled)
{
    // Setting the current value emits neither signal.
    if (m_automaticChecks == enabled) {
        return;
    }
    Q_EMIT automaticallyChecksForUpdatesWillChange();
    m_automaticChecks = enabled;
    Q_EMIT automaticallyChecksForUpdatesChanged();
}

void StubbedAppUpdater::simulate_updateWillBeShown(bool shownByDriver, const AvailableUpdate &update,
                                                   bool userInitiated)
{
    if (m_delegate) {
        m_delegate->updateWillBeShown(shownByDriver, update, userInitiated);
    }
}

void StubbedAppUpdater::simulate_updateSessionWillFinish()
{
    if (m_delegate) {
        m_delegate->updateSessionWillFinish();
    }
}

} // namespace QuilletKit
