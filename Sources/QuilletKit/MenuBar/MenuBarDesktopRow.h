#pragma once

#include "QuilletKit/DesktopIdentity/DesktopIdentity.h"
#include "QuilletKit/Palette/DesktopPalette.h"

#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QStackedWidget;

namespace Concurrency {
class Scheduler;
} // namespace Concurrency

namespace QuilletKit {

class AppRuntime;
class DesktopColorPickerCircle;
class DesktopColorSwatchTray;
class DesktopEditToggleIcon;
class PlainButton;

// One line of the popover's desktop list: a numbered badge in the desktop's colour, its name, "here" on the current
// desktop, a colour button that opens a tray of palette swatches, and an edit toggle that turns the name into a text
// field in place. It changes nothing itself: a name goes to the runtime's commit and a colour to its colour choice,
// each on a later turn; the list shows the outcome when the store publishes it.
//
// Losing focus neither commits nor cancels an edit: only Return or the toggle end it, and both commit. The edit
// lives as long as the row, which the list keeps as long as its desktop. Main thread.
class MenuBarDesktopRow : public QWidget
{
    Q_OBJECT

public:
    // What the list derives from one record.
    struct Values
    {
        DesktopPalette palette;
        DesktopIdentity identity{QString()};
        int order = 1;
        QString displayName;
        bool usesDefaultName = true;
        QString selectedSlotID;
        bool isActive = false;

        friend bool operator==(const Values &, const Values &) = default;
    };

    // Whether this row's tray is open: the list holds it, so that one tray at most is open.
    struct TrayBinding
    {
        std::function<bool()> isExpanded;
        std::function<void(bool)> setExpanded;
    };

    MenuBarDesktopRow(AppRuntime &runtime, Concurrency::Scheduler &scheduler, const Values &values,
                      TrayBinding trayBinding, std::function<void()> onColorTrayExpanded, QWidget *parent = nullptr);
    ~MenuBarDesktopRow() override;

    const Values &values() const { return m_values; }
    // A new rendering of the list: shows the new values, keeps an open edit and its draft.
    void setValues(const Values &values);
    // Shows or hides the tray as the binding says.
    void followTrayBinding();

    bool isEditingName() const { return m_isEditingName; }
    QString draftName() const;
    bool isColorTrayShown() const;

private:
    void toggleEditing();
    void commitName();
    void toggleColorTray();
    void selectSlot(const QString &slotID);
    void showValues();

    AppRuntime &m_runtime;
    Concurrency::Scheduler &m_scheduler;
    Values m_values;
    TrayBinding m_trayBinding;
    std::function<void()> m_onColorTrayExpanded;
    bool m_isEditingName = false;

    QWidget *m_badge = nullptr;
    QStackedWidget *m_nameStack = nullptr;
    QLabel *m_nameLabel = nullptr;
    QLineEdit *m_nameField = nullptr;
    QLabel *m_hereLabel = nullptr;
    PlainButton *m_colorButton = nullptr;
    DesktopColorPickerCircle *m_colorCircle = nullptr;
    PlainButton *m_editButton = nullptr;
    DesktopEditToggleIcon *m_editIcon = nullptr;
    QWidget *m_trayRow = nullptr;
    DesktopColorSwatchTray *m_tray = nullptr;
};

} // namespace QuilletKit
