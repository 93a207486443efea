#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace QuilletKit {

class MailSharingService;

// What a mail draft carries besides its address and subject.
struct MailSharingItems
{
    QString body;
    QString attachmentPath;

    bool operator==(const MailSharingItems &) const = default;
};

// Told once how a performed draft ended: with the mail program, or not.
class MailSharingDelegate
{
public:
    virtual ~MailSharingDelegate() = default;

    virtual void sharingServiceDidShareItems(MailSharingService &service) = 0;
    virtual void sharingServiceDidFailToShareItems(MailSharingService &service) = 0;
};

// The operating system's way of handing a mail draft with an attachment to the user's mail program. The delegate
// is not owned; whoever sets it clears it before it goes away.
class MailSharingService
{
public:
    virtual ~MailSharingService() = default;

    MailSharingDelegate *delegate() const { return m_delegate; }
    void setDelegate(MailSharingDelegate *delegate) { m_delegate = delegate; }
    const std::optional<QStringList> &recipients() const { return m_recipients; }
    void setRecipients(std::optional<QStringList> recipients) { m_recipients = std::move(recipients); }
    const std::optional<QString> &subject() const { return m_subject; }
    void setSubject(std::optional<QString> subject) { m_subject = std::move(subject); }

    virtual bool canPerform(const MailSharingItems &items) const = 0;
    // Hands the draft over; the delegate hears later, on the main thread, how it went.
    virtual void perform(const MailSharingItems &items) = 0;
    // A service for the next incident; nothing when none can be made.
    virtual std::shared_ptr<MailSharingService> makeSessionService() = 0;

private:
    MailSharingDelegate *m_delegate = nullptr;
    std::optional<QStringList> m_recipients;
    std::optional<QString> m_subject;
};

} // namespace QuilletKit
