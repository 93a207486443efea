/*
 * Builds a label's inside from an OverlayDesktopLayout and keeps it in step with the
 * OverlayCoordinator. Coordinator signals about the desktops or the active edit land in refresh,
 * which re-reads the coordinator's copy of the desktop, places name, field, toggle and badge, and
 * decides whether the text field shows. A pointer-captured edit waits for restartMountTask's
 * scheduled task to store its token before the field mounts. Typing goes into the coordinator's
 * draft and is read back from it. Return and focus loss post commit requests to a later turn
 * through the scheduler.
 */
#include "QuilletKit/Overlay/Presentation/DesktopEditableContent.h"

#include "QuilletKit/Overlay/OverlayCoordinator.h"
#include "QuilletKit/Overlay/OverlayRowLayout.h"
#include "QuilletKit/Overlay/Presentation/DesktopOverlayRow.h"
#include "QuilletKit/Palette/OverlayDesktopTheme.h"
#include "QuilletKit/SharedUI/DesktopEditToggleIcon.h"

#include <QAbstractButton>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>

namespace QuilletKit {

namespace {

// The warning colour of a label that needs attention.
const QColor attentionOrange = QColor::fromRgb(255, 149, 0);

// A palette change re-resolves the widget's palette and tells all its children: only a new colour is set.
void setPaletteColor(QWidget &widget, QPalette::ColorRole role, const QColor &color)
{
    // Skips only when this palette already has the role set for the active group with the same
    // colour. An equal colour that is merely inherited is still set explicitly.
    QPalette palette = widget.palette();
    if (palette.isBrushSet(QPalette::Active, role) && palette.color(role) == color) {
        return;
    }
    palette.setColor(role, color);
    widget.setPalette(palette);
}

// The edit toggle: the pencil, or while editing the checkmark over a small filled and outlined circle, centred
// in the toggle's column. While editing it takes no clicks at all: the pointer tap commits the edit instead.
class EditToggleButton : public QAbstractButton
{
public:
    explicit EditToggleButton(QWidget *parent)
        : QAbstractButton(parent)
        , m_icon(new DesktopEditToggleIcon(false, int(OverlayRowLayout::editToggleDiameter), this))
    {
        // Keeping focus off the toggle means clicking it never pulls the keyboard from the text
        // field, whose FocusOut would post a focusLoss commit.
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::ArrowCursor);
    }

    DesktopEditToggleIcon *icon() const { return m_icon; }

    void setAppearance(bool isEditing, const QColor &iconColor, const QColor &fill, const QColor &border)
    {
        // m_shownEditing starts empty, so the first call always counts as a state change. The
        // circle's colours matter only while editing, because paintEvent draws nothing otherwise.
        const bool stateChanged = m_shownEditing != isEditing;
        const bool circleChanged = isEditing && (m_fill != fill || m_border != border);
        // The icon's mode and colour are passed down on every call; setPaletteColor skips a colour
        // that has not changed.
        m_icon->setEditing(isEditing);
        setPaletteColor(*m_icon, m_icon->foregroundRole(), iconColor);
        m_fill = fill;
        m_border = border;
        if (stateChanged) {
            m_shownEditing = isEditing;
            setObjectName(isEditing ? QStringLiteral("overlay-commit-edit") : QStringLiteral("overlay-rename"));
            setToolTip(isEditing ? DesktopEditableContent::tr("Finish editing")
                                 : DesktopEditableContent::tr("Rename desktop"));
            // Mouse events go through the button while editing and reach it again once the edit
            // ends.
            setAttribute(Qt::WA_TransparentForMouseEvents, isEditing);
        }
        if (stateChanged || circleChanged) {
            // A repaint happens only when the drawn circle or mode would look different.
            update();
        }
    }

protected:
    // The whole column takes clicks, not only the symbol.
    bool hitButton(const QPoint &position) const override { return rect().contains(position); }

    void resizeEvent(QResizeEvent *event) override
    {
        QAbstractButton::resizeEvent(event);
        // Integer centring: an icon 16 wide in a column 20 wide lands at x = 2.
        m_icon->move((width() - m_icon->width()) / 2, (height() - m_icon->height()) / 2);
    }

