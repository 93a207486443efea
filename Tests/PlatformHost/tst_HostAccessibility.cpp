/*
 * Tests the simulated desktop's accessibility layer. It covers the element tree that Mission
 * Control exposes for each system version, frames and coordinate flips, hit testing through the
 * window manager, element lifetimes and identity hashes, error codes, trust prompts, value
 * unpacking, scripted faults, and reads from another thread. Each test builds a SimulatedDesktop
 * from a generated Scenario and opens Mission Control so the tree exists. It then queries the tree
 * through Reader, which wraps the accessibility calls and unpacks their results. Elements live
 * only while Mission Control is open: closing it invalidates them, and the next opening makes new
 * ones.
 */
#include "PlatformHost/Geometry.h"
#include "PlatformHost/SimulatedDesktop.h"

#include <QSignalSpy>
#include <QtTest>

using namespace PlatformHost;

namespace {

// Copies the arguments into GeneratorOptions and generates a scenario. By default there are no
// full-screen spaces, no windows, and system version 26.
Scenario generated(int displays, int desktops, int fullScreen = 0, int windows = 0, int version = 26)
{
    GeneratorOptions options;
    options.displays = displays;
    options.desktopsPerDisplay = desktops;
    options.fullScreenSpacesPerDisplay = fullScreen;
    options.windowsPerDesktop = windows;
    options.operatingSystemMajorVersion = version;
    return Scenario::generate(options);
}

// A reader's view of the host: one call per question, answers unpacked.
struct Reader
{
    // Held by reference, so a Reader must not outlive the desktop it reads.
    SimulatedDesktop &desktop;

    AttributeAnswer answer(const Element &element, const QString &attribute) const
    {
        // The out value starts at a marker rather than nullopt, so a call that neither sets nor
        // clears it shows up in the compared answer.
        std::optional<Value> value = Value(QStringLiteral("untouched"));
        const AXError error = desktop.accessibility().copyAttributeValue(element, attribute, &value);
        return AttributeAnswer{error, value};
    }
    std::optional<Value> value(const Element &element, const QString &attribute) const
    {
        return answer(element, attribute).value;
    }
    QString text(const Element &element, const QString &attribute) const
    {
        return value(element, attribute).value_or(Value()).toString().value_or(QStringLiteral("<none>"));
    }
    QList<Element> children(const Element &element) const
    {
        // A missing or non-list AXChildren gives an empty list. Each child is unwrapped with
        // value(), which assumes every entry is an element.
        QList<Element> elements;
        for (const Value &child :
             value(element, QStringLiteral("AXChildren")).value_or(Value()).toList().value_or(ValueList())) {
            elements.append(child.toElement().value());
        }
        return elements;
    }
    Element application(const QString &bundleIdentifier) const
    {
        // Finds the running application with this bundle identifier and builds its application
        // element from the pid. An unknown identifier gives a default Element.
        for (const RunningApplication &application : desktop.workspace().runningApplications()) {
            if (application.bundleIdentifier == bundleIdentifier) {
                return desktop.accessibility().createApplication(application.pid);
            }
        }
        return Element{};
    }
    QRectF frame(const Element &element) const
    {
        // If unpacking fails, position and size stay at zero, so a missing attribute yields an
        // empty rectangle at the origin rather than an error.
        QPointF position;
        QSizeF size;
        Accessibility::valueGetValue(value(element, QStringLiteral("AXPosition")).value_or(Value()), AXValueType::Point,
                                     &position);
        Accessibility::valueGetValue(value(element, QStringLiteral("AXSize")).value_or(Value()), AXValueType::Size,
                                     &size);
        return QRectF(position, size);
    }
    // Identifiers of the subtree in pre-order, indented by depth.
    QStringList outline(const Element &element, int depth = 0) const
    {
        // Two spaces per depth level, then the role, a space and the identifier. For example,
        // depth 3 gives six spaces before "AXList mc.spaces.list".
        QStringList lines{QString(depth * 2, u' ') + text(element, QStringLiteral("AXRole")) + u' ' +
                          text(element, QStringLiteral("AXIdentifier"))};
        for (const Element &child : children(element)) {
            lines += outline(child, depth + 1);
        }
        return lines;
    }
    std::optional<Element> hit(const Element &application, QPointF point, AXError *error = nullptr) const
    {
        std::optional<Element> element;
        // The point is narrowed to float because the hit-test call takes floats. The error
        // out-parameter is optional for callers that only compare the element.
        const AXError code =
            desktop.accessibility().copyElementAtPosition(application, float(point.x()), float(point.y()), &element);
        if (error) {
            *error = code;
        }
        return element;
    }
};

} // namespace

class tst_HostAccessibility : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void treeShapePerVersionFamily_data();
    void treeShapePerVersionFamily();
    void framesAndFlips_data();
    void framesAndFlips();
    void overflowingRowRunsPastTheList();
    void hitTestsAskTheWindowManager();
    void placeholderCoversDesktops();
    void elementsLiveAsLongAsMissionControlStaysOpen();
    void desktopIdentitiesLastWhileTheHostRuns();
    void everyRunDrawsNewIdentities();
    void errorCodes();
    void trustChecksCountPrompts();
    void valueUnpackingChecksTheKind();
    void scriptedAnswers();
    void hitMapAndHashCollisions();
    void deepAndCyclicTrees();
    void readsFromAnotherThreadWhileSpacesChange();
};

