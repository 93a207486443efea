/*
 * Builds each message as a new dialog with a bold headline, a wrapping detail and a button row.
 * replaceWindow closes any earlier dialog first; each dialog deletes itself when it closes, and
 * the guarded m_window then clears. showUpdate adds buttons that open URLs through the desktop
 * services, and it reports the dialog's end through its destruction.
 */
#include "Corvane/UpdateDialogDriver.h"

#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace Corvane {

namespace {

QLabel *plainLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Versions and reasons come from outside (a server's error text among them): never read them as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

} // namespace

UpdateDialogDriver::UpdateDialogDriver(const QString &applicationName)
    : m_applicationName(applicationName)
{}

UpdateDialogDriver::~UpdateDialogDriver()
{
    // m_window is null once the dialog has deleted itself, and deleting null does nothing.
    delete m_window;
}

QDialogButtonBox *UpdateDialogDriver::replaceWindow(const QString &headline, const QString &detail)
{
    if (m_window) {
        // With delete-on-close set, closing also destroys the old dialog. For an announced update,
        // that destruction runs its dismissed callback.
        m_window->close();
    }
    // The dialog has no parent and is its own top-level window. Its lifetime rests on
    // delete-on-close and on this driver's destructor.
    auto *window = new QDialog();
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(QStringLiteral("Software Update"));
    auto *layout = new QVBoxLayout(window);
    QLabel *headlineLabel = plainLabel(headline, window);
    QFont bold = headlineLabel->font();
    bold.setBold(true);
    headlineLabel->setFont(bold);
    layout->addWidget(headlineLabel);
    layout->addWidget(plainLabel(detail, window));
    auto *buttons = new QDialogButtonBox(window);
    layout->addWidget(buttons);
    // With delete-on-close set, both accept and reject end the dialog and delete it.
    QObject::connect(buttons, &QDialogButtonBox::accepted, window, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, window, &QDialog::reject);
    m_window = window;
    return buttons;
}

void UpdateDialogDriver::showUpdate(const AvailableUpdate &update, std::function<void()> dismissed)
{
    QDialogButtonBox *buttons =
        replaceWindow(QStringLiteral("%1 %2 is available.").arg(m_applicationName, update.version),
                      QStringLiteral("Download it from the website and install it to replace this version."));
    // A button's role decides which of the connections made in replaceWindow it triggers: an
    // accept or reject role ends the dialog, while an action role triggers neither.
    QPushButton *download = buttons->addButton(QStringLiteral("Open Download Page"), QDialogButtonBox::AcceptRole);
    QPushButton *notes = buttons->addButton(QStringLiteral("Release Notes"), QDialogButtonBox::ActionRole);
    buttons->addButton(QStringLiteral("Later"), QDialogButtonBox::RejectRole);
    download->setDefault(true);
    // The release notes leave the announcement open; every other way out ends it.
    QObject::connect(notes, &QPushButton::clicked, buttons,
                     [url = update.releaseNotesUrl] { QDesktopServices::openUrl(url); });
    // Each URL is captured by value, so the lambda no longer depends on the update. Using the
    // button box as context drops the connection when the dialog goes.
    QObject::connect(download, &QPushButton::clicked, buttons,
                     [url = update.downloadPageUrl] { QDesktopServices::openUrl(url); });
    // Every ending runs the callback once: Later, Open Download Page, the window's close control,
    // replacement by a newer message, or the driver's destructor.
    QObject::connect(m_window, &QObject::destroyed, [dismissed = std::move(dismissed)] { dismissed(); });
    m_window->show();
}

void UpdateDialogDriver::showUpToDate(const QString &currentVersion)
{
    replaceWindow(QStringLiteral("You're up to date."),
                  QStringLiteral("%1 %2 is the newest version available.").arg(m_applicationName, currentVersion))
        ->addButton(QDialogButtonBox::Ok);
    m_window->show();
}

void UpdateDialogDriver::showCheckFailed(const QString &reason)
{
    // The reason is shown through plainLabel, so it is never read as markup.
    replaceWindow(QStringLiteral("The update check failed."), reason)->addButton(QDialogButtonBox::Ok);
    m_window->show();
}

} // namespace Corvane