    void paintEvent(QPaintEvent *) override
    {
        // Outside an edit the button paints nothing of its own; only the icon child draws.
        if (!m_icon->isEditing()) {
            return;
        }
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Insetting by half a point keeps the 1-point outline fully inside the icon's box instead
        // of half outside it.
        const QRectF circle = QRectF(m_icon->geometry()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(m_border, 1.0));
        painter.setBrush(m_fill);
        painter.drawEllipse(circle);
    }

private:
    DesktopEditToggleIcon *m_icon;
    // The state the name, tool tip and clicks were last set for; none before the first.
    std::optional<bool> m_shownEditing;
    QColor m_fill;
    QColor m_border;
};

// Where the toggle would be on a desktop that cannot be renamed: an orange warning triangle, centred.
class UnresolvedBadge : public QWidget
{
public:
    explicit UnresolvedBadge(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("overlay-unresolved-badge"));
        setAccessibleName(QStringLiteral("exclamationmark.triangle"));
        // Only the triangle paints; the rest of the column shows the panel behind it.
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The box is the toggle diameter, 16, unless the widget is smaller in either direction; a
        // 20×40 widget gets a 16-point box at (2, 12).
        const qreal side = std::min<qreal>(OverlayRowLayout::editToggleDiameter, std::min(width(), height()));
        const QRectF box(QPointF((width() - side) / 2, (height() - side) / 2), QSizeF(side, side));
        QPainterPath triangle;
        // The apex sits 8% below the box top, and the base 10% above its bottom and 4% in from
        // each side.
        triangle.moveTo(box.center().x(), box.top() + side * 0.08);
        triangle.lineTo(box.right() - side * 0.04, box.bottom() - side * 0.1);
        triangle.lineTo(box.left() + side * 0.04, box.bottom() - side * 0.1);
        triangle.closeSubpath();
        // The stroke is at least 1 wide; for a 16-point box it is 16 × 0.09 = 1.44.
        painter.setPen(
            QPen(attentionOrange, std::max<qreal>(1.0, side * 0.09), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(triangle);
        const qreal x = box.center().x();
        // The exclamation stem spans 38% to 62% of the box height, with its dot at 76%, all drawn
        // with the same pen.
        painter.drawLine(QPointF(x, box.top() + side * 0.38), QPointF(x, box.top() + side * 0.62));
        painter.drawPoint(QPointF(x, box.top() + side * 0.76));
    }
};

} // namespace

DesktopEditableContent::DesktopEditableContent(const OverlayDesktopLayout &layout, OverlayCoordinator &coordinator,
                                               Concurrency::Scheduler &scheduler, QWidget *parent)
    : QWidget(parent)
    , m_layout(layout)
    , m_coordinator(&coordinator)
    , m_scheduler(scheduler)
{
    setAttribute(Qt::WA_TranslucentBackground);

    m_nameLabel = new QLabel(this);
    m_nameLabel->setObjectName(QStringLiteral("overlay-name"));
    // A name is whatever the user typed: never markup.
    m_nameLabel->setTextFormat(Qt::PlainText);
    m_nameLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_nameLabel->setWordWrap(false);

    auto *toggle = new EditToggleButton(this);
    m_editToggle = toggle;
    // The click starts an edit only outside one: while editing the button ignores mouse events,
    // and beginEditingFromToggle also returns early.
    connect(toggle, &QAbstractButton::clicked, this, &DesktopEditableContent::beginEditingFromToggle);

    connect(&coordinator, &OverlayCoordinator::desktopsChanged, this, &DesktopEditableContent::refresh);
    connect(&coordinator, &OverlayCoordinator::activeEditIdentityChanged, this, &DesktopEditableContent::refresh);
    connect(&coordinator, &OverlayCoordinator::activeEditActivationSourceChanged, this,
            &DesktopEditableContent::refresh);
    // A new token first reschedules the delayed mount, then refreshes. Until the task stores the
    // new token, shouldMountTextField keeps a pointer-captured field hidden.
    connect(&coordinator, &OverlayCoordinator::activeEditActivationTokenChanged, this, [this] {
        restartMountTask();
        refresh();
    });
    // Only a visible field follows the draft here; a hidden one is brought up to date when refresh
    // mounts it.
    connect(&coordinator, &OverlayCoordinator::draftNameChanged, this, [this] {
        if (isTextFieldMounted()) {
            syncTextFieldWithDraft();
        }
    });

    // Picks up an edit already under way when the label is made.
    restartMountTask();
    refresh();
}

DesktopEditableContent::~DesktopEditableContent()
{
    // A pending mount task holds this in its capture, so it is cancelled before the widget goes.
    m_mountTask.cancel();
}

void DesktopEditableContent::setDesktopLayout(const OverlayDesktopLayout &layout)
{
    // An equal layout leaves everything as it is, so no refresh runs.
    if (m_layout == layout) {
        return;
    }
    m_layout = layout;
    refresh();
}

OverlayDesktop DesktopEditableContent::currentDesktop() const
{
    // Once the coordinator is gone, the layout's own copy is all there is.
    if (!m_coordinator) {
        return m_layout.desktop;
    }
    const QList<OverlayDesktop> &desktops = m_coordinator->desktops();
    // A resolved identity is matched first. A desktop without one, or whose identity is not in the
    // list, falls back to matching by id.
    if (const std::optional<DesktopIdentity> &identity = m_layout.desktop.identity().identity()) {
        for (const OverlayDesktop &desktop : desktops) {
            if (desktop.identity().identity() == identity) {
                return desktop;
            }
        }
    }
    for (const OverlayDesktop &desktop : desktops) {
        if (desktop.id() == m_layout.desktop.id()) {
            return desktop;
        }
    }
    return m_layout.desktop;
}

bool DesktopEditableContent::isTextFieldMounted() const
{
    // Between edits the field stays made but hidden, so existence alone does not mean mounted.
    return m_textField && !m_textField->isHidden();
}

QLineEdit &DesktopEditableContent::madeTextField()
{
    if (m_textField) {
        return *m_textField;
    }
    // Made for the first edit only: most labels are never edited while they are out.
    m_textField = new QLineEdit(this);
    m_textField->setObjectName(QStringLiteral("overlay-name-field"));
    m_textField->setFrame(false);
    m_textField->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The filter watches the field's focus to track m_isEditorFocused and to post a focusLoss
    // commit.
    m_textField->installEventFilter(this);
    connect(m_textField, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (m_coordinator) {
            m_coordinator->updateDraftName(text);
        }
        // The draft may have kept less than was typed.
        syncTextFieldWithDraft();
    });
    // Return posts a submit request instead of committing on the spot; see requestCommitLater.
    connect(m_textField, &QLineEdit::returnPressed, this,
            [this] { requestCommitLater(OverlayEditCommitReason::submit); });
    return *m_textField;
}

