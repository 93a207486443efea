#include "HostScript.h"

#include "QuilletKit/MenuBar/Inspectors/AboutInspectorView.h"
#include "QuilletKit/Platform/ProductIdentity.h"

#include "Corvane/BrowserLaunching.h"
#include "PlatformHost/Scenario.h"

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
};

void tst_PopoverAboutPage::showsTheProductAndOpensItsLinks()
{
    TestSupport::VirtualScheduler scheduler;
    PlatformHost::SimulatedDesktop desktop(PlatformHost::Scenario::generate(), scheduler);
    HostScript host(desktop, scheduler);
    RecordingBrowser browser;
    QList<QUrl> handedToThePlatform;
    AboutInspectorView page(&browser, [&handedToThePlatform](const QUrl &url) {
        handedToThePlatform.append(url);
        return true;
    });
    QSignalSpy back(&page, &AboutInspectorView::backRequested);
    HostScript::show(page);

    QCOMPARE(page.width(), 340);
    QVERIFY(host.isListed(QStringLiteral("About"), QStringLiteral("text")));
    QVERIFY(host.isListed(QStringLiteral("Verrow"), QStringLiteral("text")));
    QVERIFY(host.isListed(u"Version 1.2.4 \u00B7 Designed by Harbrook"_qs, QStringLiteral("text")));
    QCOMPARE(page.page()->browser(), &browser);

    QVERIFY(host.click(QStringLiteral("Product Page"), QStringLiteral("text")));
    QVERIFY(host.click(QStringLiteral("Harbrook"), QStringLiteral("text")));

    // Plain links: the platform opens them; the launcher is kept but never asked.
    QCOMPARE(handedToThePlatform, (QList<QUrl>{ProductIdentity::productWebsite(), ProductIdentity::designerWebsite()}));
    QVERIFY(browser.opened.isEmpty());
    QCOMPARE(back.size(), 0);

    QVERIFY(host.click(QStringLiteral("Back"), QStringLiteral("text")));

    QCOMPARE(back.size(), 1);
    QCOMPARE(handedToThePlatform.size(), 2);
}

QTEST_MAIN(tst_PopoverAboutPage)
#include "tst_PopoverAboutPage.moc"
