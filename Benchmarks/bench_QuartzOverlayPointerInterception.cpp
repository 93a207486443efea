#include "QuilletKit/MissionControl/AppKitScreenFrameReader.h"
#include "QuilletKit/Overlay/Editing/QuartzOverlayPointerInterceptionController.h"
#include "QuilletKit/Spaces/ActiveDesktopReader.h"
#include "QuilletKit/System/AppKitScreenSource.h"
#include "QuilletKit/System/SystemDesktopSpaceAPI.h"
#include "QuilletKit/System/SystemDockAccessibilityAPI.h"
#include "QuilletKit/System/SystemMissionControlHitAccessibilityAPI.h"

#include "Concurrency/BackgroundExecutor.h"
#include "Support/VirtualBackgroundExecutor.h"
#include "Support/VirtualScheduler.h"

#include "PlatformHost/Geometry.h"
#include "PlatformHost/SimulatedDesktop.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

using namespace QuilletKit;

namespace {

// The pointer tap's callback as the event stream runs it while Mission Control is open on four displays of 16
// desktops with windows: one label toggle and one thumbnail armed per desktop, the hit test asked of the simulated
// window manager, trace lines handed to a sink that drops them (as the shipped configuration does).
class Rig
{
public:
    explicit Rig(bool nativeDrop)
        : m_desktop(scenario(), m_scheduler)
        , m_executor(m_scheduler)
    {
        m_desktop.openMissionControl();
        const ActiveDesktopReader spaces(std::make_shared<SystemDesktopSpaceAPI>(m_desktop.windowServer()));
        m_controller = std::make_unique<QuartzOverlayPointerInterceptionController>(
            std::make_shared<AppKitScreenFrameReader>(std::make_shared<AppKitScreenSource>(m_desktop)),
            DockMissionControlAccessibilitySnapshotReader(std::make_shared<SystemDockAccessibilityAPI>(m_desktop), 27),
            QuartzOverlayPointerInterceptionController::NativeDropTargetDisplay(), true,
            MissionControlHitReader(std::make_shared<SystemMissionControlHitAccessibilityAPI>(m_desktop), spaces),
            spaces, std::make_shared<StubbedOverlayPointerQuartzAPI>(), m_scheduler, m_executor);
        m_controller->configureWorkarounds(
            nativeDrop ? QSet<MissionControlWorkaround>{MissionControlWorkaround::nativeDesktopDrop}
                       : QSet<MissionControlWorkaround>{});

        QList<OverlayInteractionRegion> regions;
        QList<OverlayDesktopRegion> desktops;
        const PlatformHost::Scenario live = m_desktop.scenario();
        int index = 0;
        for (const PlatformHost::MissionControlThumbnail &thumbnail : m_desktop.missionControlThumbnails()) {
            const QString display = PlatformHost::Screens::uuidString(live.displays.at(thumbnail.displayIndex).uuid);
            const DesktopIdentity identity(QStringLiteral("display:%1:%2").arg(display).arg(index++));
            const QRectF &frame = thumbnail.frame;
            desktops.append({identity, frame, DesktopDisplayPosition{display, thumbnail.spaceIndex}});
            regions.append({identity, QRectF(frame.right() - 30, frame.top() - 34, 24, 24),
                            OverlayInteractionRegion::BeginEditing{QString()}});
        }
        m_firstToggle = regions.first().frame.center();
        m_controller->arm(regions, desktops, {}, [](const QString &) {});
        // The pointer tap flips raw y against the top of the first screen's visible frame.
        m_flipTop = live.displays.first().visibleFrame.bottom();
    }

    QuartzOverlayPointerInterceptionController &controller() { return *m_controller; }
    // Raw (y down) from the design's screen coordinates.
    QPointF raw(const QPointF &point) const { return {point.x(), m_flipTop - point.y()}; }
    QPointF firstToggle() const { return raw(m_firstToggle); }

private:
    static PlatformHost::Scenario scenario()
    {
        PlatformHost::GeneratorOptions options;
        options.displays = 4;
        options.desktopsPerDisplay = 16;
        options.windowsPerDesktop = 3;
        options.operatingSystemMajorVersion = 27;
        return PlatformHost::Scenario::generate(options);
    }

    TestSupport::VirtualScheduler m_scheduler;
    PlatformHost::SimulatedDesktop m_desktop;
    TestSupport::VirtualBackgroundExecutor m_executor;
    std::unique_ptr<QuartzOverlayPointerInterceptionController> m_controller;
    QPointF m_firstToggle;
    qreal m_flipTop = 0;
};

QuartzEvent event(QuartzEventType type, const QPointF &location)
{
    QuartzEvent made;
    made.type = type;
    made.location = location;
    return made;
}

void mouseMoved(benchmark::State &state)
{
    Rig rig(state.range(0) != 0);
    const QuartzEvent moved = event(QuartzEventType::mouseMoved, QPointF(700, 500));
    for (auto _ : state) {
        benchmark::DoNotOptimize(rig.controller().simulate_pointerEvent(QuartzEventType::mouseMoved, moved));
    }
}
BENCHMARK(mouseMoved)->Arg(0)->Arg(1)->ArgName("nativeDrop")->Unit(benchmark::kNanosecond);

// A press on Mission Control's background, beside every label: the hit test, every region looked at, the repair
// decided (and its target searched) on version 27.
void mouseDownOnTheBackground(benchmark::State &state)
{
    Rig rig(state.range(0) != 0);
    const QuartzEvent down = event(QuartzEventType::leftMouseDown, QPointF(960, 900));
    const QuartzEvent up = event(QuartzEventType::leftMouseUp, QPointF(960, 900));
    for (auto _ : state) {
        benchmark::DoNotOptimize(rig.controller().simulate_pointerEvent(QuartzEventType::leftMouseDown, down));
        state.PauseTiming();
        rig.controller().simulate_pointerEvent(QuartzEventType::leftMouseUp, up);
        state.ResumeTiming();
    }
}
BENCHMARK(mouseDownOnTheBackground)->Arg(0)->Arg(1)->ArgName("nativeDrop")->Unit(benchmark::kMicrosecond);

// A press on the first label's edit toggle: the hit test, then the first region matches and the press is swallowed.
void mouseDownOnAToggle(benchmark::State &state)
{
    Rig rig(false);
    const QuartzEvent down = event(QuartzEventType::leftMouseDown, rig.firstToggle());
    const QuartzEvent up = event(QuartzEventType::leftMouseUp, rig.firstToggle());
    if (rig.controller().simulate_pointerEvent(QuartzEventType::leftMouseDown, down)) {
        state.SkipWithError("the press on the toggle was not captured");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(rig.controller().simulate_pointerEvent(QuartzEventType::leftMouseDown, down));
        state.PauseTiming();
        rig.controller().simulate_pointerEvent(QuartzEventType::leftMouseUp, up);
        state.ResumeTiming();
    }
}
BENCHMARK(mouseDownOnAToggle)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