bool DesktopEditableContent::shouldMountTextField(const DesktopIdentity &identity) const
{
    // No null check here: refresh, the only caller, returns before this when the coordinator is
    // gone.
    if (m_coordinator->activeEditIdentity() != identity) {
        return false;
    }
    if (m_coordinator->activeEditActivationSource() != OverlayEditingActivationSource::pointerCapture) {
        return true;
    }
    const std::optional<qint64> &token = m_coordinator->activeEditActivationToken();
    // Suppose token 7 becomes active while m_mountedPointerEditToken is still 6. The field stays
    // hidden until 16 ms later, when the task stores 7 and refreshes.
    return token && token == m_mountedPointerEditToken;
}

void DesktopEditableContent::refresh()
{
    if (!m_coordinator) {
        return;
    }
    // The coordinator sets and clears an edit's identity, source and token one after the other; in between
    // they disagree, and showing that would flash a field or focus it for an edit that is not yet complete.
    const bool isEditing = m_coordinator->activeEditIdentity().has_value();
    if (m_coordinator->activeEditActivationSource().has_value() != isEditing ||
        m_coordinator->activeEditActivationToken().has_value() != isEditing) {
        return;
    }

    const OverlayDesktop desktop = currentDesktop();
    const OverlayDesktopTheme theme(desktop.colorSelection().color);
    const std::optional<DesktopIdentity> &identity = desktop.identity().identity();
    // Screen frames are measured against the panel frame by DesktopOverlayRow::localRect, then
    // rounded to whole pixels.
    const QRect textRect = DesktopOverlayRow::localRect(m_layout.textFrame, m_layout.panelFrame).toRect();
    const QRect toggleRect = DesktopOverlayRow::localRect(m_layout.editToggleFrame, m_layout.panelFrame).toRect();

    setPaletteColor(*m_nameLabel, QPalette::WindowText, theme.foregroundColor);
    m_nameLabel->setGeometry(textRect);
    const QString &name = desktop.displayName();
    // Text is shortened again only when the name or width changed. m_elidedName starts empty, so
    // the first refresh always sets the text.
    if (name != m_elidedName || textRect.width() != m_elidedWidth) {
        m_nameLabel->setText(
            m_nameLabel->fontMetrics().elidedText(name, Qt::ElideRight, std::max(0, textRect.width())));
        // Assistive technology gets the full name, not the shortened text.
        m_nameLabel->setAccessibleName(name);
        m_elidedName = name;
        m_elidedWidth = textRect.width();
    }

    // Only a desktop with a resolved identity can mount a field.
    const bool mount = identity && shouldMountTextField(*identity);
    // Read before the field is shown, so the focus step at the end can tell a fresh mount from one
    // already up.
    const bool wasMounted = isTextFieldMounted();
    if (mount) {
        QLineEdit &field = madeTextField();
        QPalette fieldPalette = field.palette();
        fieldPalette.setColor(QPalette::Text, theme.foregroundColor);
        // The base is transparent so the panel behind shows through. The placeholder, which is the
        // desktop's default label, uses the foreground colour at 55% alpha.
        fieldPalette.setColor(QPalette::Base, Qt::transparent);
        QColor placeholder = theme.foregroundColor;
        placeholder.setAlphaF(0.55f);
        fieldPalette.setColor(QPalette::PlaceholderText, placeholder);
        field.setPalette(fieldPalette);
        field.setPlaceholderText(desktop.defaultLabel());
        field.setGeometry(textRect);
        // A newly mounted field takes the coordinator's current draft, not whatever it held at the
        // end of a previous edit.
        syncTextFieldWithDraft();
    }
    // Label and field swap places: while the field exists, exactly one of the two shows.
    m_nameLabel->setHidden(mount);
    if (m_textField) {
        m_textField->setHidden(!mount);
    }

    auto *toggle = static_cast<EditToggleButton *>(m_editToggle);
    const bool needsAttention = desktop.attentionState() == OverlayDesktop::AttentionState::needsExactIdentity;
    // The orange warning applies only outside an edit; while editing, the icon takes the theme
    // foreground.
    toggle->setAppearance(m_layout.isEditing,
                          needsAttention && !m_layout.isEditing ? attentionOrange : theme.foregroundColor,
                          theme.backgroundColor, theme.borderColor);
    toggle->setGeometry(toggleRect);
    // A desktop without an identity gets no toggle; the badge takes its column instead.
    toggle->setHidden(!identity);
    // The badge is made once, on first need, and after that only moved and shown or hidden.
    if (!identity && !m_unresolvedBadge) {
        m_unresolvedBadge = new UnresolvedBadge(this);
    }
    if (m_unresolvedBadge) {
        m_unresolvedBadge->setGeometry(toggleRect);
        m_unresolvedBadge->setHidden(identity.has_value());
    }

    // A pointer-captured edit is focused by the presenter; any other focuses its own field.
    if (mount && !wasMounted &&
        m_coordinator->activeEditActivationSource() != OverlayEditingActivationSource::pointerCapture) {
        focusTextField();
    }
}

