/*
 * Widget tests for OverlayView built over a real OverlayCoordinator. They check which body the
 * view picks (message, single row or panel stack), how a label's capsule paints, how names are
 * shown, and the rename flow. In that flow, clicks, typing and focus changes reach the
 * coordinator, which asks CommittingRequestHandler for a commit. That handler forwards the request
 * back to commitActiveEdit, and RecordingCommitHandler records the result. Deferred work runs only
 * when the test drives the VirtualScheduler with advanceBy or runPending, so timing and request
 * order are deterministic.
 */
#include "QuilletKit/Overlay/OverlayCoordinator.h"
#include "QuilletKit/Overlay/OverlayDesktopLayoutBuilder.h"
#include "QuilletKit/Overlay/Presentation/DesktopEditableContent.h"
#include "QuilletKit/Overlay/Presentation/DesktopOverlayPanelStack.h"
#include "QuilletKit/Overlay/Presentation/DesktopOverlayRow.h"
#include "QuilletKit/Overlay/Presentation/OverlayView.h"
#include "QuilletKit/Overlay/Presentation/PermissionUnavailableOverlay.h"
#include "QuilletKit/Palette/OverlayDesktopTheme.h"
#include "QuilletKit/Platform/SystemSettingsOpening.h"
#include "QuilletKit/SharedUI/DesktopEditToggleIcon.h"

#include "OverlayDesktopFixtures.h"
#include "Support/VirtualScheduler.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>

using namespace QuilletKit;
using namespace OverlayDesktopFixtures;
using namespace std::chrono_literals;

namespace {

// Counts settings openings and ignores the URL, so a test can see that a click reached the opener.
class CountingSettingsOpener final : public SystemSettingsOpening
{
public:
    void openSettings(const QUrl &) override { ++opened; }
    int opened = 0;
};

// Stands in for the edit session: remembers each request and commits on submit and focus loss.
class CommittingRequestHandler final
    : public QObject
    , public OverlayEditRequestHandling
{
public:
    explicit CommittingRequestHandler(OverlayCoordinator &coordinator)
        : m_coordinator(coordinator)
    {}

    // Records the request, then commits the coordinator's active edit right away, passing done
    // along, so each request ends the edit with the given reason.
    void requestEditCommit(const DesktopIdentity &identity, OverlayEditCommitReason reason,
                           std::function<void()> done) override
    {
        requests.append({identity, reason});
        m_coordinator.commitActiveEdit(reason, std::move(done));
    }

    QList<std::pair<DesktopIdentity, OverlayEditCommitReason>> requests;

private:
    OverlayCoordinator &m_coordinator;
};

// Stands in for the runtime: stores nothing, remembers every commit.
class RecordingCommitHandler final
    : public QObject
    , public OverlayEditCommitHandling
{
public:
    struct Commit
    {
        DesktopIdentity identity;
        QString draftName;
        OverlayEditCommitReason reason;
    };

    // Calls done synchronously, so the coordinator's completion runs before commitEdit returns and
    // no scheduler turn is needed for it.
    void commitEdit(const DesktopIdentity &identity, const QString &draftName, OverlayEditCommitReason reason,
                    std::function<void()> done) override
    {
        commits.append({identity, draftName, reason});
        done();
    }

    // Always answers with no colour selection; these tests never pick colours.
    void selectOverlayColor(const QString &, const DesktopIdentity &,
                            std::function<void(std::optional<DesktopOverlayColorSelection>)> done) override
    {
        done(std::nullopt);
    }

    QList<Commit> commits;
};

const DesktopIdentity deskA = identity(QStringLiteral("A"));
const DesktopIdentity deskB = identity(QStringLiteral("B"));

// Same fields as plain desktop A except the attention state, which becomes needsExactIdentity so
// the toggle shows its warning look.
OverlayDesktop desktopNeedingAttention()
{
    const OverlayDesktop plain = desktop({QStringLiteral("A")});
    return OverlayDesktop(plain.defaultLabel(), plain.displayName(), plain.order(), plain.thumbnailFrame(),
                          plain.displayPosition(), plain.displaySource(),
                          OverlayDesktop::AttentionState::needsExactIdentity, plain.renderMode(), plain.identity(),
                          plain.colorSelection());
}

} // namespace