void tst_HostAccessibility::treeShapePerVersionFamily_data()
{
    // The version picks the application that serves the tree: the Dock on 26, the window manager
    // on 27 and 28. The other application holds no children.
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("serving");
    QTest::addColumn<QString>("idle");
    QTest::newRow("26: the Dock") << 26 << dockBundleIdentifier() << windowManagerBundleIdentifier();
    QTest::newRow("27: the window manager") << 27 << windowManagerBundleIdentifier() << dockBundleIdentifier();
    QTest::newRow("28: the window manager") << 28 << windowManagerBundleIdentifier() << dockBundleIdentifier();
}

void tst_HostAccessibility::treeShapePerVersionFamily()
{
    QFETCH(int, version);
    QFETCH(QString, serving);
    QFETCH(QString, idle);
    // Two displays, each with two desktops, one full-screen space, and one window per desktop, so
    // each display has three spaces.
    SimulatedDesktop desktop(generated(2, 2, 1, 1, version));
    const Reader reader{desktop};
    const Element app = reader.application(serving);
    // Before Mission Control opens, even the serving application has no children.
    QVERIFY(reader.children(app).isEmpty());

    desktop.openMissionControl();
    // missionControlBundleIdentifier reports the application this version chose.
    QCOMPARE(desktop.missionControlBundleIdentifier(), serving);
    QCOMPARE(reader.text(app, QStringLiteral("AXRole")), QStringLiteral("AXApplication"));
    QVERIFY(reader.children(reader.application(idle)).isEmpty());
    // Builds one display's expected outline: three space buttons numbered from firstSpace, the add
    // button, and the one window of the display's first space.
    const auto displayOutline = [](int firstSpace, int wid) {
        const auto space = [](int id) -> QString {
            return QStringLiteral("        AXButton mc.spaces.list.space.") + QString::number(id);
        };
        return QStringList{
            QStringLiteral("  AXGroup mc.display"),
            QStringLiteral("    AXGroup mc.spaces"),
            QStringLiteral("      AXList mc.spaces.list"),
            space(firstSpace),
            space(firstSpace + 1),
            space(firstSpace + 2),
            QStringLiteral("      AXButton mc.spaces.add"),
            QStringLiteral("    AXGroup mc.windows"),
            QStringLiteral("      AXButton mc.windows.space.%1.window.%2").arg(firstSpace).arg(wid),
        };
    };
    // The application's first child is the mc group that roots the tree.
    const Element root = reader.children(app).value(0);
    // Space numbers continue across displays, so the second display starts at space 4, and its
    // window is 103.
    const QStringList expected =
        QStringList{QStringLiteral("AXGroup mc")} + displayOutline(1, 100) + displayOutline(4, 103);
    QCOMPARE(reader.outline(root), expected);

    // Titles, selection and the window number, on the second display.
    const QList<Element> buttons = desktop.elementsWithIdentifier(QStringLiteral("mc.spaces.list.space.4")) +
                                   desktop.elementsWithIdentifier(QStringLiteral("mc.spaces.list.space.6"));
    // Desktop titles count desktops only and skip full-screen spaces. Space 4 comes after desktops
    // 1 and 2, so it is "Desktop 3".
    QCOMPARE(reader.text(buttons.at(0), QStringLiteral("AXTitle")), QStringLiteral("Desktop 3"));
    // Space 4 is selected as the second display's current space; its full-screen space is not.
    QCOMPARE(reader.value(buttons.at(0), QStringLiteral("AXSelected")), Value(true));
    // The second display's full-screen space is "Full Screen 1" although the first display also
    // has one, so full-screen titles restart on each display.
    QCOMPARE(reader.text(buttons.at(1), QStringLiteral("AXTitle")), QStringLiteral("Full Screen 1"));
    QCOMPARE(reader.value(buttons.at(1), QStringLiteral("AXSelected")), Value(false));
    const Element window = desktop.elementsWithIdentifier(QStringLiteral("mc.windows.space.4.window.103")).value(0);
    // A window button exposes its window number through the custom "wid" attribute.
    QCOMPARE(reader.value(window, QStringLiteral("wid")), Value(103));
    // value(1) is the second display's windows group, since there is one such group per display in
    // tree order.
    QCOMPARE(reader.value(window, QStringLiteral("AXParent")),
             Value(desktop.elementsWithIdentifier(QStringLiteral("mc.windows")).value(1)));

    desktop.closeMissionControl();
    QVERIFY(reader.children(app).isEmpty());
}

void tst_HostAccessibility::framesAndFlips_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<bool>("centre");
    // On 26, AXPosition reports a thumbnail's top-left corner; on 27 it reports the centre.
    QTest::newRow("26: top-left") << 26 << false;
    QTest::newRow("27: centre") << 27 << true;
}

