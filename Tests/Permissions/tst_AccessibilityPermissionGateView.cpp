/*
 * Tests the accessibility permission gate: reading the bundled screenshot from a folder, scaling
 * it in the screenshot widget, and the gate window's pages and size. Several tests capture log
 * output with LogCapture to check that a failure is reported as one critical line under the
 * "AccessibilityPermissionGateAssets" prefix and that success logs nothing. The window watches a
 * shared AccessibilityGateViewState: flipping its granted flag swaps the request page for the
 * granted page, and the tests call show() before they read layout or count screenshot reads. A
 * screenshot loader passed as the fourth constructor argument lets a test point the window at an
 * empty bundle.
 */
#include "QuilletKit/Permissions/AccessibilityGateViewState.h"
#include "QuilletKit/Permissions/AccessibilityPermissionGateAssets.h"
#include "QuilletKit/Permissions/AccessibilityPermissionGateWindow.h"
#include "QuilletKit/Permissions/AccessibilityPermissionScreenshot.h"
#include "Support/LogCapture.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace QuilletKit;

// Each slot is one QtTest case, run in declaration order; the ones ending in _data feed rows to
// the slot of the same name.
class tst_AccessibilityPermissionGateView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before every other case.
    void initTestCase();

    void screenshotIsReadFromTheBundle_data();
    void screenshotIsReadFromTheBundle();
    void theKitShipsItsScreenshot();
    void screenshotKeepsItsProportionsAt340Wide_data();
    void screenshotKeepsItsProportionsAt340Wide();
    void missingScreenshotIsReportedEachTimeTheRequestComesOnScreen();
    void pagesCarryTheirTexts();
    void windowIsAsHighAsThePageItShows();

private:
    static QStringList labelTexts(const QWidget *page);
};

void tst_AccessibilityPermissionGateView::initTestCase()
{
    // Points QStandardPaths at test locations, so anything resolved through it during these cases
    // stays out of the user's own folders.
    QStandardPaths::setTestModeEnabled(true);
}

// Collects the text of labels that are visible relative to the page, at any depth, since
// findChildren searches recursively by default. Labels on the hidden page are left out. The list
// follows findChildren order, so a QCOMPARE against a whole list depends on that order.
QStringList tst_AccessibilityPermissionGateView::labelTexts(const QWidget *page)
{
    QStringList texts;
    for (const QLabel *label : page->findChildren<QLabel *>()) {
        if (label->isVisibleTo(page)) {
            texts << label->text();
        }
    }
    return texts;
}

void tst_AccessibilityPermissionGateView::screenshotIsReadFromTheBundle_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<bool>("asFolder");
    QTest::addColumn<QString>("report");

    // A tiny 4x2 PNG encoded in memory, so the readable row can check the decoded size without a
    // fixture file.
    QImage image(4, 2, QImage::Format_RGB32);
    image.fill(Qt::green);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");

    QTest::newRow("a readable picture") << png << false << QString();
    QTest::newRow("no picture") << QByteArray() << false
                                << QStringLiteral("Missing bundled accessibility permission screenshot");
    // A directory standing where the screenshot file should be counts as missing, just like no
    // file at all.
    QTest::newRow("a folder in its place")
        << QByteArray() << true << QStringLiteral("Missing bundled accessibility permission screenshot");
    QTest::newRow("not a picture") << QByteArrayLiteral("<html>not a png</html>") << false
                                   << QStringLiteral("Bundled accessibility permission screenshot is unreadable");
    // The first half of a valid PNG: the file exists but can't be decoded, so it must be reported
    // as unreadable, not missing.
    QTest::newRow("a cut-off picture") << png.left(png.size() / 2) << false
                                       << QStringLiteral("Bundled accessibility permission screenshot is unreadable");
}

