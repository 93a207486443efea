#pragma once

#include "QuilletKit/DesktopIdentity/DesktopDisplayPosition.h"
#include "QuilletKit/DesktopIdentity/DesktopIdentityResolution.h"
#include "QuilletKit/Palette/DesktopOverlayColorSelection.h"

#include <QRectF>
#include <QString>

#include <optional>

namespace QuilletKit {

// One desktop as the overlay shows it over Mission Control. Immutable: a changed desktop is a new value. Its `id`
// is derived from the other fields, so a resolved desktop keeps its identifier when it moves in the strip and an
// unresolved one is told apart by place and label.
class OverlayDesktop
{
public:
    enum class AttentionState {
        normal,
        // The strip slot came without an identity key, so the name and colour cannot be tied to a stored record.
        needsExactIdentity,
    };
    enum class RenderMode {
        standard,
    };
    enum class DisplaySource {
        // The label shows a strip title or the default label (`default` is a C++ keyword).
        default_,
        // The label shows the user's name.
        custom,
    };

    OverlayDesktop() = default;
    OverlayDesktop(QString defaultLabel, QString displayName, int order, std::optional<QRectF> thumbnailFrame,
                   std::optional<DesktopDisplayPosition> displayPosition, DisplaySource displaySource,
                   AttentionState attentionState, RenderMode renderMode, DesktopIdentityResolution identity,
                   DesktopOverlayColorSelection colorSelection);

    // "resolved-<identity raw value>", or "slot-<order>-<default label>" for an unresolved desktop.
    const QString &id() const { return m_id; }
    // "Desktop <1-based place>".
    const QString &defaultLabel() const { return m_defaultLabel; }
    const QString &displayName() const { return m_displayName; }
    int order() const { return m_order; }
    // In the platform's screen coordinates; absent when the thumbnail is not fully visible.
    const std::optional<QRectF> &thumbnailFrame() const { return m_thumbnailFrame; }
    const std::optional<DesktopDisplayPosition> &displayPosition() const { return m_displayPosition; }
    DisplaySource displaySource() const { return m_displaySource; }
    AttentionState attentionState() const { return m_attentionState; }
    RenderMode renderMode() const { return m_renderMode; }
    const DesktopIdentityResolution &identity() const { return m_identity; }
    const DesktopOverlayColorSelection &colorSelection() const { return m_colorSelection; }

    // All eleven fields, the identifier included; frames compare exactly.
    friend bool operator==(const OverlayDesktop &a, const OverlayDesktop &b);

private:
    static QString makeID(int order, const DesktopIdentityResolution &identity, const QString &defaultLabel);

    QString m_id = makeID(0, {}, {});
    QString m_defaultLabel;
    QString m_displayName;
    int m_order = 0;
    std::optional<QRectF> m_thumbnailFrame;
    std::optional<DesktopDisplayPosition> m_displayPosition;
    DisplaySource m_displaySource = DisplaySource::default_;
    AttentionState m_attentionState = AttentionState::normal;
    RenderMode m_renderMode = RenderMode::standard;
    DesktopIdentityResolution m_identity;
    DesktopOverlayColorSelection m_colorSelection = DesktopOverlayColorSelection::defaultSelection();
};

size_t qHash(const OverlayDesktop &desktop, size_t seed = 0);

} // namespace QuilletKit
