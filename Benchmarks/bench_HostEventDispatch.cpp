/*
 * Times one mouse-moved event posted at the HID level as it passes two taps and reaches its
 * target. Two taps that let every event pass are installed at the session and annotated-session
 * locations. The target is either a shown Qt panel raised over Mission Control or Mission Control
 * itself. A VirtualScheduler delivers each event within its iteration, and a count of tap calls
 * checks that every event was heard. main selects the offscreen platform unless one is set and
 * creates the QApplication the widgets need.
 */
#include "PlatformHost/SimulatedDesktop.h"

#include "Support/VirtualScheduler.h"

#include <QApplication>
#include <QPushButton>
#include <QWindow>

#include <benchmark/benchmark.h>

using namespace PlatformHost;

namespace {

// One mouse event posted at the HID level, through a session tap and an annotated-session tap that both let it
// pass, to its target; one turn of the scheduler delivers it.
void dispatchThroughTwoTaps(benchmark::State &state, bool toOurWindow)
{
    TestSupport::VirtualScheduler scheduler;
    SimulatedDesktop desktop(Scenario::generate(), scheduler);
    EventServices &events = desktop.events();
    int heard = 0;
    // Both taps are inserted at the head and listen for mouse-moved and left-mouse-down events.
    for (const TapLocation location : {TapLocation::Session, TapLocation::AnnotatedSession}) {
        events.tapCreate(location, TapPlacement::HeadInsert, TapOptions::Default,
                         eventMaskBit(EventType::MouseMoved) | eventMaskBit(EventType::LeftMouseDown),
                         [&heard](TapProxy, EventType, const Event &event) {
                             ++heard;
                             // Returning the event unchanged lets it continue to the next stage.
                             return std::optional<Event>(event);
                         });
    }
    // The target: a panel of ours over Mission Control, or Mission Control itself.
    QPushButton panel;
    panel.setGeometry(400, 300, 200, 40);
    panel.setMouseTracking(true);
    if (toOurWindow) {
        panel.show();
        // The level is set only on the shown panel's window handle; otherwise the panel stays
        // hidden and Mission Control is the target.
        desktop.application().setLevel(panel.windowHandle(), 101);
    }
    desktop.openMissionControl();
    // The point (450, 320) lies inside the panel's 400–600 by 300–340 rectangle.
    const Event moved =
        *events.createMouseEvent(std::nullopt, EventType::MouseMoved, QPointF(450, 320), MouseButton::Left);
    for (auto _ : state) {
        events.post(TapLocation::HID, moved);
        // runPending delivers the posted event before the iteration ends, so each timing covers
        // the full dispatch.
        scheduler.runPending();
    }
    // Each event passes both taps, so heard must be exactly twice the iteration count.
    if (heard != 2 * int(state.iterations())) {
        state.SkipWithError("the taps did not hear every event");
    }
}

void mouseEventThroughTwoTapsToMissionControl(benchmark::State &state)
{
    dispatchThroughTwoTaps(state, false);
}
BENCHMARK(mouseEventThroughTwoTapsToMissionControl)->Unit(benchmark::kMicrosecond);

void mouseEventThroughTwoTapsToOurWindow(benchmark::State &state)
{
    dispatchThroughTwoTaps(state, true);
}
BENCHMARK(mouseEventThroughTwoTapsToOurWindow)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    // An existing platform choice is kept; only an empty or unset variable is replaced with
    // offscreen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
