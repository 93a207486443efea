#include "Corvane/BrowserLauncher.h"

#include <QDesktopServices>

namespace Corvane {

// The one thing the launcher needs of the desktop: whether an address was handed to an application.
class WorkspaceOpening
{
public:
    virtual ~WorkspaceOpening() = default;
    virtual bool open(const QUrl &url) = 0;
};

namespace {

class SystemWorkspace final : public WorkspaceOpening
{
public:
    bool open(const QUrl &url) override { return QDesktopServices::openUrl(url); }
};

class StubbedWorkspace final : public WorkspaceOpening
{
public:
    explicit StubbedWorkspace(bool acceptsURLs)
        : m_acceptsURLs(acceptsURLs)
    {}

    bool open(const QUrl &) override { return m_acceptsURLs; }

private:
    bool m_acceptsURLs;
};

} // namespace

BrowserLauncher::BrowserLauncher(QObject *parent)
    : BrowserLauncher(std::make_unique<SystemWorkspace>(), parent)
{}

BrowserLauncher::BrowserLauncher(std::unique_ptr<WorkspaceOpening> workspace, QObject *parent)
    : QObject(parent)
    , m_navigations(std::make_shared<BrowserNavigationHistory>())
    , m_workspace(std::move(workspace))
{}

BrowserLauncher::~BrowserLauncher() = default;

std::unique_ptr<BrowserLauncher> BrowserLauncher::create_null(bool acceptsURLs)
{
    return std::unique_ptr<BrowserLauncher>(
        new BrowserLauncher(std::make_unique<StubbedWorkspace>(acceptsURLs), nullptr));
}

void BrowserLauncher::open(const QUrl &url)
{
    const Outcome outcome = m_workspace->open(url) ? Outcome::opened : Outcome::failed;
    if (m_outcome != outcome) {
        m_outcome = outcome;
        Q_EMIT outcomeChanged();
    }
    m_navigations->m_urls.append(url);
}

} // namespace Corvane
