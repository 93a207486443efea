#pragma once

#include "QuilletKit/CrashReports/MailSharingService.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace Concurrency {
class Scheduler;
}

namespace QuilletKit {

enum class SupportMailResult {
    // The draft is with the mail program.
    handedOff,
    failed,
};

// One draft as it was handed to the mail service.
struct SupportMailDraft
{
    std::optional<QStringList> recipients;
    std::optional<QString> subject;
    QString body;
    QString attachment;

    bool operator==(const SupportMailDraft &) const = default;
};

// Records every draft handed over by the composer that made it, and by every composer made from that one later.
class SupportMailDraftTracker
{
public:
    QList<SupportMailDraft> drafts;
};

// Prepares the support mail for a crash report: a draft to the maker's support address with the report attached
// and room for the user's own words. It sends nothing; the user decides in the mail program. One draft at a time:
// while one is pending every further draft is refused. A draft stays pending until the service tells how it went,
// however long that takes. Main thread only.
class SupportMailComposer final : public MailSharingDelegate
{
public:
    using Completion = std::function<void(SupportMailResult)>;

    inline static const QString subject = QStringLiteral("Verrow crash report");
    inline static const QString body = QStringLiteral("You can add any details here:\n\n\n\n");

    // `service` may be empty: nothing can be composed then.
    explicit SupportMailComposer(std::shared_ptr<MailSharingService> service);
    ~SupportMailComposer() override;
    SupportMailComposer(const SupportMailComposer &) = delete;
    SupportMailComposer &operator=(const SupportMailComposer &) = delete;

    // Over the desktop's mail program (`xdg-email`). `scheduler`, which watches for its end where the kernel cannot,
    // must outlive the composer and every later session.
    static std::unique_ptr<SupportMailComposer> create(Concurrency::Scheduler &scheduler);
    // Over an in-memory service that can or cannot take a draft; drafts finish only through
    // simulate_completion().
    static std::unique_ptr<SupportMailComposer> create_null(bool available);

    // A composer for the next incident: a new session of this one's service, the same trackers, nothing pending.
    std::unique_ptr<SupportMailComposer> nextSession() const;

    // Hands one draft with `attachment` to the service and answers true; `completion` runs once, later, with how
    // it ended. When the draft cannot be handed over (one is pending, no service, the service cannot take it),
    // `completion` gets `failed` before this returns false.
    bool compose(const QString &attachment, Completion completion);
    bool isBusy() const { return bool(m_completion); }
    const MailSharingService *service() const { return m_service.get(); }

    std::shared_ptr<const SupportMailDraftTracker> track_drafts();
    // Ends the pending draft exactly as the service's report would.
    void simulate_completion(SupportMailResult result);

    void sharingServiceDidShareItems(MailSharingService &service) override;
    void sharingServiceDidFailToShareItems(MailSharingService &service) override;

private:
    void finish(SupportMailResult result);

    std::shared_ptr<MailSharingService> m_service;
    Completion m_completion;
    std::vector<std::shared_ptr<SupportMailDraftTracker>> m_trackers;
};

} // namespace QuilletKit
