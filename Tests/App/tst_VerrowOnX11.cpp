#include "Support/HostControl.h"
#include "Support/XServerInput.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>
#include <optional>

namespace {

// Generous: the sanitizer build starts slowly on a busy machine. Only a guard against a hang, never a measure.
constexpr int processTimeout = 60000;

// Two displays of 1920×1080 side by side: the whole of the test's 3840-wide X screen.
constexpr char scenario[] = R"({"generate": {"displays": 2, "desktopsPerDisplay": 3}})";

QRect rectFrom(const QJsonValue &value)
{
    const QJsonArray geometry = value.toArray();
    return geometry.size() == 4
               ? QRect(geometry.at(0).toInt(), geometry.at(1).toInt(), geometry.at(2).toInt(), geometry.at(3).toInt())
               : QRect();
}

// The X server's own pixels: what a person sees there.
QImage screenPixels(const QRect &area)
{
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// The share of the pixels brighter than `level` (0–255, by grey value).
double brightShare(const QImage &image, int level)
{
    qsizetype bright = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            bright += qGray(line[x]) > level ? 1 : 0;
        }
    }
    return image.isNull() ? 0 : double(bright) / double(image.width() * image.height());
}

// A click from a person through the X server, and one through the control socket, as scripts/host-control sends it.
void addClickRows()
{
    QTest::addColumn<bool>("throughTheServer");
    QTest::newRow("a person's click") << true;
    QTest::newRow("a click through the control socket") << false;
}

// The text of a label window's name.
QString nameShown(const QJsonObject &label)
{
    for (const QJsonValue &widget : label[QStringLiteral("widgets")].toArray()) {
        if (widget[QStringLiteral("objectName")].toString() == QLatin1String("overlay-name")) {
            return widget[QStringLiteral("text")].toString();
        }
    }
    return {};
}

} // namespace

// The built program on a real X server as wide as two displays (the test runs on a virtual display of its own),
// driven through its desktop host's control socket as scripts/host-control drives it; what it shows is read from
// the server's pixels.
class tst_VerrowOnX11 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void everyDisplayDrawsItsLabelsAndTheControlStrip();
    void aLabelShowsItsNameAsAFreshStartDoes_data();
    void aLabelShowsItsNameAsAFreshStartDoes();
    void thePopoverHoldsNothingUnderMissionControl();
    void aClickWhereTheGateIsReachesWhatIsDrawnThere_data();
    void aClickWhereTheGateIsReachesWhatIsDrawnThere();
    void theControlStripTakesClicksOverMissionControl_data();
    void theControlStripTakesClicksOverMissionControl();

private:
    QString runtimeFolder() const { return m_home->filePath(QStringLiteral("runtime")); }

    void start();
    void stop();
    // The answer to one request, or an empty object.
    QJsonObject ask(const QJsonObject &request);
    QJsonObject ask(const QString &command) { return ask(QJsonObject{{QStringLiteral("command"), command}}); }
    void click(const QPoint &point);
    // Through the X server when `throughTheServer`, else through the control socket.
    void click(const QPoint &point, bool throughTheServer);
    void press(const QString &key);
    bool isMissionControlOpen() { return ask(QStringLiteral("spaces"))[QStringLiteral("missionControlOpen")].toBool(); }
    int desktopCount();
    // The visible windows of the program with an overlay label, left to right.
    QList<QJsonObject> labelWindows();
    // Opens Mission Control and waits for every label; answers them.
    QList<QJsonObject> openMissionControl();
    // Names the first desktop in the menu bar's popover, as a person does: the item, the row's pencil, the name,
    // Return, then Escape to close the popover.
    void renameFirstDesktopInThePopover(const QString &name);
    // The first widget of the program's windows (or, with `ofHost`, of the host's) that `matches`.
    std::optional<QJsonObject> listedWidget(const std::function<bool(const QJsonObject &)> &matches,
                                            bool ofHost = false);
    // Where the first widget showing `text` is.
    QRect widgetShowing(const QString &text, bool ofHost = false);
    // The pixels of `area` once they stop changing: painting and outlining take a few turns of the program's loop.
    QImage settledPixels(const QRect &area);

    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<QProcess> m_verrow;
};

