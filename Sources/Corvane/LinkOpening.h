#pragma once

#include <QUrl>

namespace Corvane {

// The desktop's link handling, the one way the inspector pages reach a browser: whoever composes the application
// decides what stands behind it. Main thread.
class LinkOpening
{
public:
    virtual ~LinkOpening() = default;

    // Whether the address was handed to an application.
    virtual bool openLink(const QUrl &url) = 0;
};

} // namespace Corvane
