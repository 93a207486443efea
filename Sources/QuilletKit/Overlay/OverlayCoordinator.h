#pragma once

#include "QuilletKit/DesktopIdentity/DesktopIdentity.h"
#include "QuilletKit/DesktopState/OverlayDesktop.h"
#include "QuilletKit/Overlay/MissionControlDebugOverlaySnapshot.h"
#include "QuilletKit/Overlay/OverlayEditCommitHandling.h"
#include "QuilletKit/Overlay/OverlayEditCommitReason.h"
#include "QuilletKit/Overlay/OverlayEditRequestHandling.h"
#include "QuilletKit/Overlay/OverlayEditingActivationSource.h"
#include "QuilletKit/Palette/DesktopPalette.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>
#include <type_traits>

namespace QuilletKit {

class SystemSettingsOpening;

// The one observable model of what the Mission Control overlay shows (desktops, palette, visibility, an
// "unavailable" sentence with its settings link, the debug snapshot) and of the single rename that may be in
// progress (which desktop, how it began, its activation token, the draft). It owns no windows, timers or
// tasks, and stores no names or colours: a finished edit and a colour choice go to the weakly held commit
// handler, a commit asked for by the overlay's text field to the weakly held request handler.
//
// Every change signal fires only when the value really changed; the two handler writes and the token counter
// notify on every write. Operations that wait for a handler take an optional completion, called once when the
// operation is over (at once when nothing had to be waited for). Main thread only.
class OverlayCoordinator : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool visible READ isVisible NOTIFY visibleChanged)
    Q_PROPERTY(QString draftName READ draftName NOTIFY draftNameChanged)
    Q_PROPERTY(bool missionControlDebugOverlayEnabled READ isMissionControlDebugOverlayEnabled NOTIFY
                   missionControlDebugOverlayEnabledChanged)

public:
    using DebugLogger = std::function<void(const QString &line)>;
    using Completion = std::function<void()>;

    // Whether the Mission Control debug overlay can be switched on at all. The program never has it; a test of the
    // debug branches may.
    enum class DebugOverlaySupport {
        absent,
        present,
    };

    // `settingsOpener` must outlive the coordinator.
    OverlayCoordinator(SystemSettingsOpening &settingsOpener, DebugLogger debugLogger, QObject *parent = nullptr);
    OverlayCoordinator(SystemSettingsOpening &settingsOpener, DebugLogger debugLogger,
                       DebugOverlaySupport debugOverlaySupport, QObject *parent = nullptr);
    ~OverlayCoordinator() override;

    const std::optional<QString> &unavailableMessage() const { return m_unavailableMessage; }
    const std::optional<QUrl> &settingsUrl() const { return m_settingsUrl; }
    const QList<OverlayDesktop> &desktops() const { return m_desktops; }
    const DesktopPalette &palette() const { return m_palette; }
    bool isVisible() const { return m_isVisible; }
    bool isMissionControlDebugOverlayEnabled() const { return m_isMissionControlDebugOverlayEnabled; }
    const std::optional<MissionControlDebugOverlaySnapshot> &missionControlDebugSnapshot() const
    {
        return m_missionControlDebugSnapshot;
    }
    const std::optional<DesktopIdentity> &activeEditIdentity() const { return m_activeEditIdentity; }
    const std::optional<OverlayEditingActivationSource> &activeEditActivationSource() const
    {
        return m_activeEditActivationSource;
    }
    const std::optional<qint64> &activeEditActivationToken() const { return m_activeEditActivationToken; }
    bool isEditing() const { return m_activeEditIdentity.has_value(); }
    const QString &draftName() const { return m_draftName; }

    void show(const QList<OverlayDesktop> &desktops, const DesktopPalette &palette);
    void showUnavailable(const QString &message, const std::optional<QUrl> &settingsUrl);
    // Empties the overlay; an active edit stays, for the edit session to end or commit on its own road.
    void handleMissionControlClosed();

    // Begins a new edit with the next token, or refocuses the edit of that same desktop (new source, same
    // token and draft). An edit of another desktop is committed first, with reason focus loss.
    void beginEditing(const DesktopIdentity &identity, const QString &existingName,
                      OverlayEditingActivationSource activationSource);
    bool beginPointerCaptureEditingIfIdle(const DesktopIdentity &identity, const QString &existingName);
    // Keeps at most the first DesktopName::maximumLength user-perceived characters.
    void updateDraftName(const QString &text);
    // Ends the active edit first, then hands its draft to the commit handler.
    void commitActiveEdit(OverlayEditCommitReason reason, Completion done = {});
    void commitActiveEditIfEditing(const DesktopIdentity &identity, OverlayEditCommitReason reason,
                                   Completion done = {});
    void requestEditCommit(const DesktopIdentity &identity, OverlayEditCommitReason reason, Completion done = {});
    void selectOverlayColor(const QString &slotID, const DesktopIdentity &identity, Completion done = {});
    void updateVisibleName(const QString &name, const DesktopIdentity &identity);
    void openSettings();

    // The handler must be both a QObject (for its lifetime) and the handling interface.
    template<typename Handler>
    void setEditRequestHandler(Handler *handler)
    {
        static_assert(std::is_base_of_v<QObject, Handler> && std::is_base_of_v<OverlayEditRequestHandling, Handler>);
        setEditRequestHandler(static_cast<QObject *>(handler), static_cast<OverlayEditRequestHandling *>(handler));
    }
    template<typename Handler>
    void setEditCommitHandler(Handler *handler)
    {
        static_assert(std::is_base_of_v<QObject, Handler> && std::is_base_of_v<OverlayEditCommitHandling, Handler>);
        setEditCommitHandler(static_cast<QObject *>(handler), static_cast<OverlayEditCommitHandling *>(handler));
    }

    // Stays off without debug overlay support, whatever is asked.
    void setMissionControlDebugOverlayEnabled(bool enabled);
    // Stored while the debug overlay is on, cleared otherwise.
    void updateMissionControlDebugSnapshot(const std::optional<MissionControlDebugOverlaySnapshot> &snapshot);
    // The visual coordinator's direct write.
    void setMissionControlDebugSnapshot(const std::optional<MissionControlDebugOverlaySnapshot> &snapshot);