void tst_VerrowOnX11::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QCOMPARE(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 3840, 1080));
}

void tst_VerrowOnX11::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    for (const QString &folder : {QStringLiteral("data"), QStringLiteral("config/verrow-desktop-host"),
                                  QStringLiteral("runtime"), QStringLiteral("state")}) {
        QVERIFY(QDir().mkpath(m_home->filePath(folder)));
    }
    QVERIFY(QFile::setPermissions(runtimeFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QFile file(m_home->filePath(QStringLiteral("config/verrow-desktop-host/scenario.json")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.write(scenario) > 0);
}

void tst_VerrowOnX11::cleanup()
{
    stop();
    if (QTest::currentTestFailed()) {
        QFile log(m_home->filePath(QStringLiteral("verrow.log")));
        if (log.open(QIODevice::ReadOnly)) {
            qWarning().noquote() << "verrow's log:\n" << QString::fromUtf8(log.readAll().right(20000));
        }
    }
    m_home.reset();
}

void tst_VerrowOnX11::start()
{
    m_verrow = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), m_home->path());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), m_home->filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home->filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_STATE_HOME"), m_home->filePath(QStringLiteral("state")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    m_verrow->setProcessEnvironment(environment);
    m_verrow->setStandardOutputFile(m_home->filePath(QStringLiteral("verrow.log")), QIODevice::Append);
    m_verrow->setStandardErrorFile(m_home->filePath(QStringLiteral("verrow.log")), QIODevice::Append);
    m_verrow->setProgram(QStringLiteral(VERROW_EXECUTABLE));
    m_verrow->start();
    QVERIFY(m_verrow->waitForStarted(processTimeout));
    QTRY_VERIFY_WITH_TIMEOUT(ask(QStringLiteral("spaces")).value(QStringLiteral("ok")).toBool(), processTimeout);
}

void tst_VerrowOnX11::stop()
{
    if (m_verrow && m_verrow->state() != QProcess::NotRunning) {
        m_verrow->terminate();
        if (!m_verrow->waitForFinished(processTimeout)) {
            m_verrow->kill();
            m_verrow->waitForFinished(processTimeout);
        }
    }
    m_verrow.reset();
}

QJsonObject tst_VerrowOnX11::ask(const QJsonObject &request)
{
    return TestSupport::askHost(runtimeFolder(), request, processTimeout);
}

void tst_VerrowOnX11::click(const QPoint &point)
{
    QVERIFY(ask(QJsonObject{{QStringLiteral("command"), QStringLiteral("click")},
                            {QStringLiteral("x"), point.x()},
                            {QStringLiteral("y"), point.y()}})
                .value(QStringLiteral("ok"))
                .toBool());
}

void tst_VerrowOnX11::click(const QPoint &point, bool throughTheServer)
{
    if (throughTheServer) {
        QVERIFY(TestSupport::clickThroughTheXServer(point));
    } else {
        click(point);
    }
}

int tst_VerrowOnX11::desktopCount()
{
    const QJsonArray displays = ask(QStringLiteral("spaces"))[QStringLiteral("displays")].toArray();
    return displays.isEmpty() ? 0 : int(displays.first()[QStringLiteral("spaces")].toArray().size());
}

QRect tst_VerrowOnX11::widgetShowing(const QString &text, bool ofHost)
{
    const std::optional<QJsonObject> widget = listedWidget(
        [&text](const QJsonObject &candidate) { return candidate[QStringLiteral("text")].toString() == text; }, ofHost);
    return widget ? rectFrom((*widget)[QStringLiteral("geometry")]) : QRect();
}

void tst_VerrowOnX11::press(const QString &key)
{
    QVERIFY(ask(QJsonObject{{QStringLiteral("command"), QStringLiteral("key")}, {QStringLiteral("name"), key}})
                .value(QStringLiteral("ok"))
                .toBool());
}

