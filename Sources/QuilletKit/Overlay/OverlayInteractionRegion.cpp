/*
 * Compares interaction regions and names their kinds. traceWord visits the kind variant with a
 * functor that has one overload per alternative.
 */
#include "QuilletKit/Overlay/OverlayInteractionRegion.h"

#include "QuilletKit/Platform/ValueHashing.h"

namespace QuilletKit {

namespace {

struct TraceWord
{
    QString operator()(const OverlayInteractionRegion::BeginEditing &) const { return QStringLiteral("rename"); }
    QString operator()(const OverlayInteractionRegion::SelectOverlayColor &) const
    {
        return QStringLiteral("color-choice");
    }
    QString operator()(const OverlayInteractionRegion::CommitEdit &) const { return QStringLiteral("commit"); }
};

} // namespace

bool operator==(const OverlayInteractionRegion &a, const OverlayInteractionRegion &b)
{
    // Kinds compare by alternative, then by that alternative's fields: two SelectOverlayColor
    // regions with different slotIDs differ.
    return a.identity == b.identity && exactlyEqual(a.frame, b.frame) && a.kind == b.kind;
}

QString traceWord(const OverlayInteractionRegion::Kind &kind)
{
    return std::visit(TraceWord(), kind);
}

} // namespace QuilletKit
