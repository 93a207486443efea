/*
 * Checks how Scenario values are built: by parsing hand-written JSON, which fills in defaults and
 * numbers unnumbered Spaces, by the "generate" shorthand, by placing the Dock, and by turning the
 * machine's QScreens into displays. The last test checks what is refused and the message that
 * comes with each refusal. Each test builds its own Scenario by value; only
 * machineScreensBecomeDisplays reads the running application's screens. Expected errors are
 * compared as prefixes of the loader's message.
 */
#include "PlatformHost/Scenario.h"

#include <QGuiApplication>
#include <QScreen>
#include <QtTest>

using namespace PlatformHost;

class tst_Scenario : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void loadsAHandWrittenScenario();
    void generatorShorthandMatchesTheGenerator();
    void theDockTakesItsStripOffTheVisibleFrame();
    void machineScreensBecomeDisplays();
    void refusesWhatItCannotLoadWhole_data();
    void refusesWhatItCannotLoadWhole();
};

void tst_Scenario::loadsAHandWrittenScenario()
{
    // The first display gives no frame, number or uuid, so it takes the defaults checked below.
    // The application with a null bundle identifier and no name loads with both fields empty.
    const QByteArray json = R"({
        "operatingSystemMajorVersion": 27,
        "activeDisplay": 1,
        "processTrusted": false,
        "churnIdentities": true,
        "displays": [
            {"name": "Built-in", "spaces": [{}, {"windows": [{"wid": 41, "title": "Notes", "size": [400, 300]}]}],
             "currentSpace": 1},
            {"name": "Studio", "uuid": "0b3c7d9e-1111-4222-8333-944455556666", "displayNumber": 7,
             "frame": [-2560, 200, 2560, 1440], "displayNumberEntry": "wrongType", "thumbnailWidth": 600,
             "spaces": [{"managedSpaceID": 40}, {"type": "fullScreen", "title": "Editor"}]}
        ],
        "applications": [{"pid": 10, "bundleIdentifier": "com.apple.dock", "name": "Dock"},
                         {"pid": 11, "bundleIdentifier": null}]
    })";
    QString error;
    const std::optional<Scenario> scenario = Scenario::fromJson(json, &error);
    QVERIFY2(scenario, qPrintable(error));

    QCOMPARE(scenario->operatingSystemMajorVersion, 27);
    QCOMPARE(scenario->activeDisplay, 1);
    QVERIFY(!scenario->processTrusted);
    QVERIFY(scenario->churnIdentities);
    const HostDisplay &first = scenario->displays.at(0);
    QCOMPARE(first.frame, QRectF(0, 0, 1920, 1080));
    // The 25 high strip comes off display 0's visible frame. Display 1 keeps its whole frame even
    // though activeDisplay is 1.
    QCOMPARE(first.visibleFrame, QRectF(0, 0, 1920, 1055));
    QCOMPARE(first.displayNumber, 1u);
    // Without a uuid in the JSON, a display's identity comes from Scenario::displayUuid of its
    // index.
    QCOMPARE(first.uuid, Scenario::displayUuid(0));
    QCOMPARE(first.currentSpace, 1);
    QCOMPARE(first.spaces.at(1).windows,
             (QList<HostWindow>{HostWindow{41, QStringLiteral("Notes"), QSizeF(400, 300)}}));
    const HostDisplay &second = scenario->displays.at(1);
    QCOMPARE(second.uuid, QUuid(QStringLiteral("0b3c7d9e-1111-4222-8333-944455556666")));
    QCOMPARE(second.displayNumber, 7u);
    QCOMPARE(second.visibleFrame, second.frame);
    QCOMPARE(second.displayNumberEntry, DisplayNumberEntry::WrongType);
    QCOMPARE(second.thumbnailWidth, 600.0);
    // Space identifiers continue from the highest given one.
    QCOMPARE(first.spaces.at(0).managedSpaceId, quint64(1));
    QCOMPARE(second.spaces.at(0).managedSpaceId, quint64(40));
    QCOMPARE(second.spaces.at(1).managedSpaceId, quint64(41));
    QCOMPARE(second.spaces.at(1).type, SpaceType::FullScreen);
    // An unnumbered Space's uuid derives from the identifier it was given.
    QCOMPARE(second.spaces.at(1).uuid, Scenario::spaceUuid(41));
    QCOMPARE(scenario->applications.at(1), (RunningApplication{11, std::nullopt, QString()}));
}

