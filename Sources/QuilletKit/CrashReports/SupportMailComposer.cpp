/*
 * Wraps one mail sharing service so that at most one support draft is pending at a time. compose()
 * checks the service, stores the completion, makes itself the service's delegate, sets recipients
 * and subject, copies the draft into every tracker and then calls perform(). The service's
 * callbacks and simulate_completion() all lead to finish(), which clears the pending state before
 * running the completion. nextSession() passes the trackers and a session of the same service on
 * to a fresh composer.
 */
#include "QuilletKit/CrashReports/SupportMailComposer.h"

#include "QuilletKit/CrashReports/StubbedMailSharingService.h"
#include "QuilletKit/CrashReports/SystemMailSharingService.h"
#include "QuilletKit/Platform/ProductIdentity.h"

namespace QuilletKit {

SupportMailComposer::SupportMailComposer(std::shared_ptr<MailSharingService> service)
    : m_service(std::move(service))
{}

// Only a delegate that still points here is cleared, so a later composer that took over a shared
// session service keeps its own.
SupportMailComposer::~SupportMailComposer()
{
    // The service may outlive this composer (a session service shared with the next one).
    if (m_service && m_service->delegate() == this) {
        m_service->setDelegate(nullptr);
    }
}

std::unique_ptr<SupportMailComposer> SupportMailComposer::create(Concurrency::Scheduler &scheduler)
{
    return std::make_unique<SupportMailComposer>(std::make_shared<SystemMailSharingService>(scheduler));
}

std::unique_ptr<SupportMailComposer> SupportMailComposer::create_null(bool available)
{
    return std::make_unique<SupportMailComposer>(std::make_shared<StubbedMailSharingService>(available));
}

std::unique_ptr<SupportMailComposer> SupportMailComposer::nextSession() const
{
    // With no service the next composer has none either and refuses every draft. The trackers are
    // shared pointers, so drafts from both composers land in the same lists.
    auto next = std::make_unique<SupportMailComposer>(m_service ? m_service->makeSessionService() : nullptr);
    next->m_trackers = m_trackers;
    return next;
}

bool SupportMailComposer::compose(const QString &attachment, Completion completion)
{
    const MailSharingItems items{body, attachment};
    // A stored completion means a draft is in flight, and refusing here keeps it from being
    // overwritten. The refused completion still runs, synchronously, with failed.
    if (m_completion || !m_service || !m_service->canPerform(items)) {
        completion(SupportMailResult::failed);
        return false;
    }
    // The completion and the delegate are set before perform(), so a report the service makes at
    // any later point finds both in place.
    m_completion = std::move(completion);
    m_service->setDelegate(this);
    m_service->setRecipients(QStringList{ProductIdentity::supportEmailAddress});
    m_service->setSubject(subject);
    // The draft takes recipients and subject back from the service rather than from the constants,
    // so trackers see them as the service holds them.
    const SupportMailDraft draft{m_service->recipients(), m_service->subject(), body, attachment};
    for (const std::shared_ptr<SupportMailDraftTracker> &tracker : m_trackers) {
        tracker->drafts.append(draft);
    }
    m_service->perform(items);
    return true;
}

std::shared_ptr<const SupportMailDraftTracker> SupportMailComposer::track_drafts()
{
    m_trackers.push_back(std::make_shared<SupportMailDraftTracker>());
    return m_trackers.back();
}

void SupportMailComposer::simulate_completion(SupportMailResult result)
{
    finish(result);
}

void SupportMailComposer::sharingServiceDidShareItems(MailSharingService &)
{
    finish(SupportMailResult::handedOff);
}

void SupportMailComposer::sharingServiceDidFailToShareItems(MailSharingService &)
{
    finish(SupportMailResult::failed);
}

void SupportMailComposer::finish(SupportMailResult result)
{
    // Taking the completion by exchange makes a second report, or a simulate_completion() with
    // nothing pending, a no-op. It also frees isBusy() before the completion runs, so the
    // completion may compose again.
    Completion completion = std::exchange(m_completion, nullptr);
    if (m_service) {
        m_service->setDelegate(nullptr);
    }
    // Last: the completion may drop this composer.
    if (completion) {
        completion(result);
    }
}

} // namespace QuilletKit
