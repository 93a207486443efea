#pragma once

#include "Corvane/BrowserLaunching.h"
#include "Corvane/LinkOpening.h"

#include <QList>
#include <QObject>
#include <QUrl>

#include <memory>

namespace Corvane {

// Every address a launcher was asked to open, in call order. Shared: whoever holds it sees every later open.
class BrowserNavigationHistory
{
public:
    const QList<QUrl> &urls() const { return m_urls; }

private:
    friend class BrowserLauncher;

    QList<QUrl> m_urls;
};

// Opens web addresses in the user's default browser through the desktop's link handling and remembers how the last
// attempt went. It never retries, falls back or tells the user: a page that cares shows `outcome`. Main thread.
class BrowserLauncher final
    : public QObject
    , public BrowserLaunching
{
    Q_OBJECT
    Q_PROPERTY(Corvane::BrowserLauncher::Outcome outcome READ outcome NOTIFY outcomeChanged)

public:
    enum class Outcome { notAttempted, opened, failed };
    Q_ENUM(Outcome)

    // Over the desktop's link handling, which must outlive the launcher.
    explicit BrowserLauncher(LinkOpening &links, QObject *parent = nullptr);
    ~BrowserLauncher() override;

    // Over an in-memory workspace that answers `acceptsURLs` and opens nothing.
    static std::unique_ptr<BrowserLauncher> create_null(bool acceptsURLs);

    // What the launcher opens through; pages whose plain links bypass the launcher open them here too.
    LinkOpening &links() const { return m_links; }

    void open(const QUrl &url) override;
    Outcome outcome() const { return m_outcome; }
    // The same history on every call.
    std::shared_ptr<const BrowserNavigationHistory> track_navigations() const { return m_navigations; }

Q_SIGNALS:
    void outcomeChanged();

private:
    BrowserLauncher(std::unique_ptr<LinkOpening> ownedLinks, QObject *parent);

    Outcome m_outcome = Outcome::notAttempted;
    const std::shared_ptr<BrowserNavigationHistory> m_navigations;
    const std::unique_ptr<LinkOpening> m_ownedLinks;
    LinkOpening &m_links;
};

} // namespace Corvane