class tst_OverlayView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void bodyFollowsTheMessageAndTheLayoutCount_data();
    void bodyFollowsTheMessageAndTheLayoutCount();
    void stackPadsLikeTheLabelsOfTheRunningSystem_data();
    void stackPadsLikeTheLabelsOfTheRunningSystem();
    void messageIsPlainTextWithSettingsOnlyBehindALink();
    void labelFillsItsPanelWithTheDesktopColour();
    void labelsOfOtherColoursAndSizesPaintTheirOwnCapsules();
    void nameIsPlainTextAndFollowsTheCoordinator();
    void unresolvedDesktopCannotBeRenamed();
    void toggleBeginsAFocusedEditSeededWithTheName_data();
    void toggleBeginsAFocusedEditSeededWithTheName();
    void pointerEditShowsTheFieldAfterSixteenMilliseconds();
    void textFieldIsMadeForTheFirstEditAndKeptForTheNext();
    void typingReturnAndFocusLossGoThroughTheCoordinator();
    void toggleShowsWhatTheEditNeeds();
    void beginningAnotherLabelsEditKeepsTheFirstDraft();

private:
    QList<OverlayDesktopLayout> layoutsFor(const QList<OverlayDesktop> &desktops) const;
    // A label as its panel hosts it, shown as a window of its own and active when asked.
    std::unique_ptr<OverlayView> shownLabel(const OverlayDesktopLayout &layout, bool activate);
    static DesktopEditableContent *contentOf(const OverlayView &view);

    std::unique_ptr<TestSupport::VirtualScheduler> m_scheduler;
    std::unique_ptr<CountingSettingsOpener> m_opener;
    std::unique_ptr<OverlayCoordinator> m_coordinator;
    std::unique_ptr<CommittingRequestHandler> m_requestHandler;
    std::unique_ptr<RecordingCommitHandler> m_commitHandler;
};

// Every test gets fresh objects. The coordinator is built before the request handler, which keeps
// a reference to it. Both handlers are then handed to it as raw pointers, and the test keeps
// ownership.
void tst_OverlayView::init()
{
    m_scheduler = std::make_unique<TestSupport::VirtualScheduler>();
    m_opener = std::make_unique<CountingSettingsOpener>();
    m_coordinator = std::make_unique<OverlayCoordinator>(*m_opener, OverlayCoordinator::DebugLogger());
    m_requestHandler = std::make_unique<CommittingRequestHandler>(*m_coordinator);
    m_commitHandler = std::make_unique<RecordingCommitHandler>();
    m_coordinator->setEditRequestHandler(m_requestHandler.get());
    m_coordinator->setEditCommitHandler(m_commitHandler.get());
}

