/*
 * Opens addresses through a LinkOpening, which is either one the caller keeps alive or an owned
 * in-memory stub. It records every address in a shared history and reports how the last attempt
 * went as an outcome that signals only when it changes.
 */
#include "Corvane/BrowserLauncher.h"

namespace Corvane {

namespace {

class StubbedWorkspace final : public LinkOpening
{
public:
    explicit StubbedWorkspace(bool acceptsURLs)
        : m_acceptsURLs(acceptsURLs)
    {}

    bool openLink(const QUrl &) override { return m_acceptsURLs; }

private:
    bool m_acceptsURLs;
};

} // namespace

BrowserLauncher::BrowserLauncher(LinkOpening &links, QObject *parent)
    : QObject(parent)
    , m_navigations(std::make_shared<BrowserNavigationHistory>())
    , m_links(links)
{}

// m_ownedLinks is declared before m_links, so it already holds the stub when m_links binds to it.
BrowserLauncher::BrowserLauncher(std::unique_ptr<LinkOpening> ownedLinks, QObject *parent)
    : QObject(parent)
    , m_navigations(std::make_shared<BrowserNavigationHistory>())
    , m_ownedLinks(std::move(ownedLinks))
    , m_links(*m_ownedLinks)
{}

BrowserLauncher::~BrowserLauncher() = default;

std::unique_ptr<BrowserLauncher> BrowserLauncher::create_null(bool acceptsURLs)
{
    return std::unique_ptr<BrowserLauncher>(
        new BrowserLauncher(std::make_unique<StubbedWorkspace>(acceptsURLs), nullptr));
}

void BrowserLauncher::open(const QUrl &url)
{
    const Outcome outcome = m_links.openLink(url) ? Outcome::opened : Outcome::failed;
    // Two failures in a row emit only once. The address is recorded after any signal, whatever the
    // outcome.
    if (m_outcome != outcome) {
        m_outcome = outcome;
        Q_EMIT outcomeChanged();
    }
    m_navigations->m_urls.append(url);
}

} // namespace Corvane
