/*
 * Builds an AboutInspectorView from a fixed product record and checks its layout, its texts and
 * where its links go. Labels are found by their exact text and dividers by counting
 * horizontal-line frames. Each view takes the product, an optional update controller, a
 * presentation (embedded or tray drill-in), a browser launcher and a link opener. The tests expect
 * a header and divider only in the drill-in form and an updates section only when a controller is
 * passed. Both visible links must go to the link opener, never to the browser.
 */
#include "Corvane/AboutInspectorView.h"
#include "Corvane/AppUpdateController.h"
#include "Corvane/BrowserLaunching.h"
#include "Corvane/ElidedLabel.h"
#include "Corvane/InspectorHeader.h"
#include "Corvane/LinkOpening.h"
#include "Corvane/UpdaterSettings.h"
#include "Corvane/UpdatesSection.h"

#include <QAbstractButton>
#include <QFrame>
#include <QLabel>
#include <QtTest>

using namespace Corvane;

namespace {

// The two addresses are the designer's page and then the product page, as the link test shows by
// which button opens which.
InspectorProduct product(std::optional<QImage> icon = std::nullopt)
{
    // A designer name that looks like markup, and a version that looks like a placeholder, show as written.
    return InspectorProduct{QStringLiteral("Mapper"),
                            QStringLiteral("2.0.1 %1"),
                            QStringLiteral("<b>Studio</b>"),
                            QUrl(QStringLiteral("https://studio.example/")),
                            QUrl(QStringLiteral("https://studio.example/mapper/")),
                            icon};
}

// Returns the first child label whose whole text matches exactly, or nullptr when none does.
QLabel *labelWithText(const QWidget &page, const QString &text)
{
    for (QLabel *label : page.findChildren<QLabel *>()) {
        if (label->text() == text) {
            return label;
        }
    }
    return nullptr;
}

class RecordingLinks final : public LinkOpening
{
public:
    // Records every address and reports success, so the view never sees a failed open.
    bool openLink(const QUrl &url) override
    {
        opened.append(url);
        return true;
    }

    QList<QUrl> opened;
};

// Only a QFrame shaped as HLine counts as a divider; frames of any other shape are ignored.
int dividerCount(const QWidget &page)
{
    int count = 0;
    for (const QFrame *frame : page.findChildren<QFrame *>()) {
        count += frame->frameShape() == QFrame::HLine ? 1 : 0;
    }
    return count;
}

} // namespace

// The kit's about page: its header by presentation, its facts and where its links go.
class tst_AboutInspectorView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void headerOnlyAsADrillInPage();
    void iconTakesItsFrameOnlyWhenGiven_data();
    void iconTakesItsFrameOnlyWhenGiven();
    void showsTheFactsAsWrittenAndOpensPlainLinks();
    void theVersionLineIsWholeOrCutWithASign_data();
    void theVersionLineIsWholeOrCutWithASign();
    void updatesFollowTheFactsOnlyWithAController();
};

void tst_AboutInspectorView::headerOnlyAsADrillInPage()
{
    NoOpBrowserLauncher browser;
    RecordingLinks links;
    AboutInspectorView embedded(product(), nullptr, InspectorPresentation::embedded(), &browser, links);
    // The embedded form has no header object at all, and no divider under one.
    QVERIFY(!embedded.header());
    QCOMPARE(dividerCount(embedded), 0);

    int backs = 0;
    AboutInspectorView drillIn(product(), nullptr, InspectorPresentation::trayDrillIn([&backs] { ++backs; }), &browser,
                               links);
    drillIn.show();
    QCOMPARE(drillIn.header()->title(), QStringLiteral("About"));
    QCOMPARE(dividerCount(drillIn), 1);

    // Each click on the back button calls the closure given to trayDrillIn once.
    QTest::mouseClick(drillIn.header()->backButton(), Qt::LeftButton);
    QCOMPARE(backs, 1);
}

void tst_AboutInspectorView::iconTakesItsFrameOnlyWhenGiven_data()
{
    QTest::addColumn<std::optional<QImage>>("icon");
    QTest::addColumn<int>("nameX");

    // A 100x50 image scaled into the 40x40 frame keeps its 2:1 ratio, which gives 40x20.
    QImage wide(100, 50, QImage::Format_ARGB32);
    wide.fill(Qt::red);
    // With no icon the name sits at the 14px margin. With an icon, 14 for the margin, 40 for the
    // icon frame and 10 for spacing give 64.
    QTest::newRow("no icon: the name at the margin") << std::optional<QImage>() << 14;
    QTest::newRow("icon: 40 wide, then 10") << std::optional<QImage>(wide) << 64;
}

void tst_AboutInspectorView::iconTakesItsFrameOnlyWhenGiven()
{
    QFETCH(std::optional<QImage>, icon);
    QFETCH(int, nameX);

    NoOpBrowserLauncher browser;
    RecordingLinks links;
    AboutInspectorView page(product(icon), nullptr, InspectorPresentation::embedded(), &browser, links);
    page.show();

    const QLabel *name = labelWithText(page, QStringLiteral("Mapper"));
    QCOMPARE(name->x(), nameX);
    QCOMPARE(name->y(), 14);
    if (icon) {
        // Taking first() relies on the icon label being the first QLabel child that findChildren
        // returns.
        const QLabel *iconLabel = page.findChildren<QLabel *>().first();
        QCOMPARE(iconLabel->size(), QSize(40, 40));
        // Scaled to fit, its proportions kept.
        QCOMPARE(iconLabel->pixmap().size(), QSize(40, 20));
    }
}

