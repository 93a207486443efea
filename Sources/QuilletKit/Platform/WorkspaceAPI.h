#pragma once

#include <QUrl>

namespace QuilletKit {

// The workspace's link opening: the platform's own links (its settings pages) open through it. Main thread.
class WorkspaceAPI
{
public:
    virtual ~WorkspaceAPI() = default;

    // Whether the workspace took the link.
    virtual bool openURL(const QUrl &url) = 0;
};

} // namespace QuilletKit