void tst_HostAccessibility::framesAndFlips()
{
    QFETCH(int, version);
    QFETCH(bool, centre);
    Scenario scenario = generated(2, 4, 0, 0, version);
    // A taller second display below and to the right of the first.
    scenario.displays[1].frame = QRectF(1920, -400, 2560, 1440);
    // The whole display counts as visible.
    scenario.displays[1].visibleFrame = scenario.displays[1].frame;
    SimulatedDesktop desktop(scenario);
    desktop.openMissionControl();
    const Reader reader{desktop};

    const QList<MissionControlThumbnail> thumbnails = desktop.missionControlThumbnails();
    // Two displays of four desktops each, with no full-screen spaces, give eight thumbnails.
    QCOMPARE(thumbnails.size(), 8);
    // The first display's row: centred, 274 wide at 7 to a display width, gaps of 33, 24 below the top.
    QCOMPARE(thumbnails.at(0).accessibilityFrame, QRectF(363, 24, 274, 154));
    // The next thumbnail starts 274 + 33 = 307 further right: 363 + 307 = 670.
    QCOMPARE(thumbnails.at(1).accessibilityFrame, QRectF(670, 24, 274, 154));
    // frame is the same rectangle flipped to y-up for the 1080-high primary display: 1080 - 24 -
    // 154 = 902.
    QCOMPARE(thumbnails.at(0).frame, QRectF(363, 1080 - 24 - 154, 274, 154));
    for (const MissionControlThumbnail &thumbnail : thumbnails) {
        const QRectF expected = thumbnail.accessibilityFrame;
        const QPointF position = reader.value(thumbnail.element, QStringLiteral("AXPosition"))->toPoint().value();
        QCOMPARE(position, centre ? expected.center() : expected.topLeft());
        QCOMPARE(reader.value(thumbnail.element, QStringLiteral("AXSize"))->toSize(), expected.size());
        // flipped, taken about the primary display's top, maps each accessibility frame onto its
        // y-up frame, and every thumbnail lies inside its own display.
        QCOMPARE(flipped(expected, desktop.primaryTop()), thumbnail.frame);
        const QRectF display = scenario.displays.at(thumbnail.displayIndex).frame;
        QVERIFY(display.contains(thumbnail.frame));
    }
    // The second display's strip sits at its own top: 1440 - 400 = 1040 above the origin, 40 below the first's top.
    QCOMPARE(thumbnails.at(4).accessibilityFrame.y(), 40.0 + 24);

    // Containers report their top-left on every version, and hold their thumbnails.
    const Element list = desktop.elementsWithIdentifier(QStringLiteral("mc.spaces.list")).value(0);
    // frame() takes AXPosition as the corner, so on 27 the list can only hold its thumbnails if
    // containers report their top-left.
    const QRectF listFrame = reader.frame(list);
    for (int i = 0; i < 4; ++i) {
        QVERIFY(listFrame.contains(thumbnails.at(i).accessibilityFrame));
    }
}

void tst_HostAccessibility::overflowingRowRunsPastTheList()
{
    Scenario scenario = generated(1, 6);
    // At 400 wide, six thumbnails plus their gaps are wider than the 1920 display.
    scenario.displays[0].thumbnailWidth = 400;
    SimulatedDesktop desktop(scenario);
    desktop.openMissionControl();
    const Reader reader{desktop};

    const QRectF list = reader.frame(desktop.elementsWithIdentifier(QStringLiteral("mc.spaces.list")).value(0));
    const QList<MissionControlThumbnail> thumbnails = desktop.missionControlThumbnails();
    QCOMPARE(thumbnails.first().accessibilityFrame.width(), 400.0);
    QVERIFY(list.contains(thumbnails.at(0).accessibilityFrame));
    // The first thumbnail fits in the list, but the sixth runs past its end.
    QVERIFY(!list.contains(thumbnails.at(5).accessibilityFrame));
    // The list keeps its own bounds, ending 64 short of the display's right edge at 1856, rather
    // than growing with the row.
    QCOMPARE(list.right(), 1920.0 - 64);
}

