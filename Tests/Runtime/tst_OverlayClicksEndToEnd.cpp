#include "RuntimeFixture.h"

#include "QuilletKit/Overlay/Presentation/OverlayPanel.h"

#include <QLineEdit>
#include <QPointer>
#include <QtTest>

using namespace QuilletKit;
using namespace RuntimeFixture;
using namespace std::chrono_literals;

namespace {

// Every mouse press a widget of ours receives, as the window system hands it over.
class PressRecorder final : public QObject
{
public:
    PressRecorder() { qApp->installEventFilter(this); }
    ~PressRecorder() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress) {
            if (auto *widget = qobject_cast<QWidget *>(watched)) {
                receivers.append(widget);
            }
        }
        return false;
    }

    // The first widget that took the press, the one under the pointer.
    QWidget *take()
    {
        QWidget *first = receivers.isEmpty() ? nullptr : receivers.first().data();
        receivers.clear();
        return first;
    }

    QList<QPointer<QWidget>> receivers;
};

} // namespace

// A person's clicks on an open label, over the whole runtime and the desktop's real event path: the product's
// panels, pointer tap and key tap run on the simulated desktop, and each click goes through the taps and the
// window server's routing by window level. Mission Control lies right under the labels: a click the window server
// gave to it would close it or switch to the desktop under the label.
class tst_OverlayClicksEndToEnd : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void clicksAnywhereOnALabelStayInTheOverlay_data();
    void clicksAnywhereOnALabelStayInTheOverlay();
    void aPointerTapTurnedOffForSlownessComesBackWithTheNextPass();

private:
    static Options realOverlay(int version)
    {
        Options options;
        options.realOverlay = true;
        options.operatingSystemMajorVersion = version;
        return options;
    }
    // Started, settled, and Mission Control open with the labels up.
    static void openMissionControl(Runtime &f)
    {
        f.start();
        f.advance(600ms);
        f.desktop.openMissionControl();
        f.advance(100ms);
    }
};

void tst_OverlayClicksEndToEnd::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
}

void tst_OverlayClicksEndToEnd::clicksAnywhereOnALabelStayInTheOverlay_data()
{
    QTest::addColumn<int>("version");

    QTest::newRow("version 26") << 26;
    QTest::newRow("version 27") << 27;
}

void tst_OverlayClicksEndToEnd::clicksAnywhereOnALabelStayInTheOverlay()
{
    QFETCH(int, version);
    Runtime f(realOverlay(version));
    openMissionControl(f);
    QCOMPARE(f.presenter.layouts.size(), 4);
    const int currentSpace = f.desktop.scenario().displays.first().currentSpace;
    // The second label: its thumbnail is not the current desktop, so a click that fell through would switch.
    const OverlayDesktopLayout label = f.presenter.layouts.at(1);
    QVERIFY(label.desktop.order() != currentSpace);
    PressRecorder presses;
    const auto click = [&f](const QPointF &point) {
        f.desktop.events().simulate_click(f.rawLocation(point));
        f.advance(50ms);
    };
    const auto stillOpen = [&f, currentSpace] {
        return f.desktop.isMissionControlOpen() && f.desktop.scenario().displays.first().currentSpace == currentSpace &&
               f.runtime.missionControlVisibility() == MissionControlVisibility::visible;
    };

    // Clicks outside the toggles and swatches may end an edit (they count as leaving the label), never Mission
    // Control.
    const auto edit = [&]() -> std::optional<OverlayDesktopLayout> {
        if (!f.overlayCoordinator.isEditing()) {
            click(f.presenter.layouts.at(1).editToggleFrame.center());
        }
        presses.take();
        if (f.overlayCoordinator.activeEditIdentity() != label.identity()) {
            return std::nullopt;
        }
        return f.presenter.layouts.at(1);
    };

    // The name.
    click(label.textFrame.center());
    QVERIFY(stillOpen());
    QWidget *name = presses.take();
    QVERIFY(name);
    QVERIFY(qobject_cast<OverlayPanel *>(name->window()));

    // The text field of the label being edited.
    std::optional<OverlayDesktopLayout> editing = edit();
    QVERIFY(editing && editing->isEditing);
    click(editing->textFrame.center());
    QVERIFY(stillOpen());
    QVERIFY(qobject_cast<QLineEdit *>(presses.take()));

    // The gap between the first two swatches of the colour tray under the label.
    editing = edit();
    QVERIFY(editing);
    const QList<OverlayDesktopLayout::ColorSlotFrame> swatches =
        editing->colorSlotFrames(DesktopPalette::defaultPalette().slots);
    QVERIFY(swatches.size() > 1);
    const QRectF &first = swatches.at(0).frame;
    const QRectF &second = swatches.at(1).frame;
    QVERIFY(first.right() < second.left());
    click(QPointF((first.right() + second.left()) / 2, first.center().y()));
    QVERIFY(stillOpen());
    QWidget *gap = presses.take();
    QVERIFY(gap);
    QVERIFY(qobject_cast<OverlayPanel *>(gap->window()));
    QVERIFY(gap->window() != name->window());

    // A swatch: the tap takes it and the desktop takes the colour.
    editing = edit();
    QVERIFY(editing);
    const OverlayDesktopLayout::ColorSlotFrame chosen = swatches.last();
    QVERIFY(chosen.slot.id != editing->desktop.colorSelection().slotID);
    click(chosen.frame.center());
    QVERIFY(stillOpen());
    QCOMPARE(f.overlayCoordinator.desktops().at(1).colorSelection().slotID, chosen.slot.id);
    QVERIFY(presses.receivers.isEmpty());
}

void tst_OverlayClicksEndToEnd::aPointerTapTurnedOffForSlownessComesBackWithTheNextPass()
{
    Runtime f(realOverlay(26));
    openMissionControl(f);
    const OverlayDesktopLayout label = f.presenter.layouts.first();
    SlowablePointerQuartzAPI &tap = *f.pointerQuartz;

    // One press costs the tap's callback longer than the window server waits: it turns the tap off and says so.
    tap.nextCallbackCost = PlatformHost::EventServices::tapTimeout + 1ms;
    tap.heard.clear();
    const int enabledBefore = tap.enableCount;
    f.desktop.events().simulate_click(f.rawLocation(label.textFrame.center()));
    f.scheduler.runPending();
    QCOMPARE(tap.heard,
             (QList<QuartzEventType>{QuartzEventType::leftMouseDown, QuartzEventType::tapDisabledByTimeout}));
    QVERIFY(f.desktop.isMissionControlOpen());

    // The next visual pass re-arms the tap, which turns it back on: a click on the toggle is the tap's again.
    f.advance(20ms);
    QVERIFY(tap.enableCount > enabledBefore);
    f.desktop.events().simulate_click(f.rawLocation(label.editToggleFrame.center()));
    f.advance(50ms);
    QCOMPARE(f.overlayCoordinator.activeEditIdentity(), label.identity());
    QCOMPARE(f.overlayCoordinator.activeEditActivationSource(),
             std::optional(OverlayEditingActivationSource::pointerCapture));
    QVERIFY(f.desktop.isMissionControlOpen());
}

QTEST_MAIN(tst_OverlayClicksEndToEnd)
#include "tst_OverlayClicksEndToEnd.moc"
