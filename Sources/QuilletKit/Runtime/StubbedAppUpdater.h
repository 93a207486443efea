#pragma once

#include "QuilletKit/Runtime/AppUpdating.h"

#include <optional>

namespace QuilletKit {

// An updater in memory: it starts or fails as told, counts the checks it was asked for, and lets a test play the
// announcements of the updater's user interface.
class StubbedAppUpdater final : public AppUpdating
{
    Q_OBJECT

public:
    // `startFailure`: the reason start() fails with, or none for a start that succeeds.
    explicit StubbedAppUpdater(std::optional<QString> startFailure = std::nullopt, QObject *parent = nullptr);

    void setDelegate(AppUpdaterDelegate *delegate) override { m_delegate = delegate; }
    bool start(QString *errorString) override;
    void checkForUpdates() override { ++m_checkCount; }
    bool canCheckForUpdates() const override { return m_started; }
    bool automaticallyChecksForUpdates() const override { return m_automaticChecks; }
    void setAutomaticallyChecksForUpdates(bool enabled) override;

    AppUpdaterDelegate *delegate() const { return m_delegate; }
    int startCount() const { return m_startCount; }
    int checkCount() const { return m_checkCount; }

    void simulate_updateWillBeShown(bool shownByDriver, const AvailableUpdate &update, bool userInitiated);
    void simulate_updateSessionWillFinish();

private:
    std::optional<QString> m_startFailure;
    AppUpdaterDelegate *m_delegate = nullptr;
    bool m_started = false;
    bool m_automaticChecks = true;
    int m_startCount = 0;
    int m_checkCount = 0;
};

} // namespace QuilletKit
