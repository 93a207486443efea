#include "HostScript.h"

#include "QuilletKit/MenuBar/Inspectors/AboutInspectorView.h"
#include "QuilletKit/Platform/ProductIdentity.h"

#include "QuilletKit/System/SystemWorkspaceAPI.h"

#include "Corvane/BrowserLauncher.h"
#include "Corvane/ElidedLabel.h"
#include "PlatformHost/Scenario.h"

#include <QGuiApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QtTest>

using namespace QuilletKit;

namespace {

class RecordingBrowser final : public Corvane::BrowserLaunching
{
public:
    void open(const QUrl &url) override { opened.append(url); }

    QList<QUrl> opened;
};

} // namespace

// The popover's about page on the desktop: the product's facts, its two links and Back, clicked as a person does.
class tst_PopoverAboutPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void showsTheProductAndOpensItsLinks();
    void theLauncherOpensThroughTheDesktop();
};

void tst_PopoverAboutPage::showsTheProductAndOpensItsLinks()
{
    TestSupport::VirtualScheduler scheduler;
    PlatformHost::SimulatedDesktop desktop(PlatformHost::Scenario::generate(), scheduler);
    HostScript host(desktop, scheduler);
    // What both programs do as they start.
    QGuiApplication::setWindowIcon(ProductIdentity::applicationIcon());
    RecordingBrowser browser;
    SystemWorkspaceAPI workspace(desktop.workspace());
    AboutInspectorView page(&browser, workspace);
    QSignalSpy back(&page, &AboutInspectorView::backRequested);
    HostScript::show(page);

    QCOMPARE(page.width(), 340);
    QVERIFY(host.isListed(QStringLiteral("About"), QStringLiteral("text")));
    QVERIFY(host.isListed(QStringLiteral("Verrow"), QStringLiteral("text")));
    // The version line, whole or cut with "…" where the popover is too narrow for it, shows as it is listed and
    // holds the whole line as its tool tip.
    const auto *version = page.findChild<Corvane::ElidedLabel *>(QStringLiteral("aboutVersionLine"));
    QVERIFY(version);
    QCOMPARE(version->toolTip(), u"Version 1.2.4 \u00B7 Designed by Harbrook"_qs);
    QVERIFY(version->text() == version->toolTip() ||
            (version->text().endsWith(QChar(0x2026)) && version->toolTip().startsWith(version->text().chopped(1))));
    QVERIFY(host.isListed(version->text(), QStringLiteral("text")));
    QCOMPARE(page.page()->browser(), &browser);
    // The product's own icon, 40 by 40, before the name.
    const QList<QLabel *> labels = page.findChildren<QLabel *>();
    const auto icon =
        std::find_if(labels.cbegin(), labels.cend(), [](const QLabel *label) { return !label->pixmap().isNull(); });
    QVERIFY(icon != labels.cend());
    QCOMPARE((*icon)->pixmap().size(), QSize(40, 40));
    QCOMPARE((*icon)->pixmap().toImage().pixelColor(20, 20).alpha(), 255);
    const auto name = std::find_if(labels.cbegin(), labels.cend(),
                                   [](const QLabel *label) { return label->text() == QStringLiteral("Verrow"); });
    QVERIFY(name != labels.cend());
    QVERIFY((*icon)->mapTo(&page, QPoint((*icon)->width(), 0)).x() <= (*name)->mapTo(&page, QPoint()).x());

    QVERIFY(host.click(QStringLiteral("Product Page"), QStringLiteral("text")));
    QVERIFY(host.click(QStringLiteral("Harbrook"), QStringLiteral("text")));

    // Plain links: the desktop's workspace opens them; the launcher is kept but never asked.
    QCOMPARE(desktop.openedUrls(),
             (QList<QUrl>{ProductIdentity::productWebsite(), ProductIdentity::designerWebsite()}));
    QVERIFY(browser.opened.isEmpty());
    QCOMPARE(back.size(), 0);

    QVERIFY(host.click(QStringLiteral("Back"), QStringLiteral("text")));

    QCOMPARE(back.size(), 1);
    QCOMPARE(desktop.openedUrls().size(), 2);
}

void tst_PopoverAboutPage::theLauncherOpensThroughTheDesktop()
{
    TestSupport::VirtualScheduler scheduler;
    PlatformHost::SimulatedDesktop desktop(PlatformHost::Scenario::generate(), scheduler);
    SystemWorkspaceAPI workspace(desktop.workspace());
    Corvane::BrowserLauncher launcher(workspace);
    const QUrl page(QStringLiteral("https://harbrook.example/verrow/help"));

    launcher.open(page);

    QCOMPARE(launcher.outcome(), Corvane::BrowserLauncher::Outcome::opened);
    QCOMPARE(desktop.openedUrls(), QList<QUrl>{page});

    // A browser the desktop cannot start: the launcher says it failed, and still remembers the page.
    QTemporaryDir folder;
    desktop.workspace().setBrowserProgram(folder.filePath(QStringLiteral("no-browser")));
    launcher.open(page);
    QCOMPARE(launcher.outcome(), Corvane::BrowserLauncher::Outcome::failed);
    QCOMPARE(launcher.track_navigations()->urls(), (QList<QUrl>{page, page}));
    QCOMPARE(desktop.openedUrls().size(), 2);
}

QTEST_MAIN(tst_PopoverAboutPage)
#include "tst_PopoverAboutPage.moc"
