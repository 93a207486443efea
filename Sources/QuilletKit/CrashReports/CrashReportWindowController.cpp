/*
 * Builds and runs the review window of one crash incident. Small helpers make plain-text labels,
 * secondary colours, scaled fonts and style icons. CrashReportReviewView lays out the header, the
 * optional-sharing notice, the Email Support row and a stacked area holding either the report
 * preview or a waiting page, and refreshes all of it from the model's stateChanged.
 * CrashReportWindow turns a close into the controller's windowWillClose and lets Return press
 * Email Support. The controller builds the window once and centres it. Reaching draftPrepared
 * closes the window through the same close path a user would take.
 */
#include "QuilletKit/CrashReports/CrashReportWindowController.h"

#include "QuilletKit/CrashReports/CrashReportSharing.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

namespace QuilletKit {

namespace {

// The window's fixed texts are translation keys: the English text shows when no translation is installed.
QString text(const char *key)
{
    // Every key is its own English text; QCoreApplication::translate returns the key unchanged
    // when no translation under the "CrashReportWindow" context matches.
    return QCoreApplication::translate("CrashReportWindow", key);
}

constexpr QSize windowInitialSize(760, 620);
// Both the view and the window get this minimum; the window's layout has zero margins, so the two
// sizes agree.
constexpr QSize contentMinimumSize(680, 520);

QLabel *plainLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Plain text keeps model sentences and translations from being read as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

void makeSecondary(QLabel *label)
{
    QPalette palette = label->palette();
    // Takes the palette's placeholder colour, so secondary text follows the active theme.
    palette.setColor(QPalette::WindowText, palette.color(QPalette::PlaceholderText));
    label->setPalette(palette);
}

QFont scaledFont(const QFont &base, qreal factor, bool bold)
{
    QFont font = base;
    // For example, a 13-point base at factor 1.4 becomes an 18.2-point title.
    font.setPointSizeF(base.pointSizeF() * factor);
    font.setBold(bold);
    return font;
}

QLabel *symbolLabel(QStyle::StandardPixmap pixmap, int size, QWidget *parent)
{
    auto *label = new QLabel(parent);
    // The icon comes from the parent's style, so parent must not be null.
    label->setPixmap(parent->style()->standardIcon(pixmap).pixmap(size, size));
    return label;
}

// The window's content: reads the incident model and repaints on its signals; its one action is the model's.
class CrashReportReviewView final : public QWidget
{
public:
    CrashReportReviewView(CrashReportSharing &report, std::function<void()> onDraftPrepared, QWidget *parent)
        : QWidget(parent)
        , m_report(report)
        , m_onDraftPrepared(std::move(onDraftPrepared))
        , m_wasDraftPrepared(report.isDraftPrepared())
    {
        setMinimumSize(contentMinimumSize);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(24, 24, 24, 24);
        layout->setSpacing(18);

        auto *header = new QHBoxLayout;
        header->setSpacing(12);
        header->addWidget(symbolLabel(QStyle::SP_MessageBoxWarning, 28, this));
        auto *headerText = new QVBoxLayout;
        headerText->setSpacing(2);
        auto *title = plainLabel(text("Please help us fix this"), this);
        title->setFont(scaledFont(font(), 1.4, true));
        headerText->addWidget(title);
        auto *subtitle = plainLabel(text("Verrow closed unexpectedly."), this);
        makeSecondary(subtitle);
        headerText->addWidget(subtitle);
        header->addLayout(headerText, 1);
        layout->addLayout(header);

        m_statusLine = plainLabel(QString(), this);
        makeSecondary(m_statusLine);
        layout->addWidget(m_statusLine);

        auto *notice = new QFrame(this);
        notice->setObjectName(QStringLiteral("crashReport.notice"));
        notice->setStyleSheet(
            QStringLiteral("#crashReport\\.notice { background: palette(base); border-radius: 10px; }"));
        auto *noticeLayout = new QVBoxLayout(notice);
        noticeLayout->setContentsMargins(14, 14, 14, 14);
        noticeLayout->setSpacing(10);
        auto *optionalRow = new QHBoxLayout;
        optionalRow->addWidget(symbolLabel(QStyle::SP_MessageBoxInformation, 16, notice));
        auto *optional = plainLabel(text("Sharing is completely optional"), notice);
        optional->setFont(scaledFont(font(), 1.0, true));
        optionalRow->addWidget(optional, 1);
        noticeLayout->addLayout(optionalRow);
        noticeLayout->addWidget(
            plainLabel(text("It\u2019s completely up to you to share this report or ignore it."), notice));
        auto *privacy = plainLabel(
            text("File paths, device identifiers and desktop settings are removed from the report. "
                 "Email Support opens a draft to Verrow support with the report attached; nothing is "
                 "sent until you choose Send."),
            notice);
        privacy->setFont(scaledFont(font(), 0.92, false));
        makeSecondary(privacy);
        noticeLayout->addWidget(privacy);
        layout->addWidget(notice);

        auto *actions = new QHBoxLayout;
        actions->addWidget(symbolLabel(QStyle::SP_FileDialogContentsView, 16, this));
        auto *shared = plainLabel(text("What will be shared"), this);
        shared->setFont(scaledFont(font(), 1.0, true));
        actions->addWidget(shared);
        actions->addStretch(1);
        m_emailSupport = new QPushButton(text("Email Support\u2026"), this);
        m_emailSupport->setObjectName(QStringLiteral("crashReport.emailSupport"));
        // This is a plain widget, not a dialog, so being the default button does nothing for
        // Return on its own; CrashReportWindow::keyPressEvent does that.
        m_emailSupport->setDefault(true);
        // Clicks go straight to the model, which ignores them unless canShare holds.
        connect(m_emailSupport, &QPushButton::clicked, this, [this] { m_report.emailSupport(); });
        actions->addWidget(m_emailSupport);
        layout->addLayout(actions);

        m_previewArea = new QStackedWidget(this);
        m_preview = new QPlainTextEdit(m_previewArea);
        m_preview->setObjectName(QStringLiteral("crashReport.preview"));
        m_preview->setReadOnly(true);
        // Read-only but selectable, so the user can copy the text that will be attached.
        m_preview->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        // No wrapping keeps each report line whole; the scroll bars are always shown, even for a
        // short report.
        m_preview->setLineWrapMode(QPlainTextEdit::NoWrap);
        m_preview->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        m_preview->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        QFont monospaced = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        // The preview uses the system fixed-width font at 85% of the view's point size.
        monospaced.setPointSizeF(font().pointSizeF() * 0.85);
        m_preview->setFont(monospaced);
        m_previewArea->addWidget(m_preview);

        auto *waiting = new QWidget(m_previewArea);
        waiting->setMinimumHeight(120);
        auto *waitingLayout = new QVBoxLayout(waiting);
        waitingLayout->setContentsMargins(10, 10, 10, 10);
        waitingLayout->setSpacing(10);
        waitingLayout->addStretch(1);
        m_waitingMessage = plainLabel(QString(), waiting);
        m_waitingMessage->setAlignment(Qt::AlignCenter);
        makeSecondary(m_waitingMessage);
        waitingLayout->addWidget(m_waitingMessage);
        auto *spinner = new QProgressBar(waiting);
        // A 0..0 range makes the progress bar an indeterminate busy indicator.
        spinner->setRange(0, 0);
        spinner->setTextVisible(false);
        spinner->setMaximumWidth(120);
        waitingLayout->addWidget(spinner, 0, Qt::AlignHCenter);
        waitingLayout->addStretch(1);
        // Pages are the preview at index 0 and the waiting page at index 1; update() switches by
        // these indexes.
        m_previewArea->addWidget(waiting);
        layout->addWidget(m_previewArea, 1);

        // Using this as context disconnects the slot when the view is destroyed, even though the
        // model may live on.
        connect(&m_report, &CrashReportSharing::stateChanged, this, [this] { update(); });
        update();
    }

