#pragma once

#include "Concurrency/Scheduler.h"
#include "QuilletKit/DesktopIdentity/DesktopIdentity.h"
#include "QuilletKit/DesktopState/OverlayDesktop.h"
#include "QuilletKit/Overlay/OverlayDesktopLayout.h"
#include "QuilletKit/Overlay/OverlayEditCommitReason.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QLabel;
class QLineEdit;

namespace QuilletKit {

class OverlayCoordinator;

// The inside of a label: the desktop's name, which turns into a text field bound to the draft while that
// desktop is being renamed, and the edit toggle; or, for a desktop without an identity, the name and an orange
// warning badge, and no way to rename it. The name is always plain text.
//
// Text colours and the name come from the coordinator's current copy of the desktop, so a stored rename or a
// chosen colour shows at once. Return asks the coordinator for a commit with reason submit, losing the keyboard
// with reason focus loss; the edit session decides what either does. For an edit begun by a captured click the
// field appears 16 ms after the edit's token, and the presenter gives it the keyboard; an edit begun with the
// toggle shows and focuses the field at once.
class DesktopEditableContent : public QWidget
{
    Q_OBJECT

public:
    static constexpr Concurrency::Duration pointerEditMountDelay = std::chrono::milliseconds(16);

    DesktopEditableContent(const OverlayDesktopLayout &layout, OverlayCoordinator &coordinator,
                           Concurrency::Scheduler &scheduler, QWidget *parent = nullptr);
    ~DesktopEditableContent() override;

    const OverlayDesktopLayout &desktopLayout() const { return m_layout; }
    void setDesktopLayout(const OverlayDesktopLayout &layout);

    // The coordinator's copy of the layout's desktop: by resolved identity, else by id, else the layout's own.
    OverlayDesktop currentDesktop() const;
    bool isEditorFocused() const { return m_isEditorFocused; }
    bool isTextFieldMounted() const;

    QLabel *nameLabel() const { return m_nameLabel; }
    // Made when the label is first edited, and kept hidden between edits; none before.
    QLineEdit *textField() const { return m_textField; }
    // Named "overlay-rename", or "overlay-commit-edit" while editing.
    QAbstractButton *editToggle() const { return m_editToggle; }
    // Made when the label first shows a desktop without an identity; none before.
    QWidget *unresolvedBadge() const { return m_unresolvedBadge; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    bool shouldMountTextField(const DesktopIdentity &identity) const;
    QLineEdit &madeTextField();
    void refresh();
    void restartMountTask();
    void syncTextFieldWithDraft();
    void beginEditingFromToggle();
    void requestCommitLater(OverlayEditCommitReason reason);
    void focusTextField();

    OverlayDesktopLayout m_layout;
    QPointer<OverlayCoordinator> m_coordinator;
    Concurrency::Scheduler &m_scheduler;
    bool m_isEditorFocused = false;
    std::optional<qint64> m_mountedPointerEditToken;
    Concurrency::TaskHandle m_mountTask;
    // The name the label's text was shortened from, and the width it was shortened to.
    std::optional<QString> m_elidedName;
    int m_elidedWidth = -1;
    QLabel *m_nameLabel = nullptr;
    QLineEdit *m_textField = nullptr;
    QAbstractButton *m_editToggle = nullptr;
    QWidget *m_unresolvedBadge = nullptr;
};

} // namespace QuilletKit