void tst_AccessibilityPermissionGateView::screenshotIsReadFromTheBundle()
{
    QFETCH(QByteArray, contents);
    QFETCH(bool, asFolder);
    QFETCH(QString, report);
    QTemporaryDir bundle;
    QVERIFY(bundle.isValid());
    // The file name the assets loader looks for inside the bundle folder passed to it.
    const QString path = bundle.filePath(QStringLiteral("accessibility-verrow.png"));
    if (asFolder) {
        QVERIFY(QDir().mkpath(path));
    } else if (!contents.isEmpty()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }
    // Capture starts after the fixture is built, so only the loader's own output is seen.
    TestSupport::LogCapture log;

    const std::optional<QImage> screenshot = AccessibilityPermissionGateAssets::screenshot(bundle.path());

    // A value comes back exactly when no report is expected.
    QCOMPARE(screenshot.has_value(), report.isEmpty());
    if (report.isEmpty()) {
        QCOMPARE(screenshot->size(), QSize(4, 2));
        QVERIFY(log.lines().isEmpty());
    } else {
        // Exactly one line under this source, and exactly one message overall, of critical type.
        QCOMPARE(log.linesOf(QStringLiteral("AccessibilityPermissionGateAssets")),
                 QStringList{QStringLiteral("AccessibilityPermissionGateAssets: ") + report});
        QCOMPARE(log.types(), QList<QtMsgType>{QtCriticalMsg});
    }
}

void tst_AccessibilityPermissionGateView::theKitShipsItsScreenshot()
{
    TestSupport::LogCapture log;

    // With no argument the loader reads the kit's own bundle; the shipped screenshot must load
    // without logging anything.
    const std::optional<QImage> screenshot = AccessibilityPermissionGateAssets::screenshot();

    QVERIFY(screenshot.has_value());
    QVERIFY(screenshot->width() > 0);
    QVERIFY(log.lines().isEmpty());
}

void tst_AccessibilityPermissionGateView::screenshotKeepsItsProportionsAt340Wide_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<bool>("showsImage");
    QTest::addColumn<QSize>("size");

    QImage wide(680, 300, QImage::Format_RGB32);
    wide.fill(Qt::white);
    QImage tall(10, 20, QImage::Format_RGB32);
    tall.fill(Qt::white);
    // The width is pinned at 340 and the height scales with it: 680x300 is halved to 340x150, and
    // 10x20 is multiplied by 34 to give 340x680.
    QTest::newRow("twice the width") << wide << true << QSize(340, 150);
    QTest::newRow("taller than wide") << tall << true << QSize(340, 680);
    // A null image has no width to scale from, so the widget shows no image and no size is
    // checked.
    QTest::newRow("no width") << QImage() << false << QSize();
}

void tst_AccessibilityPermissionGateView::screenshotKeepsItsProportionsAt340Wide()
{
    QFETCH(QImage, image);
    QFETCH(bool, showsImage);
    QFETCH(QSize, size);
    TestSupport::LogCapture log;
    AccessibilityPermissionScreenshot screenshot;

    screenshot.setImage(image);

    QCOMPARE(screenshot.showsImage(), showsImage);
    if (showsImage) {
        QCOMPARE(screenshot.size(), size);
        QCOMPARE(screenshot.sizeHint(), size);
    }
    // The child QLabel is the fallback text: it is visible only when no image is shown.
    QCOMPARE(screenshot.findChild<QLabel *>()->isVisibleTo(&screenshot), !showsImage);
    QVERIFY(log.lines().isEmpty());
}

void tst_AccessibilityPermissionGateView::missingScreenshotIsReportedEachTimeTheRequestComesOnScreen()
{
    QTemporaryDir emptyBundle;
    TestSupport::LogCapture log;
    AccessibilityGateViewState state;
    // The loader reads from an empty temporary folder, so every read fails and logs once. The two
    // empty lambdas are no-op callbacks.
    AccessibilityPermissionGateWindow window(
        state, [] {}, [] {},
        [bundle = emptyBundle.path()] { return AccessibilityPermissionGateAssets::screenshot(bundle); });
    // Counts logged failures; each one stands for one screenshot read.
    const auto reports = [&log] { return log.linesOf(QStringLiteral("AccessibilityPermissionGateAssets")).size(); };
    QCOMPARE(reports(), 0);

    // Bringing the request page on screen reads the screenshot once.
    window.show();
    QCOMPARE(reports(), 1);
    QVERIFY(!window.view()->screenshot()->showsImage());
    QCOMPARE(window.view()->screenshot()->fallbackText(),
             QStringLiteral("Open System Settings and turn on Verrow in Accessibility."));

    // Switching to the granted page reads nothing. Switching back to the request page reads again,
    // so the picture is read afresh each time the request shows.
    state.setGranted(true);
    QCOMPARE(reports(), 1);
    state.setGranted(false);
    QCOMPARE(reports(), 2);

    // Away from the screen nothing is drawn; the picture is read when the window returns.
    window.hide();
    state.setGranted(true);
    state.setGranted(false);
    QCOMPARE(reports(), 2);
    // One read on return, however many times the state flipped while the window was hidden.
    window.show();
    QCOMPARE(reports(), 3);
}