void tst_HostAccessibility::hitTestsAskTheWindowManager()
{
    SimulatedDesktop desktop(generated(1, 3, 0, 1, 26));
    const Reader reader{desktop};
    const Element windowManager = reader.application(windowManagerBundleIdentifier());
    AXError error = 0;
    // With Mission Control closed there is nothing to hit, and the call fails with NoValue.
    QCOMPARE(reader.hit(windowManager, QPointF(500, 100), &error), std::nullopt);
    QCOMPARE(error, AXErrorCode::NoValue);

    desktop.openMissionControl();
    const MissionControlThumbnail second = desktop.missionControlThumbnails().at(1);
    // On 26 the Dock draws the tree, yet the window manager answers the hit test with the Dock's element.
    QCOMPARE(reader.hit(windowManager, second.accessibilityFrame.center(), &error), second.element);
    QCOMPARE(error, AXErrorCode::Success);
    // The returned element belongs to the Dock's process, not to the window manager's.
    QCOMPARE(second.element.pid, reader.application(dockBundleIdentifier()).pid);
    const Element window = desktop.elementsWithIdentifier(QStringLiteral("mc.windows.space.1.window.100")).value(0);
    // A point on a window's button resolves to that button, the deepest element at the point.
    QCOMPARE(reader.hit(windowManager, reader.frame(window).center()), window);
    // Between thumbnails lies the strip's group; below everything but inside the display, the display itself.
    QCOMPARE(reader.text(*reader.hit(windowManager, QPointF(second.accessibilityFrame.x() - 5, 100)),
                         QStringLiteral("AXIdentifier")),
             QStringLiteral("mc.spaces.list"));
    QCOMPARE(reader.text(*reader.hit(windowManager, QPointF(10, 1075)), QStringLiteral("AXIdentifier")),
             QStringLiteral("mc.display"));
    // A point left of the display hits nothing.
    QCOMPARE(reader.hit(windowManager, QPointF(-10, 10), &error), std::nullopt);
    QCOMPARE(error, AXErrorCode::NoValue);
    // The same point asked through another application's element finds nothing.
    QCOMPARE(reader.hit(reader.application(QStringLiteral("com.apple.finder")), second.accessibilityFrame.center()),
             std::nullopt);
}

void tst_HostAccessibility::placeholderCoversDesktops()
{
    GeneratorOptions options;
    options.desktopsPerDisplay = 2;
    options.fullScreenSpacesPerDisplay = 1;
    // On 27, with placeholdersCoverDesktops set, a full-screen space's placeholder takes the hits
    // over the desktops' thumbnails.
    options.placeholdersCoverDesktops = true;
    options.operatingSystemMajorVersion = 27;
    SimulatedDesktop desktop(Scenario::generate(options));
    const Reader reader{desktop};
    desktop.openMissionControl();
    const QList<MissionControlThumbnail> thumbnails = desktop.missionControlThumbnails();
    const Element windowManager = reader.application(windowManagerBundleIdentifier());
    // The display has two desktops and then the full-screen space, so thumbnail 2 is the
    // placeholder, and its identifier ends in 3.
    const Element placeholder = thumbnails.at(2).element;
    QCOMPARE(reader.text(placeholder, QStringLiteral("AXIdentifier")), QStringLiteral("mc.spaces.list.space.3"));
    QCOMPARE(reader.text(placeholder, QStringLiteral("AXSubrole")), QStringLiteral("AXFullScreenSpace"));
    QCOMPARE(reader.text(thumbnails.at(0).element, QStringLiteral("AXSubrole")), QStringLiteral("AXDesktopSpace"));

    // A hit on a desktop lands on the placeholder; its parent still lists the desktop that really lies there.
    const QPointF onDesktop = thumbnails.at(1).accessibilityFrame.center();
    QCOMPARE(reader.hit(windowManager, onDesktop), placeholder);
    const Element list = reader.value(placeholder, QStringLiteral("AXParent"))->toElement().value();
    // The tree still holds the covered desktop's own element, so only hit testing is misled.
    QVERIFY(reader.children(list).contains(thumbnails.at(1).element));
    QCOMPARE(reader.hit(windowManager, thumbnails.at(2).accessibilityFrame.center()), placeholder);
}

void tst_HostAccessibility::elementsLiveAsLongAsMissionControlStaysOpen()
{
    SimulatedDesktop desktop(generated(2, 3));
    const Reader reader{desktop};
    const Element dock = reader.application(dockBundleIdentifier());
    desktop.openMissionControl();
    const QList<MissionControlThumbnail> before = desktop.missionControlThumbnails();
    QSet<quint64> hashes;
    for (const MissionControlThumbnail &thumbnail : before) {
        hashes.insert(desktop.accessibility().hash(thumbnail.element));
    }
    // Every thumbnail gets a distinct hash.
    QCOMPARE(hashes.size(), before.size());
    // Two reads of the same children list return equal elements, so elements are not remade for
    // each read.
    QCOMPARE(reader.children(dock), reader.children(dock));

    // A desktop added while open: the others keep their elements and hashes.
    QSignalSpy layoutSpy(&desktop, &SimulatedDesktop::missionControlLayoutChanged);
    // addDesktop returns the new desktop's index on display 0, after its three existing ones, and
    // the layout signal fires once.
    QCOMPARE(desktop.addDesktop(0), 3);
    QCOMPARE(layoutSpy.count(), 1);
    const QList<MissionControlThumbnail> after = desktop.missionControlThumbnails();
    QCOMPARE(after.size(), before.size() + 1);
    // The three older desktops keep their elements but move, because the row is laid out again for
    // four.
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(after.at(i).element, before.at(i).element);
        QVERIFY(after.at(i).accessibilityFrame != before.at(i).accessibilityFrame);
    }
    // The second display's first thumbnail moves from index 3 to 4 yet keeps its element.
    QCOMPARE(after.at(4).element, before.at(3).element);

    // Reopened: every element is new and the old ones are gone.
    desktop.closeMissionControl();
    // After closing, an old element answers InvalidElement.
    QCOMPARE(reader.answer(before.at(0).element, QStringLiteral("AXRole")).error, AXErrorCode::InvalidElement);
    desktop.openMissionControl();
    for (const MissionControlThumbnail &thumbnail : desktop.missionControlThumbnails()) {
        QVERIFY(thumbnail.element != before.at(0).element);
    }
}