// The coordinator is reset before the handlers it holds pointers to. Objects queued with
// deleteLater are then destroyed before the next init, so none outlives its test.
void tst_OverlayView::cleanup()
{
    m_coordinator.reset();
    m_requestHandler.reset();
    m_commitHandler.reset();
    m_scheduler.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Uses the version 26 metrics and passes the active edit identity, so layouts built during an edit
// reflect it.
QList<OverlayDesktopLayout> tst_OverlayView::layoutsFor(const QList<OverlayDesktop> &desktops) const
{
    return OverlayDesktopLayoutBuilder(OverlayLayoutMetrics::forOperatingSystemMajorVersion(26))
        .build(desktops, m_coordinator->activeEditIdentity());
}

// Sizes the view to its panel and shows it. Only tests that check keyboard focus need activation,
// and they treat a null result as a window that never became active.
std::unique_ptr<OverlayView> tst_OverlayView::shownLabel(const OverlayDesktopLayout &layout, bool activate)
{
    auto view =
        std::make_unique<OverlayView>(*m_coordinator, *m_scheduler, QList<OverlayDesktopLayout>{layout}, std::nullopt);
    view->resize(layout.panelFrame.size().toSize());
    view->show();
    if (activate) {
        view->activateWindow();
        if (!QTest::qWaitForWindowActive(view.get())) {
            return nullptr;
        }
    }
    return view;
}

// Unchecked cast: valid only when body() is a row, that is, one layout and no message.
DesktopEditableContent *tst_OverlayView::contentOf(const OverlayView &view)
{
    return static_cast<DesktopOverlayRow *>(view.bodyWidget())->content();
}

void tst_OverlayView::bodyFollowsTheMessageAndTheLayoutCount_data()
{
    // Precedence under test: a message of the view's own beats the coordinator's message, which
    // beats the layouts; exactly one layout gives a row, and any other count, zero included, gives
    // a stack.
    QTest::addColumn<std::optional<QString>>("ownMessage");
    QTest::addColumn<bool>("coordinatorHasMessage");
    QTest::addColumn<int>("layoutCount");
    QTest::addColumn<OverlayView::Body>("body");

    const std::optional<QString> message = QStringLiteral("Overlay unavailable");
    QTest::newRow("own message wins over layouts") << message << false << 1 << OverlayView::Body::message;
    QTest::newRow("coordinator's message") << std::optional<QString>() << true << 2 << OverlayView::Body::message;
    QTest::newRow("one layout is a label") << std::optional<QString>() << false << 1 << OverlayView::Body::row;
    QTest::newRow("two layouts are a stack") << std::optional<QString>() << false << 2 << OverlayView::Body::stack;
    QTest::newRow("no layouts is an empty stack") << std::optional<QString>() << false << 0 << OverlayView::Body::stack;
}

void tst_OverlayView::bodyFollowsTheMessageAndTheLayoutCount()
{
    QFETCH(std::optional<QString>, ownMessage);
    QFETCH(bool, coordinatorHasMessage);
    QFETCH(int, layoutCount);
    QFETCH(OverlayView::Body, body);

    // Two desktops are laid out and mid keeps the first layoutCount of them, so a count of 0, 1 or
    // 2 works.
    const QList<OverlayDesktopLayout> layouts =
        layoutsFor({desktop({QStringLiteral("A")}), desktop({QStringLiteral("B"), QRectF(500, 500, 300, 170), 1})})
            .mid(0, layoutCount);
    if (coordinatorHasMessage) {
        m_coordinator->showUnavailable(QStringLiteral("Overlay unavailable"), std::nullopt);
    }

    OverlayView view(*m_coordinator, *m_scheduler, layouts, ownMessage);

    QCOMPARE(view.body(), body);
    if (body == OverlayView::Body::stack) {
        QCOMPARE(static_cast<DesktopOverlayPanelStack *>(view.bodyWidget())->rows().size(), layoutCount);
    }
}

void tst_OverlayView::stackPadsLikeTheLabelsOfTheRunningSystem_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<int>("padding");

    // Horizontal margins are 12 for both versions; only the vertical padding follows the system
    // version, 6 on 26 and 2 on 27.
    QTest::newRow("version 26") << 26 << 6;
    QTest::newRow("version 27") << 27 << 2;
}

void tst_OverlayView::stackPadsLikeTheLabelsOfTheRunningSystem()
{
    QFETCH(int, version);
    QFETCH(int, padding);
    const QList<OverlayDesktopLayout> layouts =
        OverlayDesktopLayoutBuilder(OverlayLayoutMetrics::forOperatingSystemMajorVersion(version))
            .build({desktop({QStringLiteral("A")}), desktop({QStringLiteral("B"), QRectF(500, 500, 300, 170), 1})},
                   std::nullopt);

    OverlayView view(*m_coordinator, *m_scheduler, layouts, std::nullopt);

    QCOMPARE(view.body(), OverlayView::Body::stack);
    QCOMPARE(view.bodyWidget()->layout()->contentsMargins(), QMargins(12, padding, 12, padding));
}

