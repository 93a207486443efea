#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QRect>
#include <QRectF>

#include <functional>
#include <optional>

class QMetaObject;
class QWidget;
class QWindow;

namespace PlatformHost {

class SimulatedDesktop;

// The commands the host takes from outside the process, one JSON object each, answered by one JSON object: {"ok":
// true, …} or {"ok": false, "error": "…"}. Every argument is checked for its type and range and unknown keys are
// refused; the commands only drive the simulated desktop: none names a file or runs anything.
//
//   {"command": "open-mission-control"} / {"command": "close-mission-control"}
//   {"command": "spaces"}                          displays, their Spaces and current Space
//   {"command": "switch-space", "display": D, "index": I}
//   {"command": "add-space", "display": D}         answers the new Space's "index"
//   {"command": "remove-space", "display": D, "index": I}
//   {"command": "thumbnails"}                      the thumbnails' frames while Mission Control is open
//   {"command": "windows"}                         the process's visible top-level windows and their widgets
//   {"command": "status-items"}                    the menu bar's status items: label, tool tip, image, frame
//   {"command": "opened-urls"}                     the links the workspace opened, oldest first
//   {"command": "click", "x": X, "y": Y}           a person's click, through every tap
//   {"command": "type", "text": "…"}               a person's typing, one key stroke per user-perceived character
//   {"command": "key", "name": "Return"}           Return, Escape, Tab, Delete, Space, a letter or a digit
//   {"command": "trust", "trusted": true}
//   {"command": "churn-identities"}                every desktop's accessibility identity is new at the next opening
//   {"command": "os-version", …}                   refused: the scenario fixes the version for a run
//
// Coordinates and frames are screen pixels with the origin at the top-left of the first display, as a person sees
// them (the event system's global coordinates). Input commands answer once their events were delivered. Main
// thread.
class HostControlCommands
{
public:
    using Reply = std::function<void(const QJsonObject &)>;

    explicit HostControlCommands(SimulatedDesktop &desktop);

    // Answers through `reply`, at once or after the posted events reached their targets.
    void execute(const QJsonObject &request, const Reply &reply);
    // Gives now the answers of input whose events have all been delivered, as the host ends.
    void answerDeliveredInput();

    static QJsonObject failure(const QString &message);

private:
    // What a `windows` answer says of one widget.
    struct WidgetFacts
    {
        QString objectName;
        QString className;
        QString accessibleName;
        QRectF geometry;
        std::optional<QString> text;
        friend bool operator==(const WidgetFacts &, const WidgetFacts &) = default;
    };
    struct DescribedWidget
    {
        WidgetFacts facts;
        QJsonObject entry;
    };
    // What a `windows` answer says of one window, its widgets' entries aside.
    struct WindowFacts
    {
        QString title;
        QRect geometry;
        bool host = false;
        int level = 0;
        quint64 collectionBehavior = 0;
        std::optional<QString> objectName;
        QList<const QWidget *> widgets;
        friend bool operator==(const WindowFacts &, const WindowFacts &) = default;
    };
    struct DescribedWindow
    {
        WindowFacts facts;
        QJsonObject entry;
    };
    // A widget class's name and the indexes of the properties read from its widgets (-1: none).
    struct WidgetClass
    {
        QString className;
        int text = -1;
        int echoMode = -1;
    };

    QJsonObject spaces() const;
    QJsonObject thumbnails() const;
    QJsonObject windows();
    // Sets `changed` when the widget's entry is not the one the last answer gave.
    QJsonObject describeWidget(const QWidget *widget, QHash<const QWidget *, DescribedWidget> &described,
                               bool &changed);
    QJsonObject statusItems() const;

    SimulatedDesktop &m_desktop;
    // The windows and widgets of the last `windows` answer: one found unchanged keeps its entry.
    QHash<const QWindow *, DescribedWindow> m_describedWindows;
    QHash<const QWidget *, DescribedWidget> m_describedWidgets;
    QHash<const QMetaObject *, WidgetClass> m_widgetClasses;
};

} // namespace PlatformHost
