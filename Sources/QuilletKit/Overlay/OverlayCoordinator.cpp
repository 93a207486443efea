/*
 * Holds what the Mission Control overlay shows and the one rename edit that may be active. show,
 * showUnavailable and handleMissionControlClosed move the overlay between three states: desktop
 * labels, the unavailable message with its settings link, and hidden. beginEditing starts an edit
 * or refocuses it. Each edit gets a fresh activation token, and the identity, source, token and
 * draft are set and cleared together. Committing ends the edit first and then hands the draft to
 * the commit handler. Colour choices go through that same handler, and the shown desktop list is
 * patched afterwards. Every state change goes through assign with its matching change signal.
 */
#include "QuilletKit/Overlay/OverlayCoordinator.h"

#include "QuilletKit/DesktopIdentity/DesktopName.h"
#include "QuilletKit/DesktopIdentity/UserPerceivedText.h"
#include "QuilletKit/Platform/SystemSettingsOpening.h"

namespace QuilletKit {

namespace {

// Runs the completion only if one was given, so callers may pass an empty one.
void finish(const OverlayCoordinator::Completion &done)
{
    if (done) {
        done();
    }
}

// A token as trace lines print it: decimal, or "nil" outside an edit.
QString tokenText(const std::optional<qint64> &token)
{
    return token ? QString::number(*token) : QStringLiteral("nil");
}

} // namespace

// Without debug-overlay support, so the debug overlay flag can never turn on.
OverlayCoordinator::OverlayCoordinator(SystemSettingsOpening &settingsOpener, DebugLogger debugLogger, QObject *parent)
    : OverlayCoordinator(settingsOpener, std::move(debugLogger), DebugOverlaySupport::absent, parent)
{}

// The palette starts as the default one and is only replaced by show.
OverlayCoordinator::OverlayCoordinator(SystemSettingsOpening &settingsOpener, DebugLogger debugLogger,
                                       DebugOverlaySupport debugOverlaySupport, QObject *parent)
    : QObject(parent)
    , m_palette(DesktopPalette::defaultPalette())
    , m_settingsOpener(settingsOpener)
    , m_debugLogger(std::move(debugLogger))
    , m_debugOverlaySupport(debugOverlaySupport)
{}

OverlayCoordinator::~OverlayCoordinator() = default;

void OverlayCoordinator::show(const QList<OverlayDesktop> &desktops, const DesktopPalette &palette)
{
    // The unavailable message and settings link are cleared so the labels replace any earlier
    // unavailable state.
    assign(m_unavailableMessage, std::optional<QString>(), &OverlayCoordinator::unavailableMessageChanged);
    assign(m_settingsUrl, std::optional<QUrl>(), &OverlayCoordinator::settingsUrlChanged);
    assign(m_desktops, desktops, &OverlayCoordinator::desktopsChanged);
    assign(m_palette, palette, &OverlayCoordinator::paletteChanged);
    assign(m_isVisible, true, &OverlayCoordinator::visibleChanged);
}

void OverlayCoordinator::showUnavailable(const QString &message, const std::optional<QUrl> &settingsUrl)
{
    assign(m_unavailableMessage, std::optional<QString>(message), &OverlayCoordinator::unavailableMessageChanged);
    assign(m_settingsUrl, settingsUrl, &OverlayCoordinator::settingsUrlChanged);
    // The desktops are emptied so no labels appear beside the message. The palette is kept as it
    // was.
    assign(m_desktops, QList<OverlayDesktop>(), &OverlayCoordinator::desktopsChanged);
    assign(m_isVisible, true, &OverlayCoordinator::visibleChanged);
}

// The debug snapshot is dropped as well. An active edit is left as it is, so its state must be
// ended by a commit.
void OverlayCoordinator::handleMissionControlClosed()
{
    assign(m_unavailableMessage, std::optional<QString>(), &OverlayCoordinator::unavailableMessageChanged);
    assign(m_settingsUrl, std::optional<QUrl>(), &OverlayCoordinator::settingsUrlChanged);
    assign(m_desktops, QList<OverlayDesktop>(), &OverlayCoordinator::desktopsChanged);
    assign(m_isVisible, false, &OverlayCoordinator::visibleChanged);
    assign(m_missionControlDebugSnapshot, std::optional<MissionControlDebugOverlaySnapshot>(),
           &OverlayCoordinator::missionControlDebugSnapshotChanged);
}

void OverlayCoordinator::beginEditing(const DesktopIdentity &identity, const QString &existingName,
                                      OverlayEditingActivationSource activationSource)
{
    // The same desktop again: only the activation source changes. The token and draft stay, so the
    // typing goes on uninterrupted.
    if (m_activeEditIdentity == identity) {
        assign(m_activeEditActivationSource, std::optional(activationSource),
               &OverlayCoordinator::activeEditActivationSourceChanged);
        trace(QStringLiteral("[edit] refocus id=") + identity.rawValue() + QStringLiteral(" token=") +
              tokenText(m_activeEditActivationToken) + QStringLiteral(" source=") + traceName(activationSource) +
              QStringLiteral(" draft='") + m_draftName + QStringLiteral("'"));
        return;
    }

    // Moving on to another desktop takes the keyboard away from the first one's field, so its draft is kept
    // as a focus loss would keep it rather than thrown away. The commit ends that edit before it returns.
    if (m_activeEditIdentity) {
        commitActiveEdit(OverlayEditCommitReason::focusLoss);
    }

    // Worked example: if the counter holds 5, this edit gets token 5 and the counter moves to 6.
    // Refocusing this desktop keeps 5, and the next desktop edited gets 6.
    const qint64 token = m_nextEditActivationToken;
    trace(QStringLiteral("[edit] begin id=") + identity.rawValue() + QStringLiteral(" token=") +
          QString::number(token) + QStringLiteral(" source=") + traceName(activationSource) +
          QStringLiteral(" seed='") + existingName + QStringLiteral("'"));
    assign(m_activeEditIdentity, std::optional(identity), &OverlayCoordinator::activeEditIdentityChanged);
    assign(m_activeEditActivationSource, std::optional(activationSource),
           &OverlayCoordinator::activeEditActivationSourceChanged);
    assign(m_activeEditActivationToken, std::optional(token), &OverlayCoordinator::activeEditActivationTokenChanged);
    m_nextEditActivationToken = token + 1;
    // Emitted directly because the counter always moves on.
    Q_EMIT nextEditActivationTokenChanged();
    assign(m_draftName, existingName, &OverlayCoordinator::draftNameChanged);
}

bool OverlayCoordinator::beginPointerCaptureEditingIfIdle(const DesktopIdentity &identity, const QString &existingName)
{
    // Any active edit makes this a no-op returning false, even one on the same desktop. A pointer
    // capture therefore never refocuses or replaces an edit.
    if (m_activeEditActivationToken) {
        return false;
    }
    beginEditing(identity, existingName, OverlayEditingActivationSource::pointerCapture);
    return true;
}

void OverlayCoordinator::updateDraftName(const QString &text)
{
    // Cut in user-perceived characters: a UTF-16 cut could split a surrogate pair or an emoji sequence and
    // leave a broken name to be stored.
    const QString limited = UserPerceivedText::prefix(text, DesktopName::maximumLength);
    // The comparison is made after the cut, so extra text past the limit that leaves the same
    // prefix emits nothing. The draft changes even outside an edit; only the trace needs one.
    if (m_draftName == limited) {
        return;
    }
    m_draftName = limited;
    Q_EMIT draftNameChanged();
    if (m_activeEditIdentity) {
        trace(QStringLiteral("[edit] draft id=") + m_activeEditIdentity->rawValue() + QStringLiteral(" value='") +
              m_draftName + QStringLiteral("'"));
    }
}

void OverlayCoordinator::commitActiveEdit(OverlayEditCommitReason reason, Completion done)
{
    // With no edit the completion runs at once and nothing is committed.
    if (!m_activeEditIdentity) {
        finish(done);
        return;
    }
    // The identity and draft are copied first because the clearing below resets them.
    const DesktopIdentity identity = *m_activeEditIdentity;
    const QString draft = m_draftName;
    trace(QStringLiteral("[edit] commit id=") + identity.rawValue() + QStringLiteral(" token=") +
          tokenText(m_activeEditActivationToken) + QStringLiteral(" reason=") + toRaw(reason) +
          QStringLiteral(" value='") + draft + QStringLiteral("'"));

    // Observers see the edit end before the name is stored; a new edit may begin meanwhile.
    assign(m_activeEditIdentity, std::optional<DesktopIdentity>(), &OverlayCoordinator::activeEditIdentityChanged);
    assign(m_activeEditActivationSource, std::optional<OverlayEditingActivationSource>(),
           &OverlayCoordinator::activeEditActivationSourceChanged);
    assign(m_activeEditActivationToken, std::optional<qint64>(), &OverlayCoordinator::activeEditActivationTokenChanged);
    assign(m_draftName, QString(), &OverlayCoordinator::draftNameChanged);

    OverlayEditCommitHandling *handler = m_editCommitHandler.get();
    // With no commit handler the edit still ends and its draft is dropped. The completion still
    // runs.
    if (!handler) {
        finish(done);
        return;
    }
    // The completion runs when the handler calls back, not when this method returns.
    handler->commitEdit(identity, draft, reason, [done = std::move(done)] { finish(done); });
}

void OverlayCoordinator::commitActiveEditIfEditing(const DesktopIdentity &identity, OverlayEditCommitReason reason,
                                                   Completion done)
{
    // Commits only if this desktop is the one being edited. Otherwise just the completion runs.
    if (m_activeEditIdentity != identity) {
        finish(done);
        return;
    }
    commitActiveEdit(reason, std::move(done));
}

void OverlayCoordinator::requestEditCommit(const DesktopIdentity &identity, OverlayEditCommitReason reason,
                                           Completion done)
{
    OverlayEditRequestHandling *handler = m_editRequestHandler.get();
    // Unlike commitActiveEdit, the edit is not ended here: the request handler is asked to commit.
    // The edit state stays until that commit happens.
    if (m_activeEditIdentity != identity || !handler) {
        finish(done);
        return;
    }
    handler->requestEditCommit(identity, reason, [done = std::move(done)] { finish(done); });
}

void OverlayCoordinator::selectOverlayColor(const QString &slotID, const DesktopIdentity &identity, Completion done)
{
    OverlayEditCommitHandling *handler = m_editCommitHandler.get();
    // Only desktops currently shown can have their colour chosen, and only while a commit handler
    // is set.
    if (!visibleDesktopIndex(identity) || !handler) {
        finish(done);
        return;
    }
    // The guard lets the callback skip the coordinator if it is destroyed before the handler
    // answers. In that case, or when no selection comes back, only the completion runs.
    QPointer<OverlayCoordinator> guard(this);
    handler->selectOverlayColor(
        slotID, identity,
        [guard, identity, done = std::move(done)](const std::optional<DesktopOverlayColorSelection> &selection) {
            if (guard && selection) {
                // The list may have changed while the handler stored the choice: find the desktop again.
                guard->updateVisibleOverlayColor(*selection, identity);
                guard->trace(QStringLiteral("[edit] color-select id=") + identity.rawValue() +
                             QStringLiteral(" token=") + tokenText(guard->m_activeEditActivationToken) +
                             QStringLiteral(" value=") + selection->slotID);
            }
            finish(done);
        });
}

void OverlayCoordinator::updateVisibleName(const QString &name, const DesktopIdentity &identity)
{
    // A desktop no longer shown is left alone.
    const std::optional<qsizetype> index = visibleDesktopIndex(identity);
    if (!index) {
        return;
    }
    const OverlayDesktop &shown = m_desktops.at(*index);
    // A name DesktopName rejects falls back to the default label with the default source. A valid
    // one shows with the custom source. All other fields are carried over.
    const std::optional<DesktopName> valid = DesktopName::create(name);
    replaceDesktop(
        *index, OverlayDesktop(shown.defaultLabel(), valid ? valid->rawValue() : shown.defaultLabel(), shown.order(),
                               shown.thumbnailFrame(), shown.displayPosition(),
                               valid ? OverlayDesktop::DisplaySource::custom : OverlayDesktop::DisplaySource::default_,
                               shown.attentionState(), shown.renderMode(), shown.identity(), shown.colorSelection()));
}

void OverlayCoordinator::openSettings()
{
    // The URL is only set by showUnavailable, so this does nothing while labels are shown.
    if (!m_settingsUrl) {
        return;
    }
    trace(QStringLiteral("[settings] open accessibility settings"));
    m_settingsOpener.openSettings(*m_settingsUrl);
}

void OverlayCoordinator::setEditRequestHandler(QObject *lifetime, OverlayEditRequestHandling *handler)
{
    // Replaces any earlier handler. The signal is emitted even when the same handler is set again.
    m_editRequestHandler = {lifetime, handler};
    Q_EMIT editRequestHandlerChanged();
}

void OverlayCoordinator::setEditCommitHandler(QObject *lifetime, OverlayEditCommitHandling *handler)
{
    m_editCommitHandler = {lifetime, handler};
    Q_EMIT editCommitHandlerChanged();
}

void OverlayCoordinator::setMissionControlDebugOverlayEnabled(bool enabled)
{
    // The debug overlay does not exist in the shipped product: there the flag stays off whatever is asked.
    assign(m_isMissionControlDebugOverlayEnabled, enabled && m_debugOverlaySupport == DebugOverlaySupport::present,
           &OverlayCoordinator::missionControlDebugOverlayEnabledChanged);
    // Turning the flag off also drops any snapshot already shown.
    if (!m_isMissionControlDebugOverlayEnabled) {
        setMissionControlDebugSnapshot(std::nullopt);
    }
}

void OverlayCoordinator::updateMissionControlDebugSnapshot(
    const std::optional<MissionControlDebugOverlaySnapshot> &snapshot)
{
    // While the flag is off, every snapshot arriving is replaced by none.
    setMissionControlDebugSnapshot(m_isMissionControlDebugOverlayEnabled ? snapshot : std::nullopt);
}

void OverlayCoordinator::setMissionControlDebugSnapshot(
    const std::optional<MissionControlDebugOverlaySnapshot> &snapshot)
{
    assign(m_missionControlDebugSnapshot, snapshot, &OverlayCoordinator::missionControlDebugSnapshotChanged);
}

std::optional<qsizetype> OverlayCoordinator::visibleDesktopIndex(const DesktopIdentity &identity) const
{
    // A linear search that answers the first desktop whose identity matches.
    for (qsizetype index = 0; index < m_desktops.size(); ++index) {
        if (m_desktops.at(index).identity().identity() == identity) {
            return index;
        }
    }
    return std::nullopt;
}

void OverlayCoordinator::updateVisibleOverlayColor(const DesktopOverlayColorSelection &selection,
                                                   const DesktopIdentity &identity)
{
    const std::optional<qsizetype> index = visibleDesktopIndex(identity);
    if (!index) {
        return;
    }
    const OverlayDesktop &shown = m_desktops.at(*index);
    // Every field but the colour selection is carried over from the shown desktop.
    replaceDesktop(*index, OverlayDesktop(shown.defaultLabel(), shown.displayName(), shown.order(),
                                          shown.thumbnailFrame(), shown.displayPosition(), shown.displaySource(),
                                          shown.attentionState(), shown.renderMode(), shown.identity(), selection));
}

void OverlayCoordinator::replaceDesktop(qsizetype index, const OverlayDesktop &desktop)
{
    // An identical replacement emits no desktopsChanged.
    if (m_desktops.at(index) == desktop) {
        return;
    }
    m_desktops[index] = desktop;
    Q_EMIT desktopsChanged();
}

void OverlayCoordinator::trace(const QString &line) const
{
    // Without a logger, trace lines are dropped.
    if (m_debugLogger) {
        m_debugLogger(line);
    }
}

} // namespace QuilletKit