void tst_AccessibilityPermissionGateView::pagesCarryTheirTexts()
{
    AccessibilityGateViewState state;
    // Without a loader argument the shipped screenshot is used, so the request page shows an
    // image.
    AccessibilityPermissionGateWindow window(
        state, [] {}, [] {});
    window.show();

    const QStringList request = labelTexts(window.view());
    QVERIFY(request.contains(QStringLiteral("One quick step to get started")));
    QVERIFY(request.contains(QStringLiteral(
        "To read Mission Control and rename your desktops, Accessibility access needs to be turned on.")));
    QVERIFY(request.contains(QStringLiteral("Switch on \u201CVerrow\u201D:")));
    QVERIFY(window.view()->screenshot()->showsImage());
    QCOMPARE(window.view()->screenshot()->accessibleName(),
             QStringLiteral("Verrow shown in System Settings Accessibility with its switch turned on"));
    QCOMPARE(window.view()->openSettingsButton()->text(), QStringLiteral("Open System Settings"));
    QCOMPARE(window.view()->quitButton()->text(), QStringLiteral("Quit"));

    // After granting, only the two granted-page labels stay visible, in this order; the request
    // labels are hidden, not merely covered.
    state.setGranted(true);
    QCOMPARE(labelTexts(window.view()),
             (QStringList{QStringLiteral("Access enabled"),
                          QStringLiteral("You're all set \u2014 open Mission Control and rename your desktops.")}));
}

void tst_AccessibilityPermissionGateView::windowIsAsHighAsThePageItShows()
{
    AccessibilityGateViewState state;
    AccessibilityPermissionGateWindow window(
        state, [] {}, [] {});
    window.show();
    // A wrapped label is cut off when its height is below what heightForWidth needs at its current
    // width. The offending label is logged to make a failure easy to trace.
    const auto nothingIsCutOff = [&window] {
        for (const QLabel *label : window.findChildren<QLabel *>()) {
            if (label->isVisible() && label->height() < label->heightForWidth(label->width())) {
                qWarning() << "cut off:" << label->text() << label->size();
                return false;
            }
        }
        return true;
    };

    const int requestHeight = window.height();
    // The width stays fixed at 440, while the height follows the content of the page shown.
    QCOMPARE(window.width(), 440);
    QCOMPARE(requestHeight, window.view()->contentHeight());
    QVERIFY(nothingIsCutOff());
    const AccessibilityPermissionScreenshot *screenshot = window.view()->screenshot();
    QVERIFY(screenshot->showsImage());
    QCOMPARE(screenshot->width(), 340);
    // The screenshot gets exactly its minimum height, with no extra stretch from the layout, and
    // lies wholly inside the window.
    QCOMPARE(screenshot->height(), screenshot->minimumHeight());
    QVERIFY(window.rect().contains(QRect(screenshot->mapTo(&window, QPoint(0, 0)), screenshot->size())));

    state.setGranted(true);
    QCOMPARE(window.width(), 440);
    QCOMPARE(window.height(), window.view()->contentHeight());
    // The granted page is shorter, so the window shrinks instead of keeping the request height.
    QVERIFY(window.height() < requestHeight);
    QVERIFY(nothingIsCutOff());
}

QTEST_MAIN(tst_AccessibilityPermissionGateView)
#include "tst_AccessibilityPermissionGateView.moc"