    QPushButton *emailSupportButton() const { return m_emailSupport; }

private:
    void update()
    {
        const std::optional<QString> preview = m_report.preview();
        const QString message = m_report.message().value_or(QString());
        m_statusLine->setText(message);
        // The status line shows only above a preview; without one, the same sentence goes to the
        // waiting page instead, so it never appears twice.
        m_statusLine->setVisible(preview.has_value() && !message.isEmpty());
        m_emailSupport->setEnabled(m_report.canShare());
        if (preview) {
            // Replacing the text on every state change would reset the document, and with it the
            // selection and scroll position. Skipping it when the text is the same keeps them.
            if (m_preview->toPlainText() != *preview) {
                m_preview->setPlainText(*preview);
            }
            m_previewArea->setCurrentIndex(0);
        } else {
            m_waitingMessage->setText(message);
            m_waitingMessage->setVisible(!message.isEmpty());
            m_previewArea->setCurrentIndex(1);
        }
        const bool draftPrepared = m_report.isDraftPrepared();
        // Fires only on the change into draftPrepared. For example, sharing → draftPrepared calls
        // the callback once; later stateChanged signals that stay in draftPrepared do not, and
        // leaving draftPrepared re-arms it.
        if (draftPrepared != m_wasDraftPrepared) {
            m_wasDraftPrepared = draftPrepared;
            if (draftPrepared) {
                m_onDraftPrepared();
            }
        }
    }