Q_SIGNALS:
    void unavailableMessageChanged();
    void settingsUrlChanged();
    void desktopsChanged();
    void paletteChanged();
    void visibleChanged();
    void missionControlDebugOverlayEnabledChanged();
    void missionControlDebugSnapshotChanged();
    void activeEditIdentityChanged();
    void activeEditActivationSourceChanged();
    void activeEditActivationTokenChanged();
    void draftNameChanged();
    void editRequestHandlerChanged();
    void editCommitHandlerChanged();
    void nextEditActivationTokenChanged();

private:
    template<typename Interface>
    struct WeakHandler
    {
        QPointer<QObject> lifetime;
        Interface *handler = nullptr;

        Interface *get() const { return lifetime ? handler : nullptr; }
    };

    void setEditRequestHandler(QObject *lifetime, OverlayEditRequestHandling *handler);
    void setEditCommitHandler(QObject *lifetime, OverlayEditCommitHandling *handler);

    template<typename T>
    void assign(T &field, const T &value, void (OverlayCoordinator::*changed)())
    {
        if (field == value) {
            return;
        }
        field = value;
        Q_EMIT(this->*changed)();
    }

    std::optional<qsizetype> visibleDesktopIndex(const DesktopIdentity &identity) const;
    void updateVisibleOverlayColor(const DesktopOverlayColorSelection &selection, const DesktopIdentity &identity);
    void replaceDesktop(qsizetype index, const OverlayDesktop &desktop);
    void trace(const QString &line) const;

    std::optional<QString> m_unavailableMessage;
    std::optional<QUrl> m_settingsUrl;
    QList<OverlayDesktop> m_desktops;
    DesktopPalette m_palette;
    bool m_isVisible = false;
    bool m_isMissionControlDebugOverlayEnabled = false;
    std::optional<MissionControlDebugOverlaySnapshot> m_missionControlDebugSnapshot;
    std::optional<DesktopIdentity> m_activeEditIdentity;
    std::optional<OverlayEditingActivationSource> m_activeEditActivationSource;
    std::optional<qint64> m_activeEditActivationToken;
    QString m_draftName;
    SystemSettingsOpening &m_settingsOpener;
    DebugLogger m_debugLogger;
    DebugOverlaySupport m_debugOverlaySupport = DebugOverlaySupport::absent;
    WeakHandler<OverlayEditRequestHandling> m_editRequestHandler;
    WeakHandler<OverlayEditCommitHandling> m_editCommitHandler;
    qint64 m_nextEditActivationToken = 1;
};

} // namespace QuilletKit
