/*
 * Builds one desktop row: a top line with the badge, a stacked name label and field, "here", and
 * the colour and edit buttons, with a centred swatch tray beneath. The row's look comes from
 * m_values and m_isEditingName through showValues, which every change calls again.
 * followTrayBinding reads from the list's binding whether the tray shows. Name commits and colour
 * choices are posted to the scheduler and reach the runtime later, and nothing is sent if the
 * runtime is gone by then.
 */
#include "QuilletKit/MenuBar/MenuBarDesktopRow.h"

#include "QuilletKit/MenuBar/MenuBarStyle.h"
#include "QuilletKit/MenuBar/PlainButton.h"

#include "QuilletKit/Overlay/OverlayEditCommitReason.h"
#include "QuilletKit/Palette/OverlayDesktopTheme.h"
#include "QuilletKit/Runtime/AppRuntime.h"
#include "QuilletKit/SharedUI/DesktopColorPickerCircle.h"
#include "QuilletKit/SharedUI/DesktopColorSwatchTray.h"
#include "QuilletKit/SharedUI/DesktopEditToggleIcon.h"

#include "Concurrency/Scheduler.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace QuilletKit {

namespace {

constexpr int badgeSide = 20;
constexpr int controlSide = 20;
constexpr int swatchSize = 26;

// The row's number on a rounded square of the desktop's colour.
class OrderBadge : public QWidget
{
public:
    explicit OrderBadge(QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(badgeSide, badgeSide);
    }

    void set(int order, const QColor &color)
    {
        m_order = order;
        m_color = color;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath square;
        // A 20-point square with 6-point corners.
        square.addRoundedRect(QRectF(rect()), 6, 6);
        painter.fillPath(square, m_color);
        painter.setPen(Qt::white);
        painter.setFont(MenuBarStyle::font(11, QFont::Bold));
        painter.drawText(rect(), Qt::AlignCenter, QString::number(m_order));
    }

private:
    int m_order = 1;
    QColor m_color;
};

} // namespace

MenuBarDesktopRow::MenuBarDesktopRow(AppRuntime &runtime, Concurrency::Scheduler &scheduler, const Values &values,
                                     TrayBinding trayBinding, std::function<void()> onColorTrayExpanded,
                                     QWidget *parent)
    : QWidget(parent)
    , m_runtime(runtime)
    , m_scheduler(scheduler)
    , m_values(values)
    , m_trayBinding(std::move(trayBinding))
    , m_onColorTrayExpanded(std::move(onColorTrayExpanded))
{
    const QString identity = values.identity.rawValue();
    // Suffixing the identity gives each row and its controls names that differ per desktop.
    setObjectName(QStringLiteral("desktop-row-") + identity);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *line = new QHBoxLayout;
    line->setSpacing(8);
    column->addLayout(line);

    m_badge = new OrderBadge(this);
    line->addWidget(m_badge);

    m_nameStack = new QStackedWidget(this);
    m_nameLabel = MenuBarStyle::plainLabel(QString(), MenuBarStyle::font(12), MenuBarStyle::primary(), m_nameStack);
    m_nameField = new QLineEdit(m_nameStack);
    m_nameField->setObjectName(QStringLiteral("desktop-name-field-") + identity);
    m_nameField->setPlaceholderText(tr("Desktop name"));
    m_nameField->setFont(MenuBarStyle::font(12));
    m_nameStack->addWidget(m_nameLabel);
    m_nameStack->addWidget(m_nameField);
    // A stacked widget's hint covers both pages, so the fixed height stays the same whether the
    // label or the field shows.
    m_nameStack->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Stretch 1 gives the name all the width left over on the line.
    line->addWidget(m_nameStack, 1);
    // Return commits; leaving the field does not.
    connect(m_nameField, &QLineEdit::returnPressed, this, &MenuBarDesktopRow::commitName);

    m_hereLabel = MenuBarStyle::plainLabel(tr("here"), MenuBarStyle::font(9), MenuBarStyle::secondary(), this);
    m_hereLabel->setObjectName(QStringLiteral("desktop-here"));
    line->addWidget(m_hereLabel);
    line->addSpacing(8);

    m_colorButton = new PlainButton(this);
    m_colorButton->setObjectName(QStringLiteral("desktop-color-picker-") + identity);
    auto *colorLayout = new QHBoxLayout(m_colorButton);
    colorLayout->setContentsMargins(0, 0, 0, 0);
    // The circle starts with no valid colour; showValues below sets the real one.
    m_colorCircle = new DesktopColorPickerCircle(QColor(), controlSide, m_colorButton);
    colorLayout->addWidget(m_colorCircle);
    line->addWidget(m_colorButton);
    connect(m_colorButton, &QAbstractButton::clicked, this, &MenuBarDesktopRow::toggleColorTray);

    m_editButton = new PlainButton(this);
    m_editButton->setObjectName(QStringLiteral("desktop-name-editor-") + identity);
    auto *editLayout = new QHBoxLayout(m_editButton);
    editLayout->setContentsMargins(0, 0, 0, 0);
    m_editIcon = new DesktopEditToggleIcon(false, controlSide, m_editButton);
    editLayout->addWidget(m_editIcon);
    line->addWidget(m_editButton);
    connect(m_editButton, &QAbstractButton::clicked, this, &MenuBarDesktopRow::toggleEditing);

    m_trayRow = new QWidget(this);
    auto *trayLayout = new QHBoxLayout(m_trayRow);
    trayLayout->setContentsMargins(0, 0, 0, 0);
    m_tray = new DesktopColorSwatchTray(
        values.palette, values.selectedSlotID, swatchSize,
        [this](const DesktopPaletteSlot &slot) { selectSlot(slot.id); }, m_trayRow);
    // Equal stretches on both sides centre the tray.
    trayLayout->addStretch();
    trayLayout->addWidget(m_tray);
    trayLayout->addStretch();
    column->addWidget(m_trayRow);

    showValues();
    // The tray starts open only if the list already holds this desktop's identity.
    followTrayBinding();
}

