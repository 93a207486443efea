#include "QuilletKit/Overlay/OverlayCoordinator.h"
#include "QuilletKit/Overlay/OverlayDesktopLayoutBuilder.h"
#include "QuilletKit/Overlay/Presentation/DebugOverlayPanelAPI.h"
#include "QuilletKit/Overlay/Presentation/OverlayView.h"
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
#include <QImage>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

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

// What an opening does for every label apart from its window: a fresh view for the label's one layout, sized to
// its panel, the posted events that a turn of the event loop delivers, then one paint onto the panel's surface and
// one more for the panel's outline. Both renders go into one image per label, as a window's backing store holds it.
// Releasing the views at the close is not part of it.
struct LabelViewsFixture
{
    LabelViewsFixture()
    {
        coordinator.show(sixtyFourDesktopsOnFourDisplays(), DesktopPalette::defaultPalette());
        layouts = OverlayDesktopLayoutBuilder(OverlayLayoutMetrics::forOperatingSystemMajorVersion(26))
                      .build(coordinator.desktops(), coordinator.activeEditIdentity());
    }

    NoSettingsOpener opener;
    OverlayCoordinator coordinator{opener, {}};
    TestSupport::VirtualScheduler scheduler;
    QList<OverlayDesktopLayout> layouts;
};

using Views = std::vector<std::unique_ptr<OverlayView>>;

Views buildViews(LabelViewsFixture &fixture)
{
    Views views;
    views.reserve(fixture.layouts.size());
    for (const OverlayDesktopLayout &layout : std::as_const(fixture.layouts)) {
        auto view = std::make_unique<OverlayView>(fixture.coordinator, fixture.scheduler,
                                                  QList<OverlayDesktopLayout>{layout}, std::nullopt);
        view->resize(layout.panelFrame.size().toSize());
        views.push_back(std::move(view));
    }
    // Everything but deferred deletions, as the next turn of the event loop would.
    QCoreApplication::sendPostedEvents();
    return views;
}

void paintViews(const Views &views)
{
    for (const std::unique_ptr<OverlayView> &view : views) {
        QImage surface(view->size(), QImage::Format_ARGB32_Premultiplied);
        surface.fill(Qt::transparent);
        view->render(&surface, QPoint(), QRegion(), QWidget::DrawChildren);
        surface.fill(Qt::transparent);
        view->render(&surface, QPoint(), QRegion(), QWidget::DrawChildren);
        benchmark::DoNotOptimize(surface.constBits());
    }
}

// Kept out of line so that an instruction count can be taken of exactly this work
// (valgrind --tool=callgrind --toggle-collect='*openLabels*').
Q_NEVER_INLINE Views openLabels(LabelViewsFixture &fixture)
{
    Views views = buildViews(fixture);
    paintViews(views);
    return views;
}

void release(Views &views)
{
    views.clear();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void buildLabelViews(benchmark::State &state)
{
    LabelViewsFixture fixture;
    for (auto _ : state) {
        Views views = buildViews(fixture);
        state.PauseTiming();
        release(views);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * fixture.layouts.size());
}

void buildAndPaintLabelViews(benchmark::State &state)
{
    LabelViewsFixture fixture;
    // The first labels of a run also load fonts and styles once for the whole program; an opening finds them loaded.
    Views warmUp = buildViews(fixture);
    paintViews(warmUp);
    release(warmUp);
    for (auto _ : state) {
        Views views = openLabels(fixture);
        state.PauseTiming();
        release(views);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * fixture.layouts.size());
}

} // namespace

BENCHMARK_CAPTURE(steadyPass, stubbedPanels, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(steadyPass, realWindows, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(firstPass, stubbedPanels, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(firstPass, realWindows, true)->Unit(benchmark::kMicrosecond);
BENCHMARK(buildLabelViews)->Unit(benchmark::kMicrosecond);
BENCHMARK(buildAndPaintLabelViews)->Unit(benchmark::kMicrosecond);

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
