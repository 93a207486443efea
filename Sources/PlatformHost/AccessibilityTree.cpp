/*
 * Holds the simulated accessibility nodes that serve Mission Control and the Dock, keyed by
 * numeric id, and answers attribute, names, hit-test and hash queries over them.
 * buildMissionControl rebuilds the Mission Control nodes from a scenario and layout, reusing ids
 * through stable string keys. buildDock replaces the persistent Dock nodes, and append adds
 * scripted nodes under an application or an existing node. Answers set with setAnswer,
 * scriptAnswers, setNamesAnswer, setHash and addHitAnswer take precedence over computed ones;
 * dropFaultsOfGoneElements discards those whose node is gone, and clearFaults discards the rest
 * except hit answers. The top-level list and each node's children list may name only ids present
 * in m_nodes, so every removal is followed by a prune.
 */
#include "PlatformHost/AccessibilityTree.h"

#include "PlatformHost/Dock.h"
#include "PlatformHost/MissionControlLayout.h"
#include "PlatformHost/Scenario.h"
#include "PlatformHost/Screens.h"

#include <QSet>

#include <algorithm>

namespace PlatformHost {

namespace {

// Shared by attributeList and read, so the placeholder names in a node's list match the names that
// read computes.
const QString childrenAttribute = QStringLiteral("AXChildren");
const QString parentAttribute = QStringLiteral("AXParent");

// A bijection on 32 bits: distinct inputs never share a hash, yet hashes look as scattered as the platform's.
quint64 scatter(quint32 x)
{
    // Each xor-shift and each multiplication by an odd constant is invertible modulo 2^32, which
    // keeps the whole chain one-to-one. The result never exceeds 32 bits, although it is returned
    // as 64.
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

// Only buttons and lists get their own description; every other role, AXDockItem included, is
// described as a group.
QString roleDescription(const QString &role)
{
    if (role == QLatin1String("AXButton")) {
        return QStringLiteral("button");
    }
    if (role == QLatin1String("AXList")) {
        return QStringLiteral("list");
    }
    return QStringLiteral("group");
}

// Input for attributeList. Each unset optional adds no entry, and reportsCentre makes AXPosition
// the frame's centre rather than its top-left.
struct Attributes
{
    QString role = {};
    std::optional<QString> subrole = {};
    std::optional<QString> identifier = {};
    std::optional<QString> title = {};
    std::optional<bool> selected = {};
    std::optional<QRectF> frame = {};
    bool reportsCentre = false;
    QList<std::pair<QString, Value>> extra = {};
};

// The shape shared by structural groups, lists and plain buttons: role, identifier and frame, with
// everything else unset.
Attributes container(const QString &role, const QString &identifier, const QRectF &frame)
{
    Attributes attributes;
    attributes.role = role;
    attributes.identifier = identifier;
    attributes.frame = frame;
    return attributes;
}

QList<std::pair<QString, Value>> attributeList(const Attributes &a)
{
    // This order is the order readNames returns, so role and role description always come first
    // and extra entries always come last.
    QList<std::pair<QString, Value>> list{
        {QStringLiteral("AXRole"), Value(a.role)},
        {QStringLiteral("AXRoleDescription"), Value(roleDescription(a.role))},
    };
    if (a.subrole) {
        list.append({QStringLiteral("AXSubrole"), Value(*a.subrole)});
    }
    if (a.title) {
        list.append({QStringLiteral("AXTitle"), Value(*a.title)});
    }
    if (a.identifier) {
        list.append({QStringLiteral("AXIdentifier"), Value(*a.identifier)});
    }
    if (a.selected) {
        list.append({QStringLiteral("AXSelected"), Value(*a.selected)});
    }
    list.append({QStringLiteral("AXEnabled"), Value(true)});
    // A node without a frame has no position, size or frame attribute. elementAt never hits it
    // either, because the node's frame is copied from the same field.
    if (a.frame) {
        list.append(
            {QStringLiteral("AXPosition"), Value::point(a.reportsCentre ? a.frame->center() : a.frame->topLeft())});
        list.append({QStringLiteral("AXSize"), Value::size(a.frame->size())});
        list.append({QStringLiteral("AXFrame"), Value::rect(*a.frame)});
    }
    // Null placeholders that exist only so the names list includes them. read answers parent and
    // children from the tree before scanning the list, so these nulls are never returned.
    list.append({parentAttribute, Value()});
    list.append({childrenAttribute, Value()});
    list.append(a.extra);
    return list;
}

ValueList elementValues(const QList<Element> &elements)
{
    ValueList values;
    values.reserve(elements.size());
    for (const Element &element : elements) {
        values.append(Value(element));
    }
    return values;
}

} // namespace

// The seed shifts every hash input. Because scatter is one-to-one, two trees with different seeds
// give the same element different hashes.
AccessibilityTree::AccessibilityTree(quint32 identitySeed)
    : m_identitySeed(identitySeed)
{}

void AccessibilityTree::buildMissionControl(const Scenario &scenario, const MissionControlLayout &layout,
                                            qint32 servingPid, bool listChildrenReportCentre)
{
    // A new serving process first drops every non-persistent node and every fault, so nothing from
    // the old process survives. The first build, with m_servingPid still 0, skips this.
    if (m_servingPid != 0 && servingPid != m_servingPid) {
        clear();
    }
    m_servingPid = servingPid;
    // The old nodes are set aside so scripted and persistent ones can be carried over. Ids for the
    // rebuild come from m_idsByKey, which still maps the previous build's keys.
    const QHash<quint64, Node> previous = std::exchange(m_nodes, {});
    m_topLevel.clear();
    // Records each key used in this build with its id. It becomes m_idsByKey at the end, and
    // within the build it prevents one id from being handed out twice.
    QHash<QString, quint64> keptIds;

    const auto node = [&](const QString &key, quint64 parent, const Attributes &attributes) {
        Node made;
        made.pid = servingPid;
        made.parent = parent;
        made.key = key;
        made.attributes = attributeList(attributes);
        made.frame = attributes.frame;
        return addNode(made, keptIds);
    };

    // The root frame is the union of all display frames, so a hit test can reach any display.
    // Uniting with the default null QRectF yields the other rectangle.
    QRectF everything;
    for (const MissionControlLayout::DisplayLayout &display : layout.displays) {
        everything = everything.united(display.display);
    }
    const quint64 root =
        node(QStringLiteral("mc"), 0, container(QStringLiteral("AXGroup"), QStringLiteral("mc"), everything));
    // Desktop numbers run across all displays rather than per display: two desktops on the first
    // display and one on the second are titled Desktop 1, 2 and 3. A full-screen space without a
    // title is shown as "Full Screen".
    int desktopNumber = 0;
    // Only displays present in both the scenario and the layout are built; any extra entries in
    // either list are skipped.
    for (int d = 0; d < scenario.displays.size() && d < layout.displays.size(); ++d) {
        const HostDisplay &display = scenario.displays.at(d);
        const MissionControlLayout::DisplayLayout &frames = layout.displays.at(d);
        const QString displayKey = QStringLiteral("display:") + Screens::uuidString(display.uuid);
        const quint64 displayNode =
            node(displayKey, root, container(QStringLiteral("AXGroup"), QStringLiteral("mc.display"), frames.display));
        const quint64 bar = node(displayKey + QStringLiteral("/spaces"), displayNode,
                                 container(QStringLiteral("AXGroup"), QStringLiteral("mc.spaces"), frames.spacesBar));
        QList<quint64> desktops;
        QList<quint64> placeholders;
        const quint64 list = node(displayKey + QStringLiteral("/list"), bar,
                                  container(QStringLiteral("AXList"), QStringLiteral("mc.spaces.list"), frames.list));
        for (const MissionControlLayout::Thumbnail &thumbnail : frames.thumbnails) {
            // The layout's spaceIndex must be a valid index into this display's spaces.
            const HostSpace &space = display.spaces.at(thumbnail.spaceIndex);
            const bool isDesktop = space.type == SpaceType::Desktop;
            const QString title = isDesktop ? QStringLiteral("Desktop %1").arg(++desktopNumber)
                                            : (space.title.isEmpty() ? QStringLiteral("Full Screen") : space.title);
            const Attributes attributes{
                .role = QStringLiteral("AXButton"),
                .subrole = isDesktop ? QStringLiteral("AXDesktopSpace") : QStringLiteral("AXFullScreenSpace"),
                .identifier = QStringLiteral("mc.spaces.list.space.%1").arg(space.managedSpaceId),
                .title = title,
                .selected = thumbnail.spaceIndex == display.currentSpace,
                .frame = thumbnail.frame,
                .reportsCentre = listChildrenReportCentre,
            };
            const QString key = thumbnailKey(display.uuid, space.managedSpaceId);
            const quint64 id = node(key, list, attributes);
            // An identity belongs to a display and space, not to a node id. It lasts across builds
            // until forgetIdentitiesOfGoneSpaces or renewIdentities removes it, so hash() gives a
            // thumbnail the same value across rebuilds. New identities draw from the same m_lastId
            // counter as node ids.
            auto identity = m_identities.constFind(key);
            if (identity == m_identities.cend()) {
                identity = m_identities.insert(key, ++m_lastId);
            }
            m_nodes[id].identity = *identity;
            (isDesktop ? desktops : placeholders).append(id);
        }
        // When a placeholder covers the desktops, a hit on any desktop thumbnail of this display
        // is redirected in elementAt to the display's first full-screen thumbnail.
        if (display.placeholderCoversDesktops && !placeholders.isEmpty()) {
            for (const quint64 desktop : std::as_const(desktops)) {
                m_nodes[desktop].hitRedirect = placeholders.first();
            }
        }
        // The add button is a sibling of the list inside the spaces bar, not one of the list's
        // children.
        Attributes add = container(QStringLiteral("AXButton"), QStringLiteral("mc.spaces.add"), frames.addButton);
        add.title = QStringLiteral("Add Desktop");
        node(addButtonKey(display.uuid), bar, add);
        const quint64 windows =
            node(displayKey + QStringLiteral("/windows"), displayNode,
                 container(QStringLiteral("AXGroup"), QStringLiteral("mc.windows"), frames.windowArea));
        // Preview nodes are built only for the current space's windows, paired with the layout's
        // frames by position. Windows or frames beyond the shorter list are ignored.
        if (display.currentSpace >= 0 && display.currentSpace < display.spaces.size()) {
            const HostSpace &current = display.spaces.at(display.currentSpace);
            for (int w = 0; w < current.windows.size() && w < frames.windows.size(); ++w) {
                const HostWindow &window = current.windows.at(w);
                const Attributes attributes{
                    .role = QStringLiteral("AXButton"),
                    .subrole = QStringLiteral("AXWindowPreview"),
                    .identifier =
                        QStringLiteral("mc.windows.space.%1.window.%2").arg(current.managedSpaceId).arg(window.wid),
                    .title = window.title,
                    .frame = frames.windows.at(w).frame,
                    .extra = {{QStringLiteral("wid"), Value(window.wid)}},
                };
                // Each preview carries its window id as an extra "wid" attribute, placed after the
                // standard ones.
                node(displayKey + QStringLiteral("/window:%1").arg(window.wid), windows, attributes);
            }
        }
    }
    // Keys that were not used in this build drop out here, so if they reappear in a later build
    // they get fresh ids.
    m_idsByKey = keptIds;

    // The Dock's nodes stay, and scripted nodes while their parent does; ids grow, so parents come before their
    // children.
    QList<quint64> keptNodeIds;
    for (auto it = previous.cbegin(); it != previous.cend(); ++it) {
        if (it->scripted || it->persistent) {
            keptNodeIds.append(it.key());
        }
    }
    std::sort(keptNodeIds.begin(), keptNodeIds.end());
    for (const quint64 id : std::as_const(keptNodeIds)) {
        Node kept = previous.value(id);
        // A kept node whose parent did not survive the rebuild is dropped. Since parents are
        // visited first, its kept descendants are dropped with it.
        if (kept.parent != 0 && !m_nodes.contains(kept.parent)) {
            continue;
        }
        // Kept children are attached again one by one as each of them is kept in turn.
        kept.children.clear();
        if (kept.persistent) {
            // Dock keys have to be put back, because m_idsByKey was just replaced with this
            // build's keys only.
            m_idsByKey.insert(kept.key, id);
        }
        m_nodes.insert(id, kept);
        if (kept.parent == 0) {
            m_topLevel.append(id);
        } else {
            m_nodes[kept.parent].children.append(id);
        }
    }
    // Faults on nodes that vanished in this rebuild are discarded; faults on reused ids carry
    // over.
    dropFaultsOfGoneElements();
}

void AccessibilityTree::buildDock(qint32 pid, const DockLayout &layout)
{
    // Dock nodes of this pid are remembered by key so returning items keep their ids. Dock nodes
    // of any other pid are removed too, and their ids are not reused.
    QHash<QString, quint64> previousIds;
    for (auto it = m_nodes.begin(); it != m_nodes.end();) {
        if (!it->persistent) {
            ++it;
            continue;
        }
        if (it->pid == pid) {
            previousIds.insert(it->key, it.key());
        }
        m_idsByKey.remove(it->key);
        it = m_nodes.erase(it);
    }
    // Pruning after the erase keeps the top-level and children lists naming only existing nodes.
    m_topLevel.removeIf([this](quint64 id) { return !m_nodes.contains(id); });
    for (Node &node : m_nodes) {
        node.children.removeIf([this](quint64 id) { return !m_nodes.contains(id); });
    }
    // A pid of 0 or an empty strip leaves the tree with no Dock nodes.
    if (pid != 0 && !layout.strip.isEmpty()) {
        const auto add = [&](const QString &key, quint64 parent, const Attributes &attributes) {
            Node node;
            node.pid = pid;
            node.parent = parent;
            node.key = key;
            node.attributes = attributeList(attributes);
            node.frame = attributes.frame;
            node.persistent = true;
            // Reusing the old id keeps hashes and faults set on a Dock item valid across rebuilds;
            // a new key takes the next number.
            const quint64 id = previousIds.contains(key) ? previousIds.value(key) : ++m_lastId;
            m_nodes.insert(id, node);
            m_idsByKey.insert(key, id);
            if (parent == 0) {
                m_topLevel.append(id);
            } else {
                m_nodes[parent].children.append(id);
            }
            return id;
        };
        // The list is added before its items, so each item's parent already exists when the item
        // is attached.
        const quint64 list = add(QStringLiteral("dock/list"), 0,
                                 container(QStringLiteral("AXList"), QStringLiteral("dock.list"), layout.strip));
        for (const DockLayout::Item &item : layout.items) {
            Attributes attributes =
                container(QStringLiteral("AXDockItem"), QStringLiteral("dock.item.%1").arg(item.index), item.frame);
            attributes.subrole = QStringLiteral("AXApplicationDockItem");
            attributes.title = item.item.title;
            add(dockItemKey(item.index), list, attributes);
        }
    }
    dropFaultsOfGoneElements();
}

void AccessibilityTree::clear()
{
    // Persistent Dock nodes survive. m_idsByKey then keeps only entries whose id still exists,
    // which leaves just the Dock keys. Thumbnail identities are not touched.
    for (auto it = m_nodes.begin(); it != m_nodes.end();) {
        it = it->persistent ? std::next(it) : m_nodes.erase(it);
    }
    m_topLevel.removeIf([this](quint64 id) { return !m_nodes.contains(id); });
    m_idsByKey.removeIf([this](const QHash<QString, quint64>::iterator &entry) { return !m_nodes.contains(*entry); });
    m_servingPid = 0;
    clearFaults();
}

// Spaces still in the scenario keep their identity. Every other identity is forgotten, so a space
// that later returns under the same key gets a new one.
void AccessibilityTree::forgetIdentitiesOfGoneSpaces(const Scenario &scenario)
{
    QSet<QString> present;
    for (const HostDisplay &display : scenario.displays) {
        for (const HostSpace &space : display.spaces) {
            present.insert(thumbnailKey(display.uuid, space.managedSpaceId));
        }
    }
    m_identities.removeIf(
        [&present](const QHash<QString, quint64>::iterator &entry) { return !present.contains(entry.key()); });
}

void AccessibilityTree::renewIdentities()
{
    // Every thumbnail takes a new identity at the next build, which changes its hash even when its
    // node id stays the same.
    m_identities.clear();
}

AttributeAnswer AccessibilityTree::read(const Element &element, const QString &attribute,
                                        const RunningApplication &application)
{
    // Answers come from three sources in order: queued scripted answers, each used once; then
    // fixed answers; then computed ones. For example, two queued answers plus a fixed one yield
    // the two queued answers first and the fixed one on every later read.
    if (auto scripted = m_scriptedAnswers.find(element); scripted != m_scriptedAnswers.end()) {
        if (auto queue = scripted->find(attribute); queue != scripted->end() && !queue->isEmpty()) {
            return queue->takeFirst();
        }
    }
    if (const auto answers = m_answers.constFind(element); answers != m_answers.cend()) {
        if (const auto answer = answers->constFind(attribute); answer != answers->cend()) {
            return *answer;
        }
    }
    // Application elements need no node. They answer four attributes, their children being the
    // top-level nodes of that pid, and report every other attribute as unsupported.
    if (element.isApplication()) {
        if (attribute == QLatin1String("AXRole")) {
            return AttributeAnswer::of(Value(QStringLiteral("AXApplication")));
        }
        if (attribute == QLatin1String("AXRoleDescription")) {
            return AttributeAnswer::of(Value(QStringLiteral("application")));
        }
        if (attribute == QLatin1String("AXTitle")) {
            return AttributeAnswer::of(Value(application.localizedName));
        }
        if (attribute == childrenAttribute) {
            return AttributeAnswer::of(Value(elementValues(topLevel(element.pid))));
        }
        return AttributeAnswer::failure(AXErrorCode::AttributeUnsupported);
    }
    // One lookup per read: readers ask for many attributes of thousands of nodes.
    const auto found = m_nodes.constFind(element.node);
    // The pid must match as well, so an element naming an existing node id under another process
    // is invalid.
    if (found == m_nodes.cend() || found->pid != element.pid) {
        return AttributeAnswer::failure(AXErrorCode::InvalidElement);
    }
    const Node &node = *found;
    if (attribute == childrenAttribute) {
        return AttributeAnswer::of(Value(elementValues(this->children(element))));
    }
    if (attribute == parentAttribute) {
        return AttributeAnswer::of(Value(Element{node.pid, node.parent}));
    }
    for (const auto &[name, value] : node.attributes) {
        if (name == attribute) {
            // An attribute stored with a null value answers NoValue, not unsupported.
            return value.isNull() ? AttributeAnswer::failure(AXErrorCode::NoValue) : AttributeAnswer::of(value);
        }
    }
    return AttributeAnswer::failure(AXErrorCode::AttributeUnsupported);
}

AttributeAnswer AccessibilityTree::readNames(const Element &element) const
{
    // Only a fixed names answer overrides the computed list. Fixed or scripted attribute answers
    // do not change the names, so the names can list an attribute that reads as unsupported, or
    // leave out one that reads with a value.
    if (const auto answer = m_namesAnswers.constFind(element); answer != m_namesAnswers.cend()) {
        return *answer;
    }
    ValueList names;
    if (element.isApplication()) {
        for (const char *name : {"AXRole", "AXRoleDescription", "AXTitle", "AXChildren"}) {
            names.append(Value(QString::fromLatin1(name)));
        }
        return AttributeAnswer::of(Value(names));
    }
    const auto found = m_nodes.constFind(element.node);
    if (found == m_nodes.cend() || found->pid != element.pid) {
        return AttributeAnswer::failure(AXErrorCode::InvalidElement);
    }
    names.reserve(found->attributes.size());
    for (const auto &attribute : found->attributes) {
        names.append(Value(attribute.first));
    }
    return AttributeAnswer::of(Value(names));
}

AttributeAnswer AccessibilityTree::elementAt(qint32 treePid, const QPointF &point) const
{
    // Hit regions are tried in the order they were added, and the first containing the point wins.
    // They take precedence over the tree and apply to any pid. An answer without an element
    // returns only its error.
    for (const auto &[region, answer] : m_hitAnswers) {
        if (region.contains(point)) {
            return AttributeAnswer{answer.error,
                                   answer.element ? std::optional<Value>(Value(*answer.element)) : std::nullopt};
        }
    }
    // Later siblings are drawn over earlier ones, so the search takes the last child that contains the point.
    std::optional<quint64> found;
    QList<quint64> candidates;
    // The descent starts at the top-level nodes of treePid and goes down one level per round,
    // ending at the deepest node whose frame holds the point. A child lying outside its parent's
    // frame is never reached.
    std::copy_if(m_topLevel.cbegin(), m_topLevel.cend(), std::back_inserter(candidates),
                 [&](quint64 id) { return nodeAt(id).pid == treePid; });
    while (true) {
        const auto hit = std::find_if(candidates.crbegin(), candidates.crend(), [&](quint64 id) {
            const std::optional<QRectF> &frame = nodeAt(id).frame;
            return frame && frame->contains(point);
        });
        if (hit == candidates.crend()) {
            break;
        }
        found = *hit;
        candidates = nodeAt(*hit).children;
    }
    // NoValue when no top-level node of that pid contains the point.
    if (!found) {
        return AttributeAnswer::failure(AXErrorCode::NoValue);
    }
    // The redirect applies only while its target still exists; otherwise the desktop thumbnail
    // itself is returned.
    if (const quint64 redirect = nodeAt(*found).hitRedirect; redirect != 0 && m_nodes.contains(redirect)) {
        found = redirect;
    }
    return AttributeAnswer::of(Value(Element{nodeAt(*found).pid, *found}));
}

quint64 AccessibilityTree::hash(const Element &element) const
{
    if (const auto hash = m_hashes.constFind(element); hash != m_hashes.cend()) {
        return *hash;
    }
    // Application elements take the upper half of the input range, nodes the lower (their ids stay far below).
    if (element.isApplication()) {
        return scatter(m_identitySeed + (0x80000000U | quint32(element.pid)));
    }
    const auto node = m_nodes.constFind(element.node);
    // Thumbnails hash by identity, so their hash survives a change of node id. Every other node,
    // and any element whose node is gone, hashes by its node id.
    const quint64 input = node != m_nodes.cend() && node->identity != 0 ? node->identity : element.node;
    return scatter(m_identitySeed + quint32(input));
}

QList<Element> AccessibilityTree::elementsWithIdentifier(const QString &identifier) const
{
    QList<Element> found;
    // Depth-first pre-order: each node's children go in front of the remaining queue. Results
    // therefore come in tree order, across every pid.
    QList<quint64> pending = m_topLevel;
    while (!pending.isEmpty()) {
        const quint64 id = pending.takeFirst();
        const Node &node = nodeAt(id);
        for (const auto &[name, value] : node.attributes) {
            if (name == QLatin1String("AXIdentifier") && value.toString() == identifier) {
                found.append(Element{node.pid, id});
            }
        }
        pending = node.children + pending;
    }
    return found;
}

std::optional<Element> AccessibilityTree::elementForKey(const QString &key) const
{
    // A missing key reads as 0, which counts as absent.
    const quint64 id = m_idsByKey.value(key);
    if (id == 0 || !m_nodes.contains(id)) {
        return std::nullopt;
    }
    return Element{nodeAt(id).pid, id};
}

std::optional<QString> AccessibilityTree::keyOf(const Element &element) const
{
    if (element.isApplication() || !exists(element)) {
        return std::nullopt;
    }
    return nodeAt(element.node).key;
}

QString AccessibilityTree::addButtonKey(const QUuid &displayUuid)
{
    return QStringLiteral("display:%1/add").arg(Screens::uuidString(displayUuid));
}

QString AccessibilityTree::dockItemKey(int index)
{
    return QStringLiteral("dock/item:%1").arg(index);
}

// Display UUID plus managed space id names a thumbnail both in m_idsByKey and in the identities
// map.
QString AccessibilityTree::thumbnailKey(const QUuid &displayUuid, quint64 managedSpaceId)
{
    return QStringLiteral("display:%1/space:%2").arg(Screens::uuidString(displayUuid)).arg(managedSpaceId);
}

void AccessibilityTree::setAnswer(const Element &element, const QString &attribute, const AttributeAnswer &answer)
{
    // A fixed answer replaces any earlier one for this element and attribute, and read returns it
    // on every call until faults are cleared.
    m_answers[element].insert(attribute, answer);
}

void AccessibilityTree::scriptAnswers(const Element &element, const QString &attribute,
                                      const QList<AttributeAnswer> &answers)
{
    // New answers queue behind any still pending; read returns each one once.
    m_scriptedAnswers[element][attribute].append(answers);
}

void AccessibilityTree::setNamesAnswer(const Element &element, const AttributeAnswer &answer)
{
    m_namesAnswers.insert(element, answer);
}

void AccessibilityTree::setHash(const Element &element, quint64 hash)
{
    m_hashes.insert(element, hash);
}

void AccessibilityTree::addHitAnswer(const QRectF &region, const HitAnswer &answer)
{
    // Regions are appended, so where regions overlap the earlier one wins.
    m_hitAnswers.append({region, answer});
}

void AccessibilityTree::clearHitAnswers()
{
    m_hitAnswers.clear();
}

std::optional<Element> AccessibilityTree::append(const Element &parent, const ScriptedNode &scripted)
{
    // The parent must be an application element or an existing node. The new node survives Mission
    // Control rebuilds while its parent does, and clearFaults removes it.
    if (!parent.isApplication() && !exists(parent)) {
        return std::nullopt;
    }
    Node node;
    node.pid = parent.pid;
    node.parent = parent.node;
    // Scripted nodes have no subrole or selection state, and report their frame's top-left as
    // their position.
    node.attributes = attributeList(Attributes{.role = scripted.role,
                                               .identifier = scripted.identifier,
                                               .title = scripted.title,
                                               .frame = scripted.frame,
                                               .extra = scripted.attributes});
    node.frame = scripted.frame;
    node.scripted = true;
    // Scripted ids come from the same counter as built nodes, so they never clash and are always
    // larger than earlier ids. The rebuild's parent-first ordering relies on this.
    const quint64 id = ++m_lastId;
    m_nodes.insert(id, node);
    if (parent.isApplication()) {
        m_topLevel.append(id);
    } else {
        m_nodes[parent.node].children.append(id);
    }
    return Element{node.pid, id};
}

QList<Element> AccessibilityTree::children(const Element &element) const
{
    if (element.isApplication()) {
        return topLevel(element.pid);
    }
    QList<Element> elements;
    const auto found = m_nodes.constFind(element.node);
    if (found == m_nodes.cend() || found->pid != element.pid) {
        return elements;
    }
    elements.reserve(found->children.size());
    for (const quint64 child : found->children) {
        elements.append(Element{nodeAt(child).pid, child});
    }
    return elements;
}

std::optional<QRectF> AccessibilityTree::frameOf(const Element &element) const
{
    if (element.isApplication() || !exists(element)) {
        return std::nullopt;
    }
    return nodeAt(element.node).frame;
}

void AccessibilityTree::clearFaults()
{
    // Unlike clear, this leaves the Mission Control and Dock nodes and the serving pid in place.
    // Hit answers are not cleared here either.
    m_answers.clear();
    m_scriptedAnswers.clear();
    m_namesAnswers.clear();
    m_hashes.clear();
    // Scripted nodes are faults too.
    for (auto it = m_nodes.begin(); it != m_nodes.end();) {
        it = it->scripted ? m_nodes.erase(it) : std::next(it);
    }
    m_topLevel.removeIf([this](quint64 id) { return !m_nodes.contains(id); });
    for (Node &node : m_nodes) {
        node.children.removeIf([this](quint64 id) { return !m_nodes.contains(id); });
    }
}

quint64 AccessibilityTree::addNode(Node node, QHash<QString, quint64> &keptIds)
{
    // A key met twice in one build (two displays sharing a UUID) must not merge two nodes into one.
    quint64 id = keptIds.contains(node.key) ? 0 : m_idsByKey.value(node.key);
    if (id == 0) {
        // A key not in m_idsByKey, or one already used in this build, takes a fresh id.
        id = ++m_lastId;
    }
    keptIds.insert(node.key, id);
    const quint64 parent = node.parent;
    m_nodes.insert(id, std::move(node));
    if (parent == 0) {
        m_topLevel.append(id);
    } else {
        m_nodes[parent].children.append(id);
    }
    return id;
}

const AccessibilityTree::Node &AccessibilityTree::nodeAt(quint64 id) const
{
    const auto node = m_nodes.constFind(id);
    // Callers must pass ids that exist; only builds with assertions enabled check this.
    Q_ASSERT(node != m_nodes.cend());
    return *node;
}

bool AccessibilityTree::exists(const Element &element) const
{
    const auto node = m_nodes.constFind(element.node);
    return node != m_nodes.cend() && node->pid == element.pid;
}

QList<Element> AccessibilityTree::topLevel(qint32 pid) const
{
    QList<Element> elements;
    // Top-level order is insertion order, which elementAt treats as drawing order.
    for (const quint64 id : m_topLevel) {
        if (nodeAt(id).pid == pid) {
            elements.append(Element{pid, id});
        }
    }
    return elements;
}

void AccessibilityTree::dropFaultsOfGoneElements()
{
    // Application elements never count as gone, so faults set on them remain until clearFaults.
    const auto gone = [this](const Element &element) { return !element.isApplication() && !exists(element); };
    for (auto it = m_answers.begin(); it != m_answers.end();) {
        it = gone(it.key()) ? m_answers.erase(it) : std::next(it);
    }
    for (auto it = m_scriptedAnswers.begin(); it != m_scriptedAnswers.end();) {
        it = gone(it.key()) ? m_scriptedAnswers.erase(it) : std::next(it);
    }
    for (auto it = m_namesAnswers.begin(); it != m_namesAnswers.end();) {
        it = gone(it.key()) ? m_namesAnswers.erase(it) : std::next(it);
    }
    for (auto it = m_hashes.begin(); it != m_hashes.end();) {
        it = gone(it.key()) ? m_hashes.erase(it) : std::next(it);
    }
}

} // namespace PlatformHost