void tst_Scenario::generatorShorthandMatchesTheGenerator()
{
    const QByteArray json = R"({"generate": {"displays": 2, "desktopsPerDisplay": 3, "fullScreenSpacesPerDisplay": 1,
                                             "windowsPerDesktop": 2}})";
    GeneratorOptions options;
    options.displays = 2;
    options.desktopsPerDisplay = 3;
    options.fullScreenSpacesPerDisplay = 1;
    options.windowsPerDesktop = 2;

    // Compares the whole optional Scenario, so any field that differs between the shorthand and
    // the generator fails this check.
    QCOMPARE(Scenario::fromJson(json), Scenario::generate(options));
}

void tst_Scenario::theDockTakesItsStripOffTheVisibleFrame()
{
    const QByteArray json = R"({
        "displays": [{"spaces": [{}]}, {"spaces": [{}], "frame": [1920, 0, 1280, 800]}],
        "dock": {"display": 1, "height": 70,
                 "items": [{"title": "Finder", "bundleIdentifier": "com.apple.finder"}, {"title": "Scratch"}]}
    })";
    QString error;
    const std::optional<Scenario> scenario = Scenario::fromJson(json, &error);
    QVERIFY2(scenario, qPrintable(error));
    QCOMPARE(scenario->dock.display, 1);
    QCOMPARE(scenario->dock.items, (QList<HostDockItem>{{QStringLiteral("Finder"), QStringLiteral("com.apple.finder")},
                                                        {QStringLiteral("Scratch"), std::nullopt}}));
    // Worked case: the Dock on display 1 is 70 high. In these bottom-origin frames it comes off
    // the low-y end: y goes 0 to 70 and height goes 800 to 730. Display 1 loses no menu-bar strip,
    // and display 0 loses only its 25.
    QCOMPARE(scenario->displays.at(1).visibleFrame, QRectF(1920, 70, 1280, 730));
    QCOMPARE(scenario->displays.at(0).visibleFrame, QRectF(0, 0, 1920, 1055));

    // A visible frame that already leaves the room keeps it; no height keeps the Dock hidden.
    Scenario placed = *scenario;
    // Asks for a 50 high Dock on display 1, which has already given up 70, so the visible frame
    // stays as it is.
    placed.placeDock(50, 1);
    QCOMPARE(placed.displays.at(1).visibleFrame, QRectF(1920, 70, 1280, 730));
    GeneratorOptions options;
    QCOMPARE(Scenario::generate(options).dock.height, 0);
    options.dockHeight = 64;
    // Worked case: a 64 high Dock plus the 25 menu bar leave 1080 - 64 - 25 = 991 of height,
    // starting at y 64.
    QCOMPARE(Scenario::generate(options).displays.first().visibleFrame, QRectF(0, 64, 1920, 1080 - 64 - 25));
}

void tst_Scenario::machineScreensBecomeDisplays()
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    QVERIFY(!screens.isEmpty());
    // Each screen becomes a display with three Spaces.
    const Scenario scenario = Scenario::fromScreens(screens, 3);

    QCOMPARE(scenario.displays.size(), screens.size());
    const HostDisplay &first = scenario.displays.first();
    const QSize size = QGuiApplication::primaryScreen()->geometry().size();
    QCOMPARE(first.frame, QRectF(QPointF(0, 0), QSizeF(size)));
    // The visible frame is only checked when the primary screen reserves no area. Otherwise the
    // test makes no claim about it.
    if (QGuiApplication::primaryScreen()->availableGeometry() == QGuiApplication::primaryScreen()->geometry()) {
        QCOMPARE(first.visibleFrame, QRectF(0, 0, size.width(), size.height() - 25));
    }
    QCOMPARE(first.spaces.size(), 3);
    // Identities are derived from the screen, so a restart finds the same displays.
    QCOMPARE(Scenario::fromScreens(screens, 3), scenario);
}