void DesktopEditableContent::restartMountTask()
{
    // Any earlier pending mount is dropped first, so a stale token is never stored.
    m_mountTask.cancel();
    if (!m_coordinator) {
        return;
    }
    const std::optional<qint64> token = m_coordinator->activeEditActivationToken();
    // Only a pointer-captured edit waits; other sources mount at once in shouldMountTextField.
    if (!token || m_coordinator->activeEditActivationSource() != OverlayEditingActivationSource::pointerCapture) {
        return;
    }
    // Stores the token read now, not whatever is current when the task fires, then refreshes so
    // the field can mount.
    m_mountTask = m_scheduler.after(pointerEditMountDelay, [this, token] {
        m_mountedPointerEditToken = token;
        refresh();
    });
}

void DesktopEditableContent::syncTextFieldWithDraft()
{
    if (!m_coordinator || !m_textField) {
        return;
    }
    const QString &draft = m_coordinator->draftName();
    // Equal text is left alone, so an unchanged field keeps its cursor.
    if (m_textField->text() == draft) {
        return;
    }
    // The cursor keeps its place, clamped to the new length: a cursor at 10 in a draft cut to 8
    // characters lands at 8.
    const int cursor = std::min<int>(m_textField->cursorPosition(), int(draft.size()));
    m_textField->setText(draft);
    m_textField->setCursorPosition(cursor);
}