namespace {

// Each desktop's hash while Mission Control is open, by its ManagedSpaceID.
QMap<quint64, quint64> identities(SimulatedDesktop &desktop)
{
    QMap<quint64, quint64> byId;
    for (const MissionControlThumbnail &thumbnail : desktop.missionControlThumbnails()) {
        byId.insert(thumbnail.managedSpaceId, desktop.accessibility().hash(thumbnail.element));
    }
    return byId;
}

QMap<quint64, quint64> identitiesAtNextOpening(SimulatedDesktop &desktop)
{
    // Closing and reopening forces new elements, so the map shows which hashes survive an opening.
    desktop.closeMissionControl();
    desktop.openMissionControl();
    return identities(desktop);
}

QSet<quint64> valuesOf(const QMap<quint64, quint64> &map)
{
    // Keeps only the hashes, so two maps can be tested for overlap whichever spaces the hashes
    // belong to.
    return QSet<quint64>(map.cbegin(), map.cend());
}

} // namespace

void tst_HostAccessibility::desktopIdentitiesLastWhileTheHostRuns()
{
    SimulatedDesktop desktop(generated(2, 3, 1));
    desktop.openMissionControl();
    const QMap<quint64, quint64> first = identities(desktop);
    // Two displays, each with three desktops and one full-screen space, give eight spaces with
    // eight distinct hashes.
    QCOMPARE(first.size(), 8);
    QCOMPARE(valuesOf(first).size(), 8);
    // Reopening makes new elements, yet each space keeps its hash.
    QCOMPARE(identitiesAtNextOpening(desktop), first);

    // A desktop removed while closed takes its identity along; the others keep theirs. The desktop added after it
    // takes the removed one's place at the end of the row (and its ManagedSpaceID), yet is a new desktop.
    desktop.closeMissionControl();
    // Index 3 is the full-screen space at the end of the second display's row.
    const quint64 last = desktop.scenario().displays.at(1).spaces.at(3).managedSpaceId;
    QVERIFY(desktop.removeSpace(1, 3));
    QVERIFY(desktop.addDesktop(1));
    QCOMPARE(desktop.scenario().displays.at(1).spaces.at(3).managedSpaceId, last);
    QVERIFY(desktop.removeSpace(0, 1));
    // The test takes space (0, 1)'s id to be one above the smallest key.
    const quint64 removed = first.firstKey() + 1;
    const QMap<quint64, quint64> after = identitiesAtNextOpening(desktop);
    // The removed desktop is gone. The full-screen space's slot is now held by the new desktop, so
    // seven remain.
    QCOMPARE(after.size(), 7);
    QVERIFY(!after.contains(removed));
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        if (it.key() != last) {
            QCOMPARE(*it, first.value(it.key()));
        }
    }
    // The new desktop at the reused id gets a hash not seen before.
    QVERIFY(!valuesOf(first).contains(after.value(last)));

    // A scripted Dock restart: every identity new at the next opening, then stable again.
    desktop.churnIdentities();
    // churnIdentities acts at the next opening, so the tree that is already open keeps its hashes.
    QCOMPARE(identities(desktop), after);
    const QMap<quint64, quint64> churned = identitiesAtNextOpening(desktop);
    QCOMPARE(churned.keys(), after.keys());
    QVERIFY(!valuesOf(churned).intersects(valuesOf(after)));
    // After that one change, hashes hold steady across openings again.
    QCOMPARE(identitiesAtNextOpening(desktop), churned);
}

void tst_HostAccessibility::everyRunDrawsNewIdentities()
{
    // Two runs of the host on the same desktop, as before and after a restart.
    SimulatedDesktop before(generated(1, 4));
    SimulatedDesktop after(generated(1, 4));
    before.openMissionControl();
    after.openMissionControl();
    // Two desktops generated from the same options still share no hashes.
    QVERIFY(!valuesOf(identities(before)).intersects(valuesOf(identities(after))));

    // The scenario's fault: new identities at every opening.
    Scenario churning = generated(1, 4);
    // Set on the scenario, churnIdentities makes every opening draw new hashes. The call on the
    // desktop acts only once.
    churning.churnIdentities = true;
    SimulatedDesktop churned(churning);
    churned.openMissionControl();
    const QMap<quint64, quint64> first = identities(churned);
    QVERIFY(!valuesOf(identitiesAtNextOpening(churned)).intersects(valuesOf(first)));
}