void tst_Scenario::refusesWhatItCannotLoadWhole_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("error");
    // Each expected message is a prefix that names the path of the offending entry, such as
    // displays[0].frame, ahead of the reason.
    QTest::newRow("not JSON") << QByteArray("{") << QStringLiteral("not JSON");
    QTest::newRow("not an object") << QByteArray("[]") << QStringLiteral("scenario: expected an object");
    QTest::newRow("no displays") << QByteArray("{}") << QStringLiteral("displays: expected an array");
    QTest::newRow("unknown key") << QByteArray(R"({"displays": [{"spaces": [{}], "colour": 1}]})")
                                 << QStringLiteral("displays[0].colour: unknown key");
    QTest::newRow("frame of text") << QByteArray(R"({"displays": [{"spaces": [{}], "frame": "wide"}]})")
                                   << QStringLiteral("displays[0].frame: expected an array");
    QTest::newRow("frame of three") << QByteArray(R"({"displays": [{"spaces": [{}], "frame": [0, 0, 1]}]})")
                                    << QStringLiteral("displays[0].frame: expected 4 numbers");
    QTest::newRow("empty display") << QByteArray(R"({"displays": [{"spaces": []}]})")
                                   << QStringLiteral("displays[0].spaces: a display has at least one Space");
    QTest::newRow("unknown Space type") << QByteArray(R"({"displays": [{"spaces": [{"type": "split"}]}]})")
                                        << QStringLiteral("displays[0].spaces[0].type: expected");
    QTest::newRow("fractional identifier") << QByteArray(R"({"displays": [{"spaces": [{"managedSpaceID": 2.5}]}]})")
                                           << QStringLiteral("displays[0].spaces[0].managedSpaceID: expected a whole");
    // A display with one Space accepts only index 0.
    QTest::newRow("current Space out of range")
        << QByteArray(R"({"displays": [{"spaces": [{}], "currentSpace": 1}]})")
        << QStringLiteral("displays[0].currentSpace: expected a whole number from 0 to 0");
    // Identifiers must be unique across all displays, not only within one.
    QTest::newRow("shared Space identifier")
        << QByteArray(R"({"displays": [{"spaces": [{"managedSpaceID": 3}]}, {"spaces": [{"managedSpaceID": 3}]}]})")
        << QStringLiteral("displays[1].spaces[0].managedSpaceID: used by an earlier Space");
    QTest::newRow("active display out of range")
        << QByteArray(R"({"displays": [{"spaces": [{}]}], "activeDisplay": 1})")
        << QStringLiteral("activeDisplay: expected a whole number from 0 to 0");
    QTest::newRow("window without number") << QByteArray(R"({"displays": [{"spaces": [{"windows": [{}]}]}]})")
                                           << QStringLiteral("displays[0].spaces[0].windows[0].wid: expected");
    // A scenario gives either the generate shorthand or an explicit displays list. Giving both is
    // refused.
    QTest::newRow("both forms") << QByteArray(R"({"generate": {}, "displays": []})")
                                << QStringLiteral("generate: give either");
    QTest::newRow("Dock on a missing display")
        << QByteArray(R"({"displays": [{"spaces": [{}]}], "dock": {"display": 1}})")
        << QStringLiteral("dock.display: expected a whole number from 0 to 0");
    QTest::newRow("Dock item without title")
        << QByteArray(R"({"displays": [{"spaces": [{}]}], "dock": {"items": [{"bundleIdentifier": "x"}]}})")
        << QStringLiteral("dock.items[0].title: expected a text");
}

void tst_Scenario::refusesWhatItCannotLoadWhole()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, error);
    QString message;

    // A refusal yields no Scenario at all; the message is checked only by its start.
    QCOMPARE(Scenario::fromJson(json, &message), std::nullopt);
    QVERIFY2(message.startsWith(error), qPrintable(message));
}

QTEST_MAIN(tst_Scenario)
#include "tst_Scenario.moc"
