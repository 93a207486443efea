#pragma once

#include "Corvane/AboutInspectorView.h"

#include <QWidget>

namespace Corvane {
class BrowserLaunching;
class LinkOpening;
} // namespace Corvane

namespace QuilletKit {

// The popover's about page: the inspector kit's about page filled with this product's facts, as a drill-in page
// 340 wide whose Back asks to return to the main page. It shows no updates section.
class AboutInspectorView : public QWidget
{
    Q_OBJECT

public:
    // `browser` is the application's one launcher, kept by the page; its links open through `links`, which must
    // outlive the page.
    AboutInspectorView(Corvane::BrowserLaunching *browser, Corvane::LinkOpening &links, QWidget *parent = nullptr);
    ~AboutInspectorView() override;

    // The product's name, version, designer, web pages and the running application's icon.
    static Corvane::InspectorProduct productFacts();

    Corvane::AboutInspectorView *page() const { return m_page; }

Q_SIGNALS:
    void backRequested();

private:
    Corvane::AboutInspectorView *m_page = nullptr;
};

} // namespace QuilletKit
