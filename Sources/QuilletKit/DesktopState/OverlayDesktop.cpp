/*
 * Builds overlay desktop values and derives their identifier, then gives them full equality and a
 * Qt hash. The identifier is computed once, in the constructor, from order, identity and default
 * label. Equality and hashing both cover it together with the ten other fields.
 */
#include "QuilletKit/DesktopState/OverlayDesktop.h"

#include "QuilletKit/Platform/ValueHashing.h"

namespace QuilletKit {

// m_id is declared before m_defaultLabel, so it is computed from defaultLabel before that
// parameter is moved from. Reordering those members would put an emptied label into the
// identifier.
OverlayDesktop::OverlayDesktop(QString defaultLabel, QString displayName, int order,
                               std::optional<QRectF> thumbnailFrame,
                               std::optional<DesktopDisplayPosition> displayPosition, DisplaySource displaySource,
                               AttentionState attentionState, RenderMode renderMode, DesktopIdentityResolution identity,
                               DesktopOverlayColorSelection colorSelection)
    : m_id(makeID(order, identity, defaultLabel))
    , m_defaultLabel(std::move(defaultLabel))
    , m_displayName(std::move(displayName))
    , m_order(order)
    , m_thumbnailFrame(std::move(thumbnailFrame))
    , m_displayPosition(std::move(displayPosition))
    , m_displaySource(displaySource)
    , m_attentionState(attentionState)
    , m_renderMode(renderMode)
    , m_identity(std::move(identity))
    , m_colorSelection(std::move(colorSelection))
{}

QString OverlayDesktop::makeID(int order, const DesktopIdentityResolution &identity, const QString &defaultLabel)
{
    if (identity.identity()) {
        return QStringLiteral("resolved-") + identity.identity()->rawValue();
    }
    // For example, order 2 with the label "Desktop 3" gives "slot-2-Desktop 3".
    return QStringLiteral("slot-") + QString::number(order) + QLatin1Char('-') + defaultLabel;
}

bool operator==(const OverlayDesktop &a, const OverlayDesktop &b)
{
    return a.m_id == b.m_id && a.m_defaultLabel == b.m_defaultLabel && a.m_displayName == b.m_displayName &&
           a.m_order == b.m_order && exactlyEqual(a.m_thumbnailFrame, b.m_thumbnailFrame) &&
           a.m_displayPosition == b.m_displayPosition && a.m_displaySource == b.m_displaySource &&
           a.m_attentionState == b.m_attentionState && a.m_renderMode == b.m_renderMode &&
           a.m_identity == b.m_identity && a.m_colorSelection == b.m_colorSelection;
}

size_t qHash(const OverlayDesktop &desktop, size_t seed)
{
    // An absent frame hashes as 0; a present one is hashed with seed 1.
    const size_t frame = desktop.thumbnailFrame() ? qHashRect(*desktop.thumbnailFrame(), 1) : 0;
    return qHashMulti(seed, desktop.id(), desktop.defaultLabel(), desktop.displayName(), desktop.order(), frame,
                      qHashOptional(desktop.displayPosition()), int(desktop.displaySource()),
                      int(desktop.attentionState()), int(desktop.renderMode()), desktop.identity(),
                      desktop.colorSelection());
}

} // namespace QuilletKit
