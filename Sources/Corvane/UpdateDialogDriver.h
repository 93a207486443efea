#pragma once

#include "Corvane/FeedUpdater.h"

#include <QDialog>
#include <QPointer>

class QDialogButtonBox;

namespace Corvane {

// The updater's windows: an announced update with its download page and release notes, and the answer to a
// check the user asked for. The user downloads and installs an update from the download page; nothing here
// installs anything. One window at a time; a newer message replaces the one on screen.
class UpdateDialogDriver final : public UpdateUserDriver
{
public:
    explicit UpdateDialogDriver(const QString &applicationName);
    ~UpdateDialogDriver() override;

    void showUpdate(const AvailableUpdate &update, std::function<void()> dismissed) override;
    void showUpToDate(const QString &currentVersion) override;
    void showCheckFailed(const QString &reason) override;

    // The window on screen, if any.
    QDialog *currentWindow() const { return m_window; }

private:
    // A new window with a bold headline, a detail line and an empty button row; the one on screen closes.
    QDialogButtonBox *replaceWindow(const QString &headline, const QString &detail);

    QString m_applicationName;
    QPointer<QDialog> m_window;
};

} // namespace Corvane
