#include "PlatformHost/HostControlCommands.h"
#include "PlatformHost/MissionControlWindow.h"
#include "PlatformHost/SimulatedDesktop.h"

#include "Support/VirtualScheduler.h"

#include <QApplication>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>

using namespace PlatformHost;

namespace {

// The largest desktop the program is expected to face: 4 displays of 16 desktops side by side, a few windows on
// each desktop and the Dock on the first display.
Scenario sixtyFourDesktops()
{
    GeneratorOptions options;
    options.displays = 4;
    options.desktopsPerDisplay = 16;
    options.windowsPerDesktop = 3;
    options.dockHeight = 64;
    return Scenario::generate(options);
}

// What the host itself spends on the main thread when Mission Control opens: each display's window painted into
// its backing store. The windows stay, as in the running host, so openings after the first may reuse earlier work.
void missionControlOpeningPaint(benchmark::State &state)
{
    TestSupport::VirtualScheduler scheduler;
    SimulatedDesktop desktop(sixtyFourDesktops(), scheduler);
    std::vector<std::unique_ptr<MissionControlWindow>> windows;
    for (int display = 0; display < 4; ++display) {
        windows.push_back(std::make_unique<MissionControlWindow>(desktop, display));
    }
    for (auto _ : state) {
        desktop.openMissionControl();
        // Paints whatever the opening left to paint.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        QCoreApplication::processEvents();
        desktop.closeMissionControl();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(missionControlOpeningPaint)->Unit(benchmark::kMillisecond);

// One `windows` answer with the overlay's labels up: 64 small panels over Mission Control, each with a label, a
// button and a hidden editor. A first answer describes every window; a poll that follows finds them as they were.
void answerWindows(benchmark::State &state, bool first)
{
    TestSupport::VirtualScheduler scheduler;
    SimulatedDesktop desktop(sixtyFourDesktops(), scheduler);
    std::vector<std::unique_ptr<MissionControlWindow>> missionControl;
    for (int display = 0; display < 4; ++display) {
        missionControl.push_back(std::make_unique<MissionControlWindow>(desktop, display));
    }
    desktop.openMissionControl();
    std::vector<std::unique_ptr<QWidget>> panels;
    for (int index = 0; index < 64; ++index) {
        auto panel = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint | Qt::Tool);
        panel->setObjectName(QStringLiteral("desktopLabel"));
        auto *layout = new QVBoxLayout(panel.get());
        auto *label = new QLabel(QStringLiteral("Desktop %1").arg(index + 1), panel.get());
        label->setAccessibleName(QStringLiteral("Desktop %1").arg(index + 1));
        layout->addWidget(label);
        auto *editor = new QLineEdit(panel.get());
        editor->hide();
        layout->addWidget(editor);
        layout->addWidget(new QToolButton(panel.get()));
        panel->setGeometry((index / 16) * 1920 + 24 + (index % 16) * 116, 40, 110, 30);
        panel->show();
        panels.push_back(std::move(panel));
    }
    std::optional<HostControlCommands> commands(std::in_place, desktop);
    const QJsonObject request{{QStringLiteral("command"), QStringLiteral("windows")}};
    qsizetype listed = 0;
    for (auto _ : state) {
        if (first) {
            commands.emplace(desktop);
        }
        commands->execute(request, [&listed](const QJsonObject &answer) {
            listed = answer.value(QStringLiteral("windows")).toArray().size();
        });
    }
    if (listed < 68) {
        state.SkipWithError("the answer lacks windows");
    }
}
void firstWindowsAnswerWithSixtyFourLabels(benchmark::State &state)
{
    answerWindows(state, true);
}
BENCHMARK(firstWindowsAnswerWithSixtyFourLabels)->Unit(benchmark::kMicrosecond);

void repeatedWindowsAnswerWithSixtyFourLabels(benchmark::State &state)
{
    answerWindows(state, false);
}
BENCHMARK(repeatedWindowsAnswerWithSixtyFourLabels)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
