#pragma once

#include "QuilletKit/CrashReports/MailSharingService.h"

namespace QuilletKit {

// The in-memory mail service: it can perform or not, as it was made, and never reports back by itself.
class StubbedMailSharingService final
    : public MailSharingService
    , public std::enable_shared_from_this<StubbedMailSharingService>
{
public:
    explicit StubbedMailSharingService(bool available)
        : m_available(available)
    {}

    bool canPerform(const MailSharingItems &) const override { return m_available; }
    void perform(const MailSharingItems &) override {}
    // The same stub serves every later incident.
    std::shared_ptr<MailSharingService> makeSessionService() override { return shared_from_this(); }

private:
    const bool m_available;
};

} // namespace QuilletKit