void tst_AboutInspectorView::showsTheFactsAsWrittenAndOpensPlainLinks()
{
    // A browser that only counts its opens, to show that the view's links never reach it.
    class CountingBrowser final : public BrowserLaunching
    {
    public:
        void open(const QUrl &) override { ++opens; }
        int opens = 0;
    } browser;
    RecordingLinks opener;
    AboutInspectorView page(product(), nullptr, InspectorPresentation::embedded(), &browser, opener);
    page.show();

    // Version and designer share one line joined by a middle dot. The line is plain text, so %1
    // stays literal and <b> is not rendered as bold.
    QVERIFY(labelWithText(page, u"Version 2.0.1 %1 \u00B7 Designed by <b>Studio</b>"_qs));
    QCOMPARE(labelWithText(page, u"Version 2.0.1 %1 \u00B7 Designed by <b>Studio</b>"_qs)->textFormat(), Qt::PlainText);
    // There are exactly two buttons: the designer link first, then Product Page.
    const QList<QAbstractButton *> links = page.findChildren<QAbstractButton *>();
    QCOMPARE(links.size(), 2);
    QCOMPARE(links.at(0)->text(), QStringLiteral("<b>Studio</b>"));
    QCOMPARE(links.at(1)->text(), QStringLiteral("Product Page"));

    // The product link is clicked before the designer link, so the recorded order shows that each
    // button opens its own address.
    QTest::mouseClick(links.at(1), Qt::LeftButton);
    QTest::mouseClick(links.at(0), Qt::LeftButton);

    QCOMPARE(opener.opened, (QList<QUrl>{QUrl(QStringLiteral("https://studio.example/mapper/")),
                                         QUrl(QStringLiteral("https://studio.example/"))}));
    QCOMPARE(browser.opens, 0);
    // The view still keeps the browser it was given, even though these links did not use it.
    QCOMPARE(page.browser(), &browser);
}

void tst_AboutInspectorView::theVersionLineIsWholeOrCutWithASign_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("designer");
    QTest::addColumn<bool>("fits");

    // Whether the line fits is judged at the fixed 340px width set below.
    QTest::newRow("short: whole") << "2" << "Studio" << true;
    QTest::newRow("a long name: cut with an ellipsis") << "2.0.1" << "Harbrook Studio for Very Long Names" << false;
}

void tst_AboutInspectorView::theVersionLineIsWholeOrCutWithASign()
{
    QFETCH(QString, version);
    QFETCH(QString, designer);
    QFETCH(bool, fits);

    InspectorProduct facts = product(QImage(40, 40, QImage::Format_ARGB32));
    facts.version = version;
    facts.designer = designer;
    NoOpBrowserLauncher browser;
    RecordingLinks links;
    // As wide as the menu bar's popover.
    AboutInspectorView page(facts, nullptr, InspectorPresentation::trayDrillIn([] {}), &browser, links);
    page.setFixedWidth(340);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));

    const QString whole = AboutInspectorView::versionLine(facts);
    // The label is found by its object name, since its text may be cut.
    auto *line = page.findChild<ElidedLabel *>(QStringLiteral("aboutVersionLine"));
    QVERIFY(line);
    // The tooltip always carries the whole line, whether or not the text is cut.
    QCOMPARE(line->toolTip(), whole);
    // The label must end inside the 14px right margin.
    QVERIFY(line->geometry().right() < page.width() - 14);
    // Whatever text is shown fits within the label's content width.
    QVERIFY(line->fontMetrics().horizontalAdvance(line->text()) <= line->contentsRect().width());
    if (fits) {
        QCOMPARE(line->text(), whole);
    } else {
        // A cut line ends in an ellipsis, and what comes before the ellipsis is a prefix of the
        // whole line.
        QVERIFY(line->text().endsWith(QChar(0x2026)));
        QVERIFY(whole.startsWith(line->text().chopped(1)));
    }
}

void tst_AboutInspectorView::updatesFollowTheFactsOnlyWithAController()
{
    NoOpBrowserLauncher browser;
    RecordingLinks links;
    AboutInspectorView without(product(), nullptr, InspectorPresentation::embedded(), &browser, links);
    // Without a controller there is neither an updates section nor its heading.
    QVERIFY(!without.updatesSection());
    QVERIFY(!labelWithText(without, QStringLiteral("UPDATES")));

    InMemoryUpdaterSettings settings;
    // create_null builds a controller over the in-memory settings. Before any check, its status
    // reads Not checked yet.
    const auto updates = AppUpdateController::create_null(settings, {});
    AboutInspectorView with(product(), updates.get(), InspectorPresentation::embedded(), &browser, links);
    with.show();
    const QLabel *heading = labelWithText(with, QStringLiteral("UPDATES"));
    QVERIFY(heading);
    QVERIFY(heading->font().bold());
    QVERIFY(with.updatesSection());
    QVERIFY2(heading->geometry().bottom() < with.updatesSection()->geometry().top(), "the heading comes first");
    QVERIFY(labelWithText(with, QStringLiteral("Not checked yet")));
}

// A full application object is needed because these tests build and show widgets.
QTEST_MAIN(tst_AboutInspectorView)
#include "tst_AboutInspectorView.moc"
