#pragma once

#include <QUrl>

namespace Corvane {

// Opens web pages for the popover's pages (the product's site, the designer's page) in the user's browser.
class BrowserLaunching
{
public:
    virtual ~BrowserLaunching() = default;

    virtual void open(const QUrl &url) = 0;
};

// Opens nothing: what the popover holds until it has pages that link out.
class NoOpBrowserLauncher final : public BrowserLaunching
{
public:
    void open(const QUrl &) override {}
};

} // namespace Corvane