void tst_HostAccessibility::errorCodes()
{
    SimulatedDesktop desktop(generated(1, 2));
    const Reader reader{desktop};
    desktop.openMissionControl();
    const Element button = desktop.missionControlThumbnails().at(0).element;
    const Element list = desktop.elementsWithIdentifier(QStringLiteral("mc.spaces.list")).value(0);

    // A desktop button's title is its desktop name, returned with Success.
    QCOMPARE(reader.answer(button, QStringLiteral("AXTitle")), AttributeAnswer::of(Value(QStringLiteral("Desktop 1"))));
    // The list has no title, so the attribute is unsupported.
    QCOMPARE(reader.answer(list, QStringLiteral("AXTitle")),
             AttributeAnswer::failure(AXErrorCode::AttributeUnsupported));
    // A leaf button reports an empty children list with Success, not an error.
    QCOMPARE(reader.answer(button, QStringLiteral("AXChildren")), AttributeAnswer::of(Value(ValueList())));
    // An id that no element holds is an invalid element.
    QCOMPARE(reader.answer(Element{button.pid, 999999}, QStringLiteral("AXRole")),
             AttributeAnswer::failure(AXErrorCode::InvalidElement));

    std::optional<Value> names;
    // The list's names come in this order. AXTitle is not among them, matching its unsupported
    // answer above.
    QCOMPARE(desktop.accessibility().copyAttributeNames(list, &names), AXErrorCode::Success);
    QCOMPARE(names, Value(ValueList{Value(QStringLiteral("AXRole")), Value(QStringLiteral("AXRoleDescription")),
                                    Value(QStringLiteral("AXIdentifier")), Value(QStringLiteral("AXEnabled")),
                                    Value(QStringLiteral("AXPosition")), Value(QStringLiteral("AXSize")),
                                    Value(QStringLiteral("AXFrame")), Value(QStringLiteral("AXParent")),
                                    Value(QStringLiteral("AXChildren"))}));

    // Without trust, every call fails with APIDisabled, and the names output is cleared to
    // nullopt.
    desktop.setProcessTrusted(false);
    QCOMPARE(reader.answer(button, QStringLiteral("AXTitle")), AttributeAnswer::failure(AXErrorCode::APIDisabled));
    QCOMPARE(desktop.accessibility().copyAttributeNames(list, &names), AXErrorCode::APIDisabled);
    QCOMPARE(names, std::nullopt);
    desktop.setProcessTrusted(true);

    // Ending the serving process turns calls on its elements into CannotComplete and leaves no
    // thumbnails.
    desktop.terminateApplication(button.pid);
    QCOMPARE(reader.answer(button, QStringLiteral("AXTitle")), AttributeAnswer::failure(AXErrorCode::CannotComplete));
    QVERIFY(desktop.missionControlThumbnails().isEmpty());
}

void tst_HostAccessibility::trustChecksCountPrompts()
{
    Scenario scenario = generated(1, 1);
    scenario.processTrusted = false;
    SimulatedDesktop desktop(scenario);
    QSignalSpy promptSpy(&desktop, &SimulatedDesktop::trustPromptShown);
    const ValueMap prompt{{Accessibility::trustedCheckOptionPrompt(), Value(true)}};
    const ValueMap quiet{{Accessibility::trustedCheckOptionPrompt(), Value(false)}};

    QVERIFY(!desktop.accessibility().isProcessTrusted());
    // Only an options map whose prompt key is true counts a prompt; a false key and an empty map
    // check quietly.
    QVERIFY(!desktop.accessibility().isProcessTrustedWithOptions(quiet));
    QVERIFY(!desktop.accessibility().isProcessTrustedWithOptions({}));
    QCOMPARE(desktop.trustPromptCount(), 0);
    QVERIFY(!desktop.accessibility().isProcessTrustedWithOptions(prompt));
    // Each prompting check while untrusted is counted and signalled, repeats included.
    QVERIFY(!desktop.accessibility().isProcessTrustedWithOptions(prompt));
    QCOMPARE(desktop.trustPromptCount(), 2);
    QCOMPARE(promptSpy.count(), 2);

    desktop.setProcessTrusted(true);
    // Once trusted, a prompting check passes and adds no prompt.
    QVERIFY(desktop.accessibility().isProcessTrustedWithOptions(prompt));
    QCOMPARE(desktop.trustPromptCount(), 2);
}

void tst_HostAccessibility::valueUnpackingChecksTheKind()
{
    const Value point = Value::point(QPointF(3, 4));
    QPointF unpackedPoint(-1, -1);
    QSizeF unpackedSize(-1, -1);

    QCOMPARE(Accessibility::valueGetType(point), AXValueType::Point);
    // A packed point carries the accessibility value type id.
    QCOMPARE(point.typeId(), Accessibility::valueTypeId());
    QVERIFY(Accessibility::valueGetValue(point, AXValueType::Point, &unpackedPoint));
    QCOMPARE(unpackedPoint, QPointF(3, 4));
    // Asking for the wrong kind fails and leaves the output as it was.
    QVERIFY(!Accessibility::valueGetValue(point, AXValueType::Size, &unpackedSize));
    QCOMPARE(unpackedSize, QSizeF(-1, -1));
    // A string is not unpacked as a point, even one that reads like a point.
    QVERIFY(!Accessibility::valueGetValue(Value(QStringLiteral("3,4")), AXValueType::Point, &unpackedPoint));
    // A plain number has no accessibility value type.
    QCOMPARE(Accessibility::valueGetType(Value(7)), AXValueType::Illegal);
    // An element wrapped in a Value carries the element type id.
    QCOMPARE(Value(Element{1, 2}).typeId(), Accessibility::elementTypeId());
}