QList<QJsonObject> tst_VerrowOnX11::labelWindows()
{
    QList<QJsonObject> labels;
    const QJsonArray windows = ask(QStringLiteral("windows")).value(QStringLiteral("windows")).toArray();
    for (const QJsonValue &window : windows) {
        const QJsonArray widgets = window[QStringLiteral("widgets")].toArray();
        const bool isLabel = std::any_of(widgets.begin(), widgets.end(), [](const QJsonValue &widget) {
            return widget[QStringLiteral("objectName")].toString() == QLatin1String("overlay-name");
        });
        if (!window[QStringLiteral("host")].toBool() && isLabel) {
            labels.append(window.toObject());
        }
    }
    std::sort(labels.begin(), labels.end(), [](const QJsonObject &a, const QJsonObject &b) {
        return rectFrom(a[QStringLiteral("geometry")]).x() < rectFrom(b[QStringLiteral("geometry")]).x();
    });
    return labels;
}

QList<QJsonObject> tst_VerrowOnX11::openMissionControl()
{
    if (!ask(QStringLiteral("open-mission-control")).value(QStringLiteral("ok")).toBool()) {
        return {};
    }
    QList<QJsonObject> labels;
    for (QDeadlineTimer deadline(processTimeout); labels.size() < 6 && !deadline.hasExpired();) {
        QTest::qWait(50);
        labels = labelWindows();
    }
    return labels;
}

std::optional<QJsonObject> tst_VerrowOnX11::listedWidget(const std::function<bool(const QJsonObject &)> &matches,
                                                         bool ofHost)
{
    const QJsonArray windows = ask(QStringLiteral("windows")).value(QStringLiteral("windows")).toArray();
    for (const QJsonValue &window : windows) {
        if (window[QStringLiteral("host")].toBool() != ofHost) {
            continue;
        }
        for (const QJsonValue &widget : window[QStringLiteral("widgets")].toArray()) {
            if (matches(widget.toObject())) {
                return widget.toObject();
            }
        }
    }
    return std::nullopt;
}

void tst_VerrowOnX11::renameFirstDesktopInThePopover(const QString &name)
{
    const auto isPencil = [](const QJsonObject &widget) {
        return widget[QStringLiteral("objectName")].toString().startsWith(QLatin1String("desktop-name-editor-"));
    };
    const auto isField = [](const QJsonObject &widget) {
        return widget[QStringLiteral("className")].toString() == QLatin1String("QLineEdit");
    };
    const QJsonArray items = ask(QStringLiteral("status-items")).value(QStringLiteral("statusItems")).toArray();
    QVERIFY(!items.isEmpty());
    click(rectFrom(items.first()[QStringLiteral("geometry")]).center());
    QTRY_VERIFY_WITH_TIMEOUT(listedWidget(isPencil), processTimeout);
    click(rectFrom((*listedWidget(isPencil))[QStringLiteral("geometry")]).center());
    QTRY_VERIFY_WITH_TIMEOUT(listedWidget(isField), processTimeout);
    // The field holds the current name, at most 20 characters.
    for (int stroke = 0; stroke < 24; ++stroke) {
        press(QStringLiteral("Delete"));
    }
    if (!name.isEmpty()) {
        QVERIFY(ask(QJsonObject{{QStringLiteral("command"), QStringLiteral("type")}, {QStringLiteral("text"), name}})
                    .value(QStringLiteral("ok"))
                    .toBool());
    }
    press(QStringLiteral("Return"));
    QTRY_VERIFY_WITH_TIMEOUT(!listedWidget(isField), processTimeout);
    press(QStringLiteral("Escape"));
    QTRY_VERIFY_WITH_TIMEOUT(!listedWidget(isPencil), processTimeout);
}

QImage tst_VerrowOnX11::settledPixels(const QRect &area)
{
    QImage last;
    for (int attempt = 0; attempt < 100; ++attempt) {
        QTest::qWait(100);
        QImage now = screenPixels(area);
        if (!last.isNull() && now == last) {
            return now;
        }
        last = std::move(now);
    }
    return last;
}

