#pragma once

#include "QuilletKit/MissionControl/MissionControlThumbnailInspection.h"
#include "QuilletKit/Spaces/ActiveDesktopReader.h"

#include <QSet>
#include <QStringList>

namespace QuilletKit {

// Renders one inspected accessibility reading of Mission Control as text lines that show a person why the desktop
// thumbnails were or were not found: a summary, one line per selected thumbnail, every node below their common
// ancestor, the neighbourhood one level above it, and the band of framed nodes nearest the top of the screen.
//
// Text only: pure functions of their arguments that change no result, read nothing and log nothing. The two
// fields are carried for the frame service and read by no operation here.
class MissionControlThumbnailDiagnostics
{
public:
    MissionControlThumbnailDiagnostics(ActiveDesktopReader spaceReader, bool excludesFullScreenSpacePlaceholders);

    const ActiveDesktopReader &spaceReader() const { return m_spaceReader; }
    bool excludesFullScreenSpacePlaceholders() const { return m_excludesFullScreenSpacePlaceholders; }

    QStringList stripTreeDiagnostics(const StripSnapshotInspection &inspection) const;
    // At most 20 lines; none when no node has a frame.
    QStringList upperBandDiagnostics(const MissionControlAccessibilityNode &root) const;

private:
    struct SelectedKeys
    {
        QSet<QString> paths;
        QSet<QString> frames;
    };

    static QStringList contextDiagnostics(const MissionControlAccessibilityNode &node, const AccessibilityPath &path,
                                          const SelectedKeys &selected);
    static void appendSubtreeDiagnostics(QStringList &lines, const QString &scope,
                                         const MissionControlAccessibilityNode &node, AccessibilityPath &path,
                                         int depth, const SelectedKeys &selected);
    static QString diagnosticLine(const QString &scope, const MissionControlAccessibilityNode &node,
                                  const AccessibilityPath &path, int depth, const SelectedKeys &selected);

    ActiveDesktopReader m_spaceReader;
    bool m_excludesFullScreenSpacePlaceholders = false;
};

} // namespace QuilletKit