void tst_HostAccessibility::scriptedAnswers()
{
    SimulatedDesktop desktop(generated(1, 3));
    const Reader reader{desktop};
    desktop.openMissionControl();
    const QList<MissionControlThumbnail> thumbnails = desktop.missionControlThumbnails();
    const Element list = desktop.elementsWithIdentifier(QStringLiteral("mc.spaces.list")).value(0);
    const Element a = thumbnails.at(0).element;
    const Element b = thumbnails.at(1).element;
    const Element c = thumbnails.at(2).element;
    FaultScript &faults = desktop.faults();

    // Children that differ between the two reads around a subtree, then the real ones again.
    faults.scriptAttributeAnswers(list, QStringLiteral("AXChildren"),
                                  {AttributeAnswer::of(Value(ValueList{Value(a), Value(b)})),
                                   AttributeAnswer::of(Value(ValueList{Value(b), Value(a)}))});
    // Scripted answers are used in order, one per read, and then the real children come back.
    QCOMPARE(reader.children(list), (QList<Element>{a, b}));
    QCOMPARE(reader.children(list), (QList<Element>{b, a}));
    QCOMPARE(reader.children(list), (QList<Element>{a, b, c}));

    faults.setAttributeAnswer(a, QStringLiteral("AXSize"), AttributeAnswer::failure(AXErrorCode::CannotComplete));
    // Success with no value: the code claims success but the out value stays empty.
    faults.setAttributeAnswer(b, QStringLiteral("AXPosition"), AttributeAnswer::successWithoutValue());
    faults.setAttributeAnswer(c, QStringLiteral("AXRole"), AttributeAnswer::of(Value(42)));
    // Names that include a non-string entry.
    faults.setAttributeNamesAnswer(c, AttributeAnswer::of(Value(ValueList{Value(QStringLiteral("AXRole")), Value(1)})));
    QCOMPARE(reader.answer(a, QStringLiteral("AXSize")), AttributeAnswer::failure(AXErrorCode::CannotComplete));
    QCOMPARE(reader.answer(b, QStringLiteral("AXPosition")), AttributeAnswer::successWithoutValue());
    QCOMPARE(reader.answer(c, QStringLiteral("AXRole")), AttributeAnswer::of(Value(42)));
    std::optional<Value> names;
    desktop.accessibility().copyAttributeNames(c, &names);
    // The scripted list of two names is returned as it stands, with no filtering of the non-string
    // entry.
    QCOMPARE(names->toList()->size(), 2);
    // Other attributes and elements are untouched.
    QCOMPARE(reader.text(a, QStringLiteral("AXRole")), QStringLiteral("AXButton"));

    // Faults die with the elements they were set on.
    desktop.closeMissionControl();
    desktop.openMissionControl();
    const Element reopened = desktop.missionControlThumbnails().at(2).element;
    // The replacement element at the same place answers normally.
    QCOMPARE(reader.text(reopened, QStringLiteral("AXRole")), QStringLiteral("AXButton"));
}

void tst_HostAccessibility::hitMapAndHashCollisions()
{
    SimulatedDesktop desktop(generated(2, 2, 0, 0, 27));
    const Reader reader{desktop};
    desktop.openMissionControl();
    const QList<MissionControlThumbnail> thumbnails = desktop.missionControlThumbnails();
    const Element windowManager = reader.application(windowManagerBundleIdentifier());

    // One element hash on two displays, and on one display.
    desktop.faults().setElementHash(thumbnails.at(0).element, 0xABC);
    desktop.faults().setElementHash(thumbnails.at(1).element, 0xABC);
    desktop.faults().setElementHash(thumbnails.at(2).element, 0xABC);
    // Scripted hashes override the real ones, on the same display or across displays.
    QCOMPARE(desktop.accessibility().hash(thumbnails.at(0).element), quint64(0xABC));
    QCOMPARE(desktop.accessibility().hash(thumbnails.at(2).element), quint64(0xABC));
    // A thumbnail with no scripted hash keeps its own.
    QVERIFY(desktop.accessibility().hash(thumbnails.at(3).element) != 0xABC);

    // A hit map over the first thumbnail sends hits to the second display's first thumbnail; another region
    // fails with a code; elsewhere the real tree answers.
    const QRectF first = thumbnails.at(0).accessibilityFrame;
    desktop.faults().setHitAnswer(first, HitAnswer{AXErrorCode::Success, thumbnails.at(2).element});
    desktop.faults().setHitAnswer(QRectF(0, 600, 50, 50), HitAnswer{AXErrorCode::CannotComplete, std::nullopt});
    AXError error = 0;
    // A hit inside the mapped rectangle returns the scripted element, even though the thumbnail
    // really lies elsewhere.
    QCOMPARE(reader.hit(windowManager, first.center()), thumbnails.at(2).element);
    // The failing region answers with its code and no element.
    QCOMPARE(reader.hit(windowManager, QPointF(10, 610), &error), std::nullopt);
    QCOMPARE(error, AXErrorCode::CannotComplete);
    // Outside both regions, the real tree answers.
    QCOMPARE(reader.hit(windowManager, thumbnails.at(1).accessibilityFrame.center()), thumbnails.at(1).element);
    desktop.faults().clearHitAnswers();
    QCOMPARE(reader.hit(windowManager, first.center()), thumbnails.at(0).element);
}