void tst_VerrowOnX11::everyDisplayDrawsItsLabelsAndTheControlStrip()
{
    start();
    if (QTest::currentTestFailed()) {
        return;
    }
    const QList<QJsonObject> labels = openMissionControl();
    QCOMPARE(labels.size(), 6);
    QVERIFY(rectFrom(labels.last()[QStringLiteral("geometry")]).x() > 1920);

    // Each label's name is drawn: light text on the dark capsule (a blank one has no light pixel at all).
    for (const QJsonObject &label : labels) {
        for (const QJsonValue &widget : label[QStringLiteral("widgets")].toArray()) {
            if (widget[QStringLiteral("objectName")].toString() == QLatin1String("overlay-name")) {
                const QRect name = rectFrom(widget[QStringLiteral("geometry")]);
                QVERIFY2(brightShare(settledPixels(name), 160) > 0.01,
                         qPrintable(widget[QStringLiteral("text")].toString()));
            }
        }
    }
    // The host's control strip stays drawn above Mission Control: a light bar, not a black one.
    const QJsonArray windows = ask(QStringLiteral("windows")).value(QStringLiteral("windows")).toArray();
    const auto strip = std::find_if(windows.begin(), windows.end(), [](const QJsonValue &window) {
        return window[QStringLiteral("title")].toString() == QLatin1String("Desktop host");
    });
    QVERIFY(strip != windows.end());
    QVERIFY(brightShare(settledPixels(rectFrom((*strip)[QStringLiteral("geometry")])), 160) > 0.5);
}

void tst_VerrowOnX11::aLabelShowsItsNameAsAFreshStartDoes_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");

    QTest::newRow("renamed shorter") << "Longer Name Here"
                                     << "Ab";
    QTest::newRow("cleared back to the default name") << "ABCDEFGHIJKLMNOPQRST"
                                                      << "";
}

void tst_VerrowOnX11::aLabelShowsItsNameAsAFreshStartDoes()
{
    QFETCH(QString, before);
    QFETCH(QString, after);

    start();
    if (QTest::currentTestFailed()) {
        return;
    }
    // Shown with its default name, then with the first name, then renamed while Mission Control is closed: the
    // label comes back in the window that showed the longer name.
    for (const QString &name : {before, after}) {
        QVERIFY(!openMissionControl().isEmpty());
        QVERIFY(ask(QStringLiteral("close-mission-control")).value(QStringLiteral("ok")).toBool());
        // The program has seen Mission Control close once its labels are gone.
        QTRY_VERIFY_WITH_TIMEOUT(labelWindows().isEmpty(), processTimeout);
        renameFirstDesktopInThePopover(name);
        if (QTest::currentTestFailed()) {
            return;
        }
    }
    QList<QJsonObject> labels = openMissionControl();
    QVERIFY(!labels.isEmpty());
    QCOMPARE(nameShown(labels.first()), after.isEmpty() ? QStringLiteral("Desktop 1") : after);
    const QRect place = rectFrom(labels.first()[QStringLiteral("geometry")]);
    const QImage reused = settledPixels(place);

    // The same desktop after a fresh start: every window made anew.
    stop();
    start();
    if (QTest::currentTestFailed()) {
        return;
    }
    labels = openMissionControl();
    QVERIFY(!labels.isEmpty());
    QCOMPARE(rectFrom(labels.first()[QStringLiteral("geometry")]), place);
    QCOMPARE(reused, settledPixels(place));
}

