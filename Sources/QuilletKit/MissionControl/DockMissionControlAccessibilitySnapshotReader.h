#pragma once

#include "QuilletKit/MissionControl/DockAccessibilityAPI.h"
#include "QuilletKit/MissionControl/MissionControlAccessibilitySnapshotReading.h"
#include "QuilletKit/MissionControl/MissionControlNativeDropStrip.h"
#include "QuilletKit/MissionControl/StubbedDockAccessibilityAPI.h"
#include "QuilletKit/Platform/Degradation.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace QuilletKit {

// Reads Mission Control's on-screen structure from the accessibility tree of the process that draws it (the Dock
// before operating-system version 27, the window manager from 27 on): one raw node per element with role, title,
// identifier, selection, a frame flipped into screen coordinates (y up), the display it belongs to, its hash text,
// printable attribute texts and whether its children stayed the same while its subtree was read. Also gives each
// display's row of thumbnails as a drop strip.
//
// The tree belongs to another process and is not trusted to be a tree: an element met a second time in one reading
// (a cycle) is not read again, and nothing deeper than maximumTreeDepth is read. Either marks the node where it
// happened and every ancestor as read inconsistently, so the strip's identities are refused and stored names stay.
//
// A value without state of its own: every reading starts from nothing. Readings block on the other process and are
// made off the main thread. Only its log lines remember: a reading repeats every few milliseconds while Mission
// Control is open, so each line is written once per Mission Control session, shared by the reader's copies.
class DockMissionControlAccessibilitySnapshotReader final
    : public MissionControlAccessibilitySnapshotReading
    , public MissionControlAccessibilityRawSnapshotReading
{
public:
    // Levels below the application element; Mission Control's real trees stay far shallower.
    static constexpr int maximumTreeDepth = 64;

    // Over the process's accessibility, for the running operating system's version.
    DockMissionControlAccessibilitySnapshotReader(std::shared_ptr<DockAccessibilityAPI> accessibility,
                                                  int operatingSystemMajorVersion);

    // Over the in-memory accessibility side.
    static DockMissionControlAccessibilitySnapshotReader
    create_null(StubbedDockAccessibilityAPI::Configuration configuration, int operatingSystemMajorVersion = 26);
    // Over the in-memory side: Mission Control closes. Does nothing over the system's side.
    void simulate_missionControlDismissal() const;

    // "com.apple.dock" below version 27, "com.apple.WindowManager" from 27 on.
    const QString &applicationBundleIdentifier() const { return m_applicationBundleIdentifier; }

    // None when Mission Control's process is not running. With attribute texts; frames flipped against the top of
    // the first screen's visible frame.
    std::optional<MissionControlRawAccessibilityNode> rawSnapshot() const override;
    std::optional<MissionControlAccessibilityNode> snapshot() const override;
    // Per screen with thumbnails, in screen order, the thumbnail frames left to right; frames flipped against the
    // first screen's full frame.
    QList<MissionControlNativeDropStrip> nativeDropStrips() const;

private:
    struct Reading;
    class SessionLines;

    std::optional<MissionControlRawAccessibilityNode> read(bool fullFrames, bool includingAttributeDiagnostics,
                                                           QList<IdentifiedScreen> *screensRead = nullptr) const;
    MissionControlRawAccessibilityNode makeRawNode(Reading &reading, const AccessibilityElementHandle &element,
                                                   const std::optional<QString> &parentIdentifier,
                                                   const std::optional<QString> &enclosingDisplayIdentifier, int depth,
                                                   bool &truncatedBelow) const;
    std::optional<QString> stringAttribute(const QString &name, const AccessibilityElementHandle &element) const;
    std::optional<bool> boolAttribute(const QString &name, const AccessibilityElementHandle &element) const;
    // Sets `rejected` when the geometry is there but unusable.
    std::optional<QRectF> frame(const std::optional<AccessibilityValue> &positionValue,
                                const std::optional<AccessibilityValue> &sizeValue,
                                const QList<IdentifiedScreen> &screens, bool positionIsCenter, bool &rejected) const;
    QMap<QString, QString> printableAttributeTexts(const AccessibilityElementHandle &element) const;
    std::optional<QString> printableAccessibilityValue(const AccessibilityValue &value) const;
    QString hashText(const AccessibilityElementHandle &element) const;

    Degradation::Boundary m_boundary =
        Degradation::boundary(QStringLiteral("DockMissionControlAccessibilitySnapshotReader"));
    std::shared_ptr<DockAccessibilityAPI> m_accessibility;
    QString m_applicationBundleIdentifier;
    std::shared_ptr<SessionLines> m_sessionLines;
};

} // namespace QuilletKit