MenuBarDesktopRow::~MenuBarDesktopRow() = default;

void MenuBarDesktopRow::setValues(const Values &values)
{
    // An unchanged rendering does nothing, and even a changed one never touches the field's text,
    // so a draft survives.
    if (m_values == values) {
        return;
    }
    m_values = values;
    showValues();
}

void MenuBarDesktopRow::followTrayBinding()
{
    // A binding with no isExpanded counts as closed.
    m_trayRow->setVisible(m_trayBinding.isExpanded && m_trayBinding.isExpanded());
}

QString MenuBarDesktopRow::draftName() const
{
    return m_nameField->text();
}

bool MenuBarDesktopRow::isColorTrayShown() const
{
    // isHidden reads the tray's own flag, so this holds even while the popover itself is not on
    // screen.
    return !m_trayRow->isHidden();
}

void MenuBarDesktopRow::showValues()
{
    // The badge, the colour button and the tray all use the background colour of the theme built
    // from the selected slot's colour.
    const QColor color = OverlayDesktopTheme(m_values.palette.slot(m_values.selectedSlotID).color).backgroundColor;
    // m_badge is only ever set to an OrderBadge, in the constructor.
    static_cast<OrderBadge *>(m_badge)->set(m_values.order, color);
    m_nameLabel->setText(m_values.displayName);
    // A default name is drawn in the secondary colour, and usesDefaultName is passed to the font.
    m_nameLabel->setFont(MenuBarStyle::font(12, QFont::Normal, m_values.usesDefaultName));
    MenuBarStyle::setLabelColor(m_nameLabel,
                                m_values.usesDefaultName ? MenuBarStyle::secondary() : MenuBarStyle::primary());
    m_nameStack->setCurrentWidget(m_isEditingName ? static_cast<QWidget *>(m_nameField) : m_nameLabel);
    m_hereLabel->setVisible(m_values.isActive);
    m_colorCircle->setColor(color);
    m_editIcon->setEditing(m_isEditingName);
    m_tray->setDesktopPalette(m_values.palette);
    m_tray->setSelectedSlotID(m_values.selectedSlotID);
}

void MenuBarDesktopRow::toggleEditing()
{
    // Pressing the toggle while editing commits, in the same way as Return.
    if (m_isEditingName) {
        commitName();
        return;
    }
    // The field starts with the name shown, also a default one, all of it selected as a text field that takes focus
    // selects its contents: typing replaces it.
    m_nameField->setText(m_values.displayName);
    m_isEditingName = true;
    showValues();
    // Focus comes first, then selectAll, so the whole name is selected and typing replaces it.
    m_nameField->setFocus(Qt::OtherFocusReason);
    m_nameField->selectAll();
}

void MenuBarDesktopRow::commitName()
{
    if (!m_isEditingName) {
        return;
    }
    // The draft is read before editing ends; the label then shows the old name until the store
    // publishes the new one.
    const QString draft = m_nameField->text();
    m_nameField->clearFocus();
    m_isEditingName = false;
    showValues();
    // The runtime trims and checks the draft; the row hands it over as typed.
    m_scheduler.post([runtime = QPointer<AppRuntime>(&m_runtime), identity = m_values.identity, draft] {
        if (runtime) {
            runtime->commitEdit(identity, draft, OverlayEditCommitReason::submit, {});
        }
    });
}

void MenuBarDesktopRow::toggleColorTray()
{
    // The new state is the inverse of what the binding reports, so pressing an open row's button
    // closes it.
    const bool expanded = !(m_trayBinding.isExpanded && m_trayBinding.isExpanded());
    if (m_trayBinding.setExpanded) {
        m_trayBinding.setExpanded(expanded);
    }
    // Reads the binding again, so the row shows whatever the holder settled on.
    followTrayBinding();
    // The callback runs only on opening, which is when the list scrolls the row into view.
    if (expanded && m_onColorTrayExpanded) {
        m_onColorTrayExpanded();
    }
}

void MenuBarDesktopRow::selectSlot(const QString &slotID)
{
    // The tray closes at once; the colour shows once the store has it.
    if (m_trayBinding.setExpanded) {
        // The tray closes before the choice is applied, so a pick always closes it even if the
        // store later keeps the old colour.
        m_trayBinding.setExpanded(false);
    }
    followTrayBinding();
    // The colour choice goes to the runtime on a later turn and is skipped if the runtime is gone
    // by then.
    m_scheduler.post([runtime = QPointer<AppRuntime>(&m_runtime), identity = m_values.identity, slotID] {
        if (runtime) {
            runtime->selectOverlayColor(slotID, identity, {});
        }
    });
}

} // namespace QuilletKit
