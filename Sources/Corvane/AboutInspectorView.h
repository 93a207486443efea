#pragma once

#include "Corvane/InspectorProduct.h"

#include <QWidget>

namespace Corvane {

class AppUpdateController;
class BrowserLaunching;
class InspectorHeader;
class LinkOpening;
class UpdatesSection;

// The about page: the application's icon, name, version and maker, and links to the maker's site and the
// product's page. The links are plain links: a click hands the address to the desktop's link handling (the
// user's browser), not to the browser launcher, which the page only keeps for as long as it lives. As a drill-in
// page it has a header whose Back button calls the presentation's action; embedded, it has none. Given an update
// controller, an "Updates" section follows the facts; without one there is none.
class AboutInspectorView : public QWidget
{
    Q_OBJECT

public:
    // `updates` may be null; when given it must outlive the page, as `links` must.
    AboutInspectorView(InspectorProduct product, AppUpdateController *updates, InspectorPresentation presentation,
                       BrowserLaunching *browser, LinkOpening &links, QWidget *parent = nullptr);
    ~AboutInspectorView() override;

    const InspectorProduct &product() const { return m_product; }
    BrowserLaunching *browser() const { return m_browser; }
    // None when embedded.
    InspectorHeader *header() const { return m_header; }
    // None without an update controller.
    UpdatesSection *updatesSection() const { return m_updatesSection; }

    // "Version <version> · Designed by <designer>".
    static QString versionLine(const InspectorProduct &product);

private:
    InspectorProduct m_product;
    BrowserLaunching *m_browser = nullptr;
    InspectorHeader *m_header = nullptr;
    UpdatesSection *m_updatesSection = nullptr;
};

} // namespace Corvane