void tst_VerrowOnX11::thePopoverHoldsNothingUnderMissionControl()
{
    const auto isPencil = [](const QJsonObject &widget) {
        return widget[QStringLiteral("objectName")].toString().startsWith(QLatin1String("desktop-name-editor-"));
    };
    start();
    if (QTest::currentTestFailed()) {
        return;
    }
    // The popover lists the desktops once the program has seen them in Mission Control.
    QVERIFY(!openMissionControl().isEmpty());
    QVERIFY(ask(QStringLiteral("close-mission-control")).value(QStringLiteral("ok")).toBool());
    QTRY_VERIFY_WITH_TIMEOUT(labelWindows().isEmpty(), processTimeout);
    const QJsonArray items = ask(QStringLiteral("status-items")).value(QStringLiteral("statusItems")).toArray();
    QVERIFY(!items.isEmpty());
    QVERIFY(TestSupport::clickThroughTheXServer(rectFrom(items.first()[QStringLiteral("geometry")]).center()));
    QTRY_VERIFY_WITH_TIMEOUT(listedWidget(isPencil), processTimeout);
    const QPoint pencil = rectFrom((*listedWidget(isPencil))[QStringLiteral("geometry")]).center();

    // Mission Control covers the popover: it closes.
    QVERIFY(!openMissionControl().isEmpty());
    QVERIFY(!listedWidget(isPencil));

    // A person's click where its first pencil was, a name and Return.
    QVERIFY(TestSupport::clickThroughTheXServer(pencil));
    QVERIFY(TestSupport::xdotool({QStringLiteral("type"), QStringLiteral("Zz")}));
    QVERIFY(TestSupport::xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
    // A later click through the same server: once it has acted, everything before it has been handled.
    const int desktops = desktopCount();
    QVERIFY(TestSupport::clickThroughTheXServer(widgetShowing(QStringLiteral("Add Space"), true).center()));
    QTRY_COMPARE_WITH_TIMEOUT(desktopCount(), desktops + 1, processTimeout);

    QFile state(m_home->filePath(QStringLiteral("data/com.harbrook.verrow/quillet.json")));
    QVERIFY(!state.open(QIODevice::ReadOnly) || !state.readAll().contains("Zz"));
    QVERIFY(!listedWidget([](const QJsonObject &widget) {
        return widget[QStringLiteral("text")].toString().contains(QLatin1String("Zz"));
    }));
}

void tst_VerrowOnX11::aClickWhereTheGateIsReachesWhatIsDrawnThere_data()
{
    addClickRows();
}

void tst_VerrowOnX11::aClickWhereTheGateIsReachesWhatIsDrawnThere()
{
    QFETCH(bool, throughTheServer);
    const QString openSettings = QStringLiteral("Open System Settings");
    start();
    if (QTest::currentTestFailed()) {
        return;
    }
    QVERIFY(!openMissionControl().isEmpty());
    QVERIFY(ask(QJsonObject{{QStringLiteral("command"), QStringLiteral("trust")}, {QStringLiteral("trusted"), false}})
                .value(QStringLiteral("ok"))
                .toBool());
    QTRY_VERIFY_WITH_TIMEOUT(!widgetShowing(openSettings).isEmpty(), processTimeout);
    const QRect button = widgetShowing(openSettings);

    // The floating gate stands under Mission Control, whose dark backdrop is drawn there and takes the click.
    QCOMPARE(brightShare(settledPixels(button), 100), 0.0);
    click(button.center(), throughTheServer);
    QTRY_VERIFY_WITH_TIMEOUT(!isMissionControlOpen(), processTimeout);
    QVERIFY(ask(QStringLiteral("opened-urls"))[QStringLiteral("urls")].toArray().isEmpty());

    // Mission Control gone, the gate is drawn there and takes the click.
    QVERIFY(brightShare(settledPixels(button), 100) > 0.3);
    click(button.center(), throughTheServer);
    QTRY_COMPARE_WITH_TIMEOUT(ask(QStringLiteral("opened-urls"))[QStringLiteral("urls")].toArray().size(), 1,
                              processTimeout);
}

void tst_VerrowOnX11::theControlStripTakesClicksOverMissionControl_data()
{
    addClickRows();
}

void tst_VerrowOnX11::theControlStripTakesClicksOverMissionControl()
{
    QFETCH(bool, throughTheServer);
    start();
    if (QTest::currentTestFailed()) {
        return;
    }
    QCOMPARE(openMissionControl().size(), 6);
    const QRect box = widgetShowing(QStringLiteral("Accessibility"), true);
    QVERIFY(!box.isEmpty());

    // Access revoked in the strip, over Mission Control: the labels go, Mission Control stays.
    click(box.center(), throughTheServer);
    QTRY_VERIFY_WITH_TIMEOUT(labelWindows().isEmpty(), processTimeout);
    QVERIFY(isMissionControlOpen());
    // And granted again.
    click(box.center(), throughTheServer);
    QTRY_COMPARE_WITH_TIMEOUT(labelWindows().size(), 6, processTimeout);
    QVERIFY(isMissionControlOpen());
}

QTEST_MAIN(tst_VerrowOnX11)
#include "tst_VerrowOnX11.moc"
