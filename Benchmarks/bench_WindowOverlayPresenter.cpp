#include "QuilletKit/Overlay/OverlayCoordinator.h"
#include "QuilletKit/Overlay/OverlayDesktopLayoutBuilder.h"
#include "QuilletKit/Overlay/Presentation/DebugOverlayPanelAPI.h"
#include "QuilletKit/Overlay/Presentation/StubbedOverlayPanelFactory.h"
#include "QuilletKit/Overlay/Presentation/SystemOverlayPanelFactory.h"
#include "QuilletKit/Overlay/Presentation/WindowOverlayPresenter.h"
#include "QuilletKit/Palette/DesktopPalette.h"
#include "QuilletKit/Platform/ScreenFrameSource.h"
#include "QuilletKit/Platform/StubbedWindowServerAPI.h"
#include "QuilletKit/Platform/SystemSettingsOpening.h"

#include "SixtyFourDesktops.h"
#include "Support/VirtualScheduler.h"

#include <QApplication>

#include <benchmark/benchmark.h>

using namespace QuilletKit;

namespace {

class NoSettingsOpener final : public SystemSettingsOpening
{
public:
    void openSettings(const QUrl &) override {}
};

std::shared_ptr<const ScreenFrameSource> fourScreens()
{
    QList<QRectF> full;
    QList<QRectF> visible;
    for (int display = 0; display < 4; ++display) {
        full.append(QRectF(display * 2560, 0, 2560, 1440));
        visible.append(QRectF(display * 2560, 0, 2560, display == 0 ? 1415 : 1440));
    }
    return std::make_shared<StubbedScreenSource>(full, visible);
}

// The 64 labels on four screens, the first with a menu bar. Passes come every 10 ms while Mission Control is
// open; a steady one must stay far below 1 ms and create no window.
struct Fixture
{
    explicit Fixture(bool realWindows)
        : presenter(realWindows ? std::unique_ptr<OverlayPanelFactory>(std::make_unique<SystemOverlayPanelFactory>(
                                      std::make_shared<StubbedWindowServerAPI>()))
                                : std::make_unique<StubbedOverlayPanelFactory>(),
                    std::make_unique<StubbedDebugOverlayPanel>(), scheduler, fourScreens(), nullptr, {})
    {
        coordinator.show(sixtyFourDesktopsOnFourDisplays(), DesktopPalette::defaultPalette());
        layouts = OverlayDesktopLayoutBuilder(OverlayLayoutMetrics::forOperatingSystemMajorVersion(26))
                      .build(coordinator.desktops(), coordinator.activeEditIdentity());
    }

    ~Fixture()
    {
        presenter.hideAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    NoSettingsOpener opener;
    OverlayCoordinator coordinator{opener, {}};
    TestSupport::VirtualScheduler scheduler;
    WindowOverlayPresenter presenter;
    QList<OverlayDesktopLayout> layouts;
};

void steadyPass(benchmark::State &state, bool realWindows)
{
    Fixture fixture(realWindows);
    fixture.presenter.syncOverlay(fixture.coordinator, fixture.layouts);
    for (auto _ : state) {
        fixture.presenter.syncOverlay(fixture.coordinator, fixture.layouts);
    }
    state.SetItemsProcessed(state.iterations() * fixture.layouts.size());
}

void firstPass(benchmark::State &state, bool realWindows)
{
    Fixture fixture(realWindows);
    for (auto _ : state) {
        fixture.presenter.syncOverlay(fixture.coordinator, fixture.layouts);
        state.PauseTiming();
        // Releases all 64 panels, so that the next pass creates them again.
        fixture.presenter.hideAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * fixture.layouts.size());
}

} // namespace

BENCHMARK_CAPTURE(steadyPass, stubbedPanels, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(steadyPass, realWindows, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(firstPass, stubbedPanels, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(firstPass, realWindows, true)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