void tst_HostAccessibility::deepAndCyclicTrees()
{
    SimulatedDesktop desktop(generated(1, 2));
    const Reader reader{desktop};
    desktop.openMissionControl();
    const Element button = desktop.missionControlThumbnails().at(0).element;
    const Element windowManager = reader.application(windowManagerBundleIdentifier());

    // appendChain hangs twelve nested nodes under the button and returns the innermost one.
    const std::optional<Element> innermost = desktop.faults().appendChain(button, 12);
    QVERIFY(innermost);
    // The innermost node's identifier is chain.11.
    QCOMPARE(reader.text(*innermost, QStringLiteral("AXIdentifier")), QStringLiteral("chain.11"));
    // A hit descends through the whole chain; its parents lead back up, twelve levels to the button.
    QCOMPARE(reader.hit(windowManager, desktop.missionControlThumbnails().at(0).accessibilityFrame.center()),
             innermost);
    Element level = *innermost;
    for (int i = 0; i < 12; ++i) {
        level = reader.value(level, QStringLiteral("AXParent"))->toElement().value();
    }
    // Twelve AXParent steps from the innermost node lead back to the button.
    QCOMPARE(level, button);

    // A cycle: the innermost node lists the strip's list among its children.
    const Element list = desktop.elementsWithIdentifier(QStringLiteral("mc.spaces.list")).value(0);
    desktop.faults().addCycle(*innermost, list);
    // After the cycle, the innermost node's only child is the list, which is also one of its
    // ancestors.
    QCOMPARE(reader.children(*innermost), QList<Element>{list});

    // Scripted nodes survive a rebuild while their parent does.
    desktop.switchToSpace(0, 1);
    // Switching space rebuilds the tree, but the button lives on, so its chain does too.
    QCOMPARE(reader.text(*innermost, QStringLiteral("AXIdentifier")), QStringLiteral("chain.11"));
    // Clearing the faults removes the scripted nodes: the innermost node becomes invalid and the
    // button has no children again.
    desktop.faults().clearAccessibilityFaults();
    QCOMPARE(reader.answer(*innermost, QStringLiteral("AXRole")).error, AXErrorCode::InvalidElement);
    QCOMPARE(reader.children(button), QList<Element>());
}

void tst_HostAccessibility::readsFromAnotherThreadWhileSpacesChange()
{
    // Two displays, each with three desktops, one full-screen space, and two windows per desktop.
    SimulatedDesktop desktop(generated(2, 3, 1, 2));
    const Reader reader{desktop};
    desktop.openMissionControl();
    const Element dock = reader.application(dockBundleIdentifier());
    // walks counts finished walks; stop ends the walker's loop.
    QAtomicInt walks = 0;
    QAtomicInt stop = 0;

    // The snapshot reader walks the tree off the main thread while Mission Control changes under it.
    QThread *walker = QThread::create([&] {
        // The acquire load pairs with the release store below, so the walker sees the main
        // thread's stop.
        while (!stop.loadAcquire()) {
            std::optional<Value> names;
            for (const Element &element : desktop.elementsWithIdentifier(QStringLiteral("mc.spaces.list"))) {
                desktop.accessibility().copyAttributeNames(element, &names);
            }
            reader.outline(dock);
            walks.ref();
        }
    });
    walker->start();
    // Each round switches space, then adds and removes a desktop on the second display, so the
    // tree keeps changing while the walker reads it.
    for (int round = 0; round < 40; ++round) {
        desktop.switchToSpace(round % 2, round % 3);
        const std::optional<int> added = desktop.addDesktop(1);
        QVERIFY(added);
        QVERIFY(desktop.removeSpace(1, *added));
    }
    // Waits for at least three finished walks, so the reader has surely run even if the rounds
    // ended first.
    while (walks.loadAcquire() < 3) {
        QThread::yieldCurrentThread();
    }
    stop.storeRelease(1);
    // Gives the walker up to 30 seconds to finish its last walk before the test fails.
    QVERIFY(walker->wait(30000));
    delete walker;

    // The application and "mc", then per display: display, bar, list, four thumbnails, add button, window area and
    // the current desktop's two windows.
    QCOMPARE(reader.outline(dock).size(), 2 + 2 * 11);
}

QTEST_GUILESS_MAIN(tst_HostAccessibility)
#include "tst_HostAccessibility.moc"