void tst_OverlayView::messageIsPlainTextWithSettingsOnlyBehindALink()
{
    // The markup must come out literally, since the label is plain text.
    const QString message = QStringLiteral("<b>Overlay</b> unavailable until Accessibility access is granted.");
    m_coordinator->showUnavailable(message, std::nullopt);
    OverlayView view(*m_coordinator, *m_scheduler, std::nullopt, std::nullopt);
    auto *body = static_cast<PermissionUnavailableOverlay *>(view.bodyWidget());

    QCOMPARE(body->messageLabel()->textFormat(), Qt::PlainText);
    QCOMPARE(body->messageLabel()->text(), message);
    QVERIFY(body->settingsButton()->isHidden());

    // The same body updates when the coordinator's message gains a URL, without building a new
    // view; the button then opens settings through the opener exactly once.
    m_coordinator->showUnavailable(message, QUrl(QStringLiteral("x-settings:privacy-accessibility")));
    QVERIFY(!body->settingsButton()->isHidden());
    QCOMPARE(body->settingsButton()->text(), QStringLiteral("Open Accessibility Settings"));
    body->settingsButton()->click();
    QCOMPARE(m_opener->opened, 1);
}

void tst_OverlayView::labelFillsItsPanelWithTheDesktopColour()
{
    // Panel (130, 460, 240, 40), text (142, 466, 180, 28), toggle (338, 460, 20, 40).
    const OverlayDesktopLayout layout =
        layoutsFor(
            {desktop({QStringLiteral("A"), QRectF(100, 500, 300, 170), 0, std::nullopt, QStringLiteral("slot-teal")})})
            .first();
    OverlayView view(*m_coordinator, *m_scheduler, QList<OverlayDesktopLayout>{layout}, std::nullopt);
    view.resize(240, 40);
    DesktopEditableContent *content = contentOf(view);

    QCOMPARE(view.bodyWidget()->size(), QSize(240, 40));
    // These are the panel-relative frames from above: the text sits at (142 - 130, 466 - 460) =
    // (12, 6), and the toggle at x = 338 - 130 = 208.
    QCOMPARE(content->nameLabel()->geometry(), QRect(12, 6, 180, 28));
    QCOMPARE(content->editToggle()->geometry(), QRect(208, 0, 20, 40));

    // A capsule with half-circle ends: the corners stay clear, the ends and the middle are the desktop's colour.
    QImage image(view.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    const QColor teal = OverlayDesktopTheme(DesktopPaletteColors::teal).backgroundColor;
    // Corner pixels stay fully transparent because the capsule ends are half circles.
    for (const QPoint corner : {QPoint(1, 1), QPoint(238, 1), QPoint(1, 38), QPoint(238, 38)}) {
        QCOMPARE(image.pixelColor(corner).alpha(), 0);
    }
    for (const QPoint inside : {QPoint(4, 20), QPoint(200, 3), QPoint(235, 20)}) {
        const QColor pixel = image.pixelColor(inside);
        // A tolerance of 3 per channel and alpha of at least 240 allows for antialiasing while
        // still telling the colours apart.
        QVERIFY2(qAbs(pixel.red() - teal.red()) <= 3 && qAbs(pixel.green() - teal.green()) <= 3 &&
                     qAbs(pixel.blue() - teal.blue()) <= 3 && pixel.alpha() >= 240,
                 qPrintable(pixel.name(QColor::HexArgb)));
    }
}

void tst_OverlayView::labelsOfOtherColoursAndSizesPaintTheirOwnCapsules()
{
    // Labels are painted one after another, as an opening paints them: each shows its own colour and its own
    // half-circle ends, whatever was painted before it.
    struct Case
    {
        QString slot;
        QRectF thumbnail;
        DesktopPaletteColor colour;
    };
    // The third case narrows the thumbnail to 160 wide, so its panel has a different width, and
    // the last case repeats the first after it.
    const Case cases[]{
        {QStringLiteral("slot-teal"), QRectF(100, 500, 300, 170), DesktopPaletteColors::teal},
        {QStringLiteral("slot-orange"), QRectF(100, 500, 300, 170), DesktopPaletteColors::orange},
        {QStringLiteral("slot-teal"), QRectF(100, 500, 160, 170), DesktopPaletteColors::teal},
        {QStringLiteral("slot-teal"), QRectF(100, 500, 300, 170), DesktopPaletteColors::teal},
    };
    for (const Case &shown : cases) {
        const OverlayDesktopLayout layout =
            layoutsFor({desktop({QStringLiteral("A"), shown.thumbnail, 0, std::nullopt, shown.slot})}).first();
        OverlayView view(*m_coordinator, *m_scheduler, QList<OverlayDesktopLayout>{layout}, std::nullopt);
        view.resize(layout.panelFrame.size().toSize());
        QImage image(view.size(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);

        // The slot and width name the failing case in the failure message.
        const QString row = shown.slot + QLatin1Char(' ') + QString::number(view.width());
        const QColor expected = OverlayDesktopTheme(shown.colour).backgroundColor;
        const int right = view.width() - 1;
        const int bottom = view.height() - 1;
        // Points one pixel inside the top-left corner and two inside the bottom-right must be
        // clear whatever the panel width.
        QVERIFY2(image.pixelColor(1, 1).alpha() == 0 && image.pixelColor(right - 1, bottom - 1).alpha() == 0,
                 qPrintable(row));
        // Points 4 pixels in from each end, at mid height, fall inside the half-circle ends and
        // must carry the expected colour.
        for (const QPoint inside : {QPoint(4, view.height() / 2), QPoint(right - 4, view.height() / 2)}) {
            const QColor pixel = image.pixelColor(inside);
            QVERIFY2(qAbs(pixel.red() - expected.red()) <= 3 && qAbs(pixel.green() - expected.green()) <= 3 &&
                         qAbs(pixel.blue() - expected.blue()) <= 3 && pixel.alpha() >= 240,
                     qPrintable(row + QLatin1Char(' ') + pixel.name(QColor::HexArgb)));
        }
    }
}

void tst_OverlayView::nameIsPlainTextAndFollowsTheCoordinator()
{
    const OverlayDesktop named =
        desktop({QStringLiteral("A"), QRectF(100, 500, 300, 170), 0, QStringLiteral("<i>x</i>")});
    // The coordinator is shown the desktop first, so later name updates for deskA reach this view.
    m_coordinator->show({named}, DesktopPalette::defaultPalette());
    OverlayView view(*m_coordinator, *m_scheduler, layoutsFor({named}), std::nullopt);
    QLabel *name = contentOf(view)->nameLabel();

    QCOMPARE(name->textFormat(), Qt::PlainText);
    QCOMPARE(name->text(), QStringLiteral("<i>x</i>"));

    // A stored rename shows at once, without a new layout.
    m_coordinator->updateVisibleName(QStringLiteral("Mail"), deskA);
    QCOMPARE(name->text(), QStringLiteral("Mail"));
    // An empty name falls back to the default label, "Desktop 1".
    m_coordinator->updateVisibleName(QString(), deskA);
    QCOMPARE(name->text(), QStringLiteral("Desktop 1"));
}

void tst_OverlayView::unresolvedDesktopCannotBeRenamed()
{
    // An empty identity string makes the desktop unresolved. The toggle is hidden and a badge
    // takes exactly its place, the name stays visible, and no text field is mounted.
    const OverlayDesktop unresolved = desktop({QString()});
    OverlayView view(*m_coordinator, *m_scheduler, layoutsFor({unresolved}), std::nullopt);
    DesktopEditableContent *content = contentOf(view);

    QVERIFY(content->editToggle()->isHidden());
    QVERIFY(!content->unresolvedBadge()->isHidden());
    QCOMPARE(content->unresolvedBadge()->geometry(), content->editToggle()->geometry());
    QVERIFY(!content->nameLabel()->isHidden());
    QVERIFY(!content->isTextFieldMounted());
}

void tst_OverlayView::toggleBeginsAFocusedEditSeededWithTheName_data()
{
    QTest::addColumn<std::optional<QString>>("customName");
    QTest::addColumn<QString>("seed");

    // A custom name seeds the draft. Without one the draft starts empty, and the default label
    // appears only as placeholder text (checked below).
    QTest::newRow("custom name") << std::optional<QString>(QStringLiteral("Mail")) << QStringLiteral("Mail");
    QTest::newRow("default label starts empty") << std::optional<QString>() << QString();
}

void tst_OverlayView::toggleBeginsAFocusedEditSeededWithTheName()
{
    QFETCH(std::optional<QString>, customName);
    QFETCH(QString, seed);

    const OverlayDesktop shown = desktop({QStringLiteral("A"), QRectF(100, 500, 300, 170), 0, customName});
    m_coordinator->show({shown}, DesktopPalette::defaultPalette());
    // Activated so that focus can move into the field.
    const std::unique_ptr<OverlayView> view = shownLabel(layoutsFor({shown}).first(), true);
    QVERIFY(view);
    DesktopEditableContent *content = contentOf(*view);

    QTest::mouseClick(content->editToggle(), Qt::LeftButton);

    QCOMPARE(m_coordinator->activeEditIdentity(), deskA);
    QCOMPARE(m_coordinator->activeEditActivationSource(), OverlayEditingActivationSource::overlayButton);
    QCOMPARE(m_coordinator->draftName(), seed);
    QLineEdit *field = content->textField();
    QVERIFY(!field->isHidden());
    QVERIFY(content->nameLabel()->isHidden());
    QCOMPARE(field->text(), seed);
    QCOMPARE(field->placeholderText(), QStringLiteral("Desktop 1"));
    QVERIFY(field->hasFocus());
    QVERIFY(content->isEditorFocused());
}

void tst_OverlayView::pointerEditShowsTheFieldAfterSixteenMilliseconds()
{
    const OverlayDesktop shown = desktop({QStringLiteral("A")});
    m_coordinator->show({shown}, DesktopPalette::defaultPalette());
    const std::unique_ptr<OverlayView> view = shownLabel(layoutsFor({shown}).first(), true);
    QVERIFY(view);
    DesktopEditableContent *content = contentOf(*view);

    // Unlike a toggle click, a pointer-capture edit delays the field: it is still unmounted after
    // 15 ms and shown after 16.
    m_coordinator->beginEditing(deskA, QStringLiteral("Seed"), OverlayEditingActivationSource::pointerCapture);
    m_scheduler->advanceBy(15ms);
    QVERIFY(!content->isTextFieldMounted());
    QVERIFY(!content->nameLabel()->isHidden());

    m_scheduler->advanceBy(1ms);
    QVERIFY(!content->textField()->isHidden());
    QCOMPARE(content->textField()->text(), QStringLiteral("Seed"));
    // The presenter moves the keyboard into it, not the label itself.
    QVERIFY(!content->textField()->hasFocus());

    // A new edit hides the field again until its own delay has passed.
    m_coordinator->commitActiveEdit(OverlayEditCommitReason::submit);
    m_coordinator->beginEditing(deskA, QString(), OverlayEditingActivationSource::pointerCapture);
    QVERIFY(content->textField()->isHidden());
    m_scheduler->advanceBy(16ms);
    QVERIFY(!content->textField()->isHidden());
}

void tst_OverlayView::textFieldIsMadeForTheFirstEditAndKeptForTheNext()
{
    const OverlayDesktop shown = desktop({QStringLiteral("A")});
    m_coordinator->show({shown}, DesktopPalette::defaultPalette());
    const std::unique_ptr<OverlayView> view = shownLabel(layoutsFor({shown}).first(), true);
    QVERIFY(view);
    DesktopEditableContent *content = contentOf(*view);
    // No line edit exists before the first edit; it is created on demand.
    QVERIFY(!view->findChild<QLineEdit *>());

    for (const QString &typed : {QStringLiteral("Mail"), QStringLiteral("Code")}) {
        QTest::mouseClick(content->editToggle(), Qt::LeftButton);
        // What a tool looking into the window finds while the label is being edited.
        const QList<QLineEdit *> fields = view->findChildren<QLineEdit *>(QStringLiteral("overlay-name-field"));
        QCOMPARE(fields.size(), 1);
        QVERIFY(fields.first()->isVisible());
        QVERIFY(fields.first()->hasFocus());
        QTest::keyClicks(fields.first(), typed);
        QTest::keyClick(fields.first(), Qt::Key_Return);
        // The commit request from Return runs only on a scheduler turn.
        m_scheduler->runPending();
        QCOMPARE(m_commitHandler->commits.last().draftName, typed);
        // After the commit the field is unmounted and the name label is back, but the field object
        // stays for the next round.
        QVERIFY(!content->isTextFieldMounted());
        QVERIFY(!content->nameLabel()->isHidden());
    }
}

void tst_OverlayView::typingReturnAndFocusLossGoThroughTheCoordinator()
{
    const OverlayDesktop shown = desktop({QStringLiteral("A")});
    m_coordinator->show({shown}, DesktopPalette::defaultPalette());
    const std::unique_ptr<OverlayView> view = shownLabel(layoutsFor({shown}).first(), true);
    QVERIFY(view);
    DesktopEditableContent *content = contentOf(*view);
    QTest::mouseClick(content->editToggle(), Qt::LeftButton);
    QLineEdit *field = content->textField();

    // The draft keeps 20 characters, and the field shows what the draft kept.
    QTest::keyClicks(field, QStringLiteral("abcdefghijklmnopqrstuvwxy"));
    QCOMPARE(m_coordinator->draftName(), QStringLiteral("abcdefghijklmnopqrst"));
    QCOMPARE(field->text(), QStringLiteral("abcdefghijklmnopqrst"));

    // Return asks for a commit on a later turn; the edit session's answer ends the edit.
    QTest::keyClick(field, Qt::Key_Return);
    // Nothing is requested synchronously on Return.
    QVERIFY(m_requestHandler->requests.isEmpty());
    m_scheduler->runPending();
    QCOMPARE(m_requestHandler->requests.size(), 1);
    QCOMPARE(m_requestHandler->requests.first().second, OverlayEditCommitReason::submit);
    QCOMPARE(m_commitHandler->commits.first().draftName, QStringLiteral("abcdefghijklmnopqrst"));
    QVERIFY(field->isHidden());
    // The field leaving the screen takes its focus with it; the request that follows finds no edit to end.
    m_scheduler->runPending();
    // The extra turn adds no second commit.
    QCOMPARE(m_commitHandler->commits.size(), 1);

    // Losing the keyboard asks for a commit with reason focus loss; gaining it asks for nothing.
    QTest::mouseClick(content->editToggle(), Qt::LeftButton);
    m_scheduler->runPending();
    QVERIFY(field->hasFocus());
    QCOMPARE(m_requestHandler->requests.size(), 1);
    // Moving focus to another child of the same window is enough to trigger the focus-loss request
    // once the scheduler runs.
    QLineEdit elsewhere(view.get());
    elsewhere.show();
    elsewhere.setFocus();
    m_scheduler->runPending();
    QCOMPARE(m_requestHandler->requests.size(), 2);
    QCOMPARE(m_requestHandler->requests.last(), std::pair(deskA, OverlayEditCommitReason::focusLoss));
    QCOMPARE(m_commitHandler->commits.last().reason, OverlayEditCommitReason::focusLoss);
}

void tst_OverlayView::toggleShowsWhatTheEditNeeds()
{
    const OverlayDesktop attention = desktopNeedingAttention();
    m_coordinator->show({attention}, DesktopPalette::defaultPalette());
    OverlayView view(*m_coordinator, *m_scheduler, layoutsFor({attention}), std::nullopt);
    QAbstractButton *toggle = contentOf(view)->editToggle();
    auto *icon = toggle->findChild<DesktopEditToggleIcon *>();
    const QColor textColour = OverlayDesktopTheme(attention.colorSelection().color).foregroundColor;

    // In the attention state the toggle offers renaming and draws its icon in a fixed warning
    // colour, and it still takes clicks.
    QCOMPARE(toggle->objectName(), QStringLiteral("overlay-rename"));
    QCOMPARE(toggle->toolTip(), QStringLiteral("Rename desktop"));
    QVERIFY(!icon->isEditing());
    QCOMPARE(icon->palette().color(icon->foregroundRole()), QColor::fromRgb(255, 149, 0));
    QVERIFY(!toggle->testAttribute(Qt::WA_TransparentForMouseEvents));

    // While editing, clicks on the toggle belong to the pointer tap, and the warning colour gives way.
    m_coordinator->beginEditing(deskA, QString(), OverlayEditingActivationSource::pointerCapture);
    // setContent with layouts rebuilt during the edit switches the same toggle and icon objects to
    // editing mode. The icon becomes 16 x 16 in the theme's text colour, and the toggle lets mouse
    // events through.
    view.setContent(layoutsFor({attention}), std::nullopt);
    QCOMPARE(toggle->objectName(), QStringLiteral("overlay-commit-edit"));
    QCOMPARE(toggle->toolTip(), QStringLiteral("Finish editing"));
    QVERIFY(icon->isEditing());
    QCOMPARE(icon->size(), QSize(16, 16));
    QCOMPARE(icon->palette().color(icon->foregroundRole()), textColour);
    QVERIFY(toggle->testAttribute(Qt::WA_TransparentForMouseEvents));
}

void tst_OverlayView::beginningAnotherLabelsEditKeepsTheFirstDraft()
{
    const OverlayDesktop a = desktop({QStringLiteral("A")});
    const OverlayDesktop b = desktop({QStringLiteral("B"), QRectF(500, 500, 300, 170), 1, QStringLiteral("Code")});
    m_coordinator->show({a, b}, DesktopPalette::defaultPalette());
    const QList<OverlayDesktopLayout> layouts = layoutsFor({a, b});
    // Neither label is activated, since this test asserts no focus.
    const std::unique_ptr<OverlayView> labelA = shownLabel(layouts.at(0), false);
    const std::unique_ptr<OverlayView> labelB = shownLabel(layouts.at(1), false);
    QTest::mouseClick(contentOf(*labelA)->editToggle(), Qt::LeftButton);
    // Desktop A's draft is changed directly on the coordinator, standing in for typing.
    m_coordinator->updateDraftName(QStringLiteral("Half typed"));

    // Starting B's edit while A's is open commits A's draft with reason focusLoss on the next
    // turn. B's edit then starts with its custom name as the draft.
    QTest::mouseClick(contentOf(*labelB)->editToggle(), Qt::LeftButton);
    m_scheduler->runPending();

    QCOMPARE(m_commitHandler->commits.size(), 1);
    QCOMPARE(m_commitHandler->commits.first().identity, deskA);
    QCOMPARE(m_commitHandler->commits.first().draftName, QStringLiteral("Half typed"));
    QCOMPARE(m_commitHandler->commits.first().reason, OverlayEditCommitReason::focusLoss);
    QCOMPARE(m_coordinator->activeEditIdentity(), deskB);
    QCOMPARE(m_coordinator->draftName(), QStringLiteral("Code"));
    QVERIFY(contentOf(*labelA)->textField()->isHidden());
    QCOMPARE(contentOf(*labelB)->textField()->text(), QStringLiteral("Code"));
}

// Widgets are shown and rendered here, so a full GUI application is needed.
QTEST_MAIN(tst_OverlayView)
#include "tst_OverlayView.moc"
