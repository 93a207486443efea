#pragma once

#include "PlatformHost/AttributeAnswer.h"
#include "PlatformHost/Element.h"
#include "PlatformHost/FaultScript.h"
#include "PlatformHost/RunningApplication.h"

#include <QHash>
#include <QList>
#include <QRectF>
#include <QString>

#include <optional>
#include <utility>

namespace PlatformHost {

struct DockLayout;
struct MissionControlLayout;
struct Scenario;

// The accessibility elements of the simulated desktop: Mission Control's tree while it is open, nodes scripted
// under any application, and the faults scripted on them. Answers reads, attribute names, hit tests and hashes.
//
// Mission Control's tree, under the serving application's element:
//   "mc" (AXGroup) → per display "mc.display" (AXGroup) → "mc.spaces" (AXGroup) → "mc.spaces.list" (AXList)
//   → one AXButton per Space, "mc.spaces.list.space.<ManagedSpaceID>"; beside the list the "mc.spaces.add"
//   button, and beside the bar "mc.windows" (AXGroup) with one AXButton per window of the current Space,
//   "mc.windows.space.<ManagedSpaceID>.window.<wid>", carrying "wid". Thumbnails have the subrole "AXDesktopSpace"
//   or "AXFullScreenSpace" (the placeholder of a full-screen Space), previews "AXWindowPreview".
// A rebuild while open keeps the elements of nodes that are still there, as Mission Control keeps its thumbnails
// when a desktop is added; building anew (after closing) gives every node a new element. A desktop thumbnail's hash
// is the desktop's accessibility identity instead: the same at every opening for as long as the desktop exists,
// new for a new desktop, and drawn from a seed of the run so that no run repeats another's.
//
// Not thread-safe: the desktop serialises every call under its lock.
class AccessibilityTree
{
public:
    // `identitySeed` offsets every hash of this tree; a host takes a random one per run.
    explicit AccessibilityTree(quint32 identitySeed);

    // Builds (or rebuilds) Mission Control's tree for the application `servingPid`. When `listChildrenReportCentre`,
    // thumbnails report their centre as "AXPosition", as the window manager does.
    void buildMissionControl(const Scenario &scenario, const MissionControlLayout &layout, qint32 servingPid,
                             bool listChildrenReportCentre);
    // The Dock's list and items under the Dock application `pid` (none: no Dock nodes). They stay through Mission
    // Control's rebuilds and closing, above its tree for hit tests, as the Dock stays visible over it.
    void buildDock(qint32 pid, const DockLayout &layout);
    // Drops every node but the Dock's, and every scripted fault but the hit map. Identities stay.
    void clear();
    // Forgets the identities of Spaces no longer in `scenario`, so that a Space made later never inherits one.
    void forgetIdentitiesOfGoneSpaces(const Scenario &scenario);
    // Every Space gets a new identity at the next build, as after the Dock restarted.
    void renewIdentities();

    AttributeAnswer read(const Element &element, const QString &attribute, const RunningApplication &application);
    AttributeAnswer readNames(const Element &element) const;
    // Searches the nodes of `treePid` (hit map first); none found answers "no value".
    AttributeAnswer elementAt(qint32 treePid, const QPointF &point) const;
    quint64 hash(const Element &element) const;

    QList<Element> elementsWithIdentifier(const QString &identifier) const;
    std::optional<Element> elementForKey(const QString &key) const;
    // What the element stands for: "display:<uuid>/space:<id>", "display:<uuid>/add", "dock/item:<index>", …
    std::optional<QString> keyOf(const Element &element) const;
    static QString addButtonKey(const QUuid &displayUuid);
    static QString dockItemKey(int index);
    static QString thumbnailKey(const QUuid &displayUuid, quint64 managedSpaceId);

    // Scripting (see FaultScript).
    void setAnswer(const Element &element, const QString &attribute, const AttributeAnswer &answer);
    void scriptAnswers(const Element &element, const QString &attribute, const QList<AttributeAnswer> &answers);
    void setNamesAnswer(const Element &element, const AttributeAnswer &answer);
    void setHash(const Element &element, quint64 hash);
    void addHitAnswer(const QRectF &region, const HitAnswer &answer);
    void clearHitAnswers();
    std::optional<Element> append(const Element &parent, const ScriptedNode &scripted);
    QList<Element> children(const Element &element) const;
    // Where the element really is; none for an application element or a node without frame.
    std::optional<QRectF> frameOf(const Element &element) const;
    void clearFaults();

private:
    struct Node
    {
        qint32 pid = 0;
        quint64 parent = 0;
        QList<quint64> children;
        QString key;
        // In the order attribute names are listed; "AXChildren" and "AXParent" are answered from the structure.
        QList<std::pair<QString, Value>> attributes;
        // Where the node really is, for hit tests; its "AXPosition" may report the centre instead.
        std::optional<QRectF> frame;
        // A hit test that lands here answers this node instead (a placeholder lying over it).
        quint64 hitRedirect = 0;
        bool scripted = false;
        // The Dock's nodes, which outlive Mission Control's tree.
        bool persistent = false;
        // A thumbnail's hash input, kept per Space across openings; 0: the node's own id.
        quint64 identity = 0;
    };

    quint64 addNode(Node node, QHash<QString, quint64> &keptIds);
    const Node &nodeAt(quint64 id) const;
    bool exists(const Element &element) const;
    QList<Element> topLevel(qint32 pid) const;
    void dropFaultsOfGoneElements();

    QHash<quint64, Node> m_nodes;
    QList<quint64> m_topLevel;
    QHash<QString, quint64> m_idsByKey;
    qint32 m_servingPid = 0;
    // Never reset, so that no element of an earlier tree comes back.
    quint64 m_lastId = 0;

    QHash<Element, QHash<QString, AttributeAnswer>> m_answers;
    QHash<Element, QHash<QString, QList<AttributeAnswer>>> m_scriptedAnswers;
    QHash<Element, AttributeAnswer> m_namesAnswers;
    QHash<Element, quint64> m_hashes;
    QList<std::pair<QRectF, HitAnswer>> m_hitAnswers;

    quint32 m_identitySeed = 0;
    // Thumbnail key to identity, drawn from the node ids' counter so that no node id ever equals one.
    QHash<QString, quint64> m_identities;
};

} // namespace PlatformHost