    CrashReportSharing &m_report;
    std::function<void()> m_onDraftPrepared;
    bool m_wasDraftPrepared;
    QLabel *m_statusLine = nullptr;
    QPushButton *m_emailSupport = nullptr;
    QStackedWidget *m_previewArea = nullptr;
    QPlainTextEdit *m_preview = nullptr;
    QLabel *m_waitingMessage = nullptr;
};

// The top-level window: tells its controller when it closes, lets Return press the default button wherever the
// focus is, as a dialog would, and closes on the platform's close shortcut as well as on a window manager's close
// button, so that it can be left where no window manager runs.
class CrashReportWindow final : public QWidget
{
public:
    explicit CrashReportWindow(std::function<void()> willClose)
        : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                               Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint)
        , m_willClose(std::move(willClose))
    {
        // The platform's standard Close key sequence runs the same close() as the frame's close
        // button.
        auto *close = new QShortcut(QKeySequence::Close, this);
        connect(close, &QShortcut::activated, this, &QWidget::close);
    }

    void setView(CrashReportReviewView *view) { m_view = view; }

protected:
    void closeEvent(QCloseEvent *event) override
    {
        // Every close is accepted; with WA_DeleteOnClose off, this only hides the window.
        event->accept();
        m_willClose();
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        // Both main Return and keypad Enter count, and only while the button is enabled, so this
        // matches canShare.
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_view != nullptr &&
            m_view->emailSupportButton()->isEnabled()) {
            m_view->emailSupportButton()->click();
            return;
        }
        // Other keys keep QWidget's default handling.
        QWidget::keyPressEvent(event);
    }

private:
    std::function<void()> m_willClose;
    CrashReportReviewView *m_view = nullptr;
};

} // namespace

CrashReportWindowController::CrashReportWindowController(std::unique_ptr<CrashReportSharing> report, OnClose onClose,
                                                         QObject *parent)
    : QObject(parent)
    , m_report(std::move(report))
    , m_onClose(std::move(onClose))
{
    Q_ASSERT(m_report);
}

CrashReportWindowController::~CrashReportWindowController() = default;

void CrashReportWindowController::present()
{
    // Built only once; later calls just bring the same window forward.
    if (!m_window) {
        auto window = std::make_unique<CrashReportWindow>([this] { windowWillClose(); });
        window->setWindowTitle(text("Share Crash Report"));
        // The controller's unique_ptr owns the window, so Qt must not delete it on close as well.
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        // Guards the draft callback against a controller that is already destroyed.
        QPointer<CrashReportWindowController> controller(this);
        auto *view = new CrashReportReviewView(
            *m_report,
            [controller] {
                if (controller && controller->m_window) {
                    // Closing here goes through closeEvent and windowWillClose, so the owner hears
                    // of it exactly as it would of a user close.
                    controller->m_window->close();
                }
            },
            window.get());
        window->setView(view);
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view);
        window->setMinimumSize(contentMinimumSize);
        window->resize(windowInitialSize);
        // Skipped when there is no primary screen. For example, a 1920×1080 available area has
        // centre (959, 539), so the 760×620 frame, whose centre is (379, 309), moves to top-left
        // (580, 230).
        if (const QScreen *screen = QGuiApplication::primaryScreen()) {
            QRect frame(QPoint(), windowInitialSize);
            frame.moveCenter(screen->availableGeometry().center());
            window->move(frame.topLeft());
        }
        m_window = std::move(window);
    }
    // Runs on every call, so present() also brings an already open window forward.
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void CrashReportWindowController::windowWillClose()
{
    // Passes itself so that one owner can tell its controllers apart.
    m_onClose(*this);
}

} // namespace QuilletKit
