#pragma once

#include <QImage>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace Corvane {

// Who made the application and which version runs: what the about page shows.
struct InspectorProduct
{
    QString name;
    QString version;
    QString designer;
    QUrl designerWebsite;
    QUrl productWebsite;
    // The application's icon; none draws no icon.
    std::optional<QImage> icon;

    bool operator==(const InspectorProduct &) const = default;
};

// Where a page sits: as a drill-in page of the menu-bar popover, whose Back button calls `onBack`, or embedded
// in another page, with no header and no Back button.
struct InspectorPresentation
{
    enum class Kind { trayDrillIn, embedded };

    static InspectorPresentation trayDrillIn(std::function<void()> onBack) { return {Kind::trayDrillIn, onBack}; }
    static InspectorPresentation embedded() { return {Kind::embedded, {}}; }

    Kind kind = Kind::embedded;
    std::function<void()> onBack;
};

} // namespace Corvane