void DesktopEditableContent::beginEditingFromToggle()
{
    const OverlayDesktop desktop = currentDesktop();
    const std::optional<DesktopIdentity> &identity = desktop.identity().identity();
    // Nothing starts while this label is already editing, without a coordinator, or for a desktop
    // without an identity.
    if (m_layout.isEditing || !m_coordinator || !identity) {
        return;
    }
    // The edit starts from a custom name only; a desktop showing a default label starts empty.
    const QString existingName =
        desktop.displaySource() == OverlayDesktop::DisplaySource::custom ? desktop.displayName() : QString();
    // beginEditing fires coordinator signals that refresh this label and may mount the field. The
    // guard covers the label being deleted during that call.
    QPointer<DesktopEditableContent> guard(this);
    m_coordinator->beginEditing(*identity, existingName, OverlayEditingActivationSource::overlayButton);
    if (guard && m_textField) {
        focusTextField();
    }
}

void DesktopEditableContent::requestCommitLater(OverlayEditCommitReason reason)
{
    // The identity comes from the coordinator's current copy; an unresolved desktop sends no
    // request.
    const std::optional<DesktopIdentity> identity = currentDesktop().identity().identity();
    if (!identity) {
        return;
    }
    // On a later turn: the request may end the edit and take this very field away.
    QPointer<OverlayCoordinator> coordinator = m_coordinator;
    // The posted call captures only the guarded coordinator and copied values, so it does nothing
    // once the coordinator is gone.
    m_scheduler.post([coordinator, identity = *identity, reason] {
        if (coordinator) {
            coordinator->requestEditCommit(identity, reason);
        }
    });
}

// Callers reach this only with a field made: beginEditingFromToggle checks for one, and refresh
// calls it after madeTextField.
void DesktopEditableContent::focusTextField()
{
    // Before the panel is active this only picks the field; it gets the keyboard once the panel is key.
    m_textField->setFocus(Qt::OtherFocusReason);
}

bool DesktopEditableContent::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_textField) {
        if (event->type() == QEvent::FocusIn) {
            // Records the focus so that a later FocusOut knows there was focus to lose.
            m_isEditorFocused = true;
        } else if (event->type() == QEvent::FocusOut &&
                   static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason) {
            // The field's own context menu borrows the keyboard without ending anything.
            if (std::exchange(m_isEditorFocused, false)) {
                // exchange both clears the flag and reports whether it was set, so two FocusOuts
                // in a row post only one commit.
                requestCommitLater(OverlayEditCommitReason::focusLoss);
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void DesktopEditableContent::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // The name was shortened to fit in the font it had.
        m_elidedName.reset();
        // With m_elidedName reset, refresh shortens the name again even though the name and width
        // are unchanged.
        refresh();
    }
}

} // namespace QuilletKit
