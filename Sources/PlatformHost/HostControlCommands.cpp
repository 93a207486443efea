/*
 * Turns JSON requests from the host's control channel into actions on the simulated desktop and
 * into JSON replies. execute dispatches on "command" and reads each argument through Arguments,
 * which checks its type and range and refuses keys nobody read. A Failure thrown anywhere in the
 * dispatch becomes an {"ok": false} reply prefixed with the command name. Input commands reply
 * only once the event services report delivery, and that work is run by answerDeliveredInput. The
 * windows listing keeps each window's and widget's entry between calls, so entries whose facts
 * have not changed reuse their JSON.
 */
#include "PlatformHost/HostControlCommands.h"

#include "PlatformHost/Geometry.h"
#include "PlatformHost/SimulatedDesktop.h"

#include <QApplication>
#include <QHash>
#include <QJsonArray>
#include <QMetaProperty>
#include <QSet>
#include <QWidget>
#include <QWindow>

#include <cmath>

namespace PlatformHost {

namespace {

// Upper bound, in QString characters, on the text the "type" command accepts.
constexpr int maximumTypedLength = 1000;
// Far beyond any screen, yet small enough that every coordinate stays exact.
constexpr double coordinateLimit = 1e6;

// Thrown by argument checks and command bodies, and caught only in execute.
struct Failure
{
    QString message;
};

// The arguments of one request: each read checks its type and range; `finish` refuses keys nobody read.
class Arguments
{
public:
    explicit Arguments(const QJsonObject &request)
        : m_request(request)
    {
        // execute reads "command" itself, so it is marked read up front; otherwise finish would
        // refuse every request.
        m_read.insert(QStringLiteral("command"));
    }

    qint64 integer(const QString &key, qint64 minimum, qint64 maximum)
    {
        const QJsonValue value = take(key);
        const double number = value.toDouble(std::nan(""));
        // isDouble rejects strings such as "2", and the trunc test rejects 2.5 while accepting
        // 2.0. If maximum is below minimum, for example for a display with no spaces, every value
        // fails.
        if (!value.isDouble() || std::trunc(number) != number || number < double(minimum) || number > double(maximum)) {
            throw Failure{
                QStringLiteral("\"%1\" must be a whole number from %2 to %3").arg(key).arg(minimum).arg(maximum)};
        }
        // The check above ensures the number is whole and within the qint64 range, so the cast
        // loses nothing.
        return qint64(number);
    }

    double coordinate(const QString &key)
    {
        const QJsonValue value = take(key);
        // Infinite and NaN values are refused, as is anything whose magnitude exceeds the limit in
        // either direction.
        if (!value.isDouble() || !std::isfinite(value.toDouble()) || std::abs(value.toDouble()) > coordinateLimit) {
            throw Failure{QStringLiteral("\"%1\" must be a number of screen pixels").arg(key)};
        }
        return value.toDouble();
    }

    QString text(const QString &key, int maximumLength)
    {
        const QJsonValue value = take(key);
        // The limit counts QString code units, so a character outside the Basic Multilingual Plane
        // counts as two.
        if (!value.isString() || value.toString().size() > maximumLength) {
            throw Failure{QStringLiteral("\"%1\" must be a text of at most %2 characters").arg(key).arg(maximumLength)};
        }
        return value.toString();
    }

    bool boolean(const QString &key)
    {
        const QJsonValue value = take(key);
        // Only JSON true and false are accepted; 0, 1 and the string "true" all fail.
        if (!value.isBool()) {
            throw Failure{QStringLiteral("\"%1\" must be true or false").arg(key)};
        }
        return value.toBool();
    }

    // Call this after every read and before acting. Because execute calls finish before touching
    // the desktop, a misspelled key fails the whole request without changing anything.
    void finish() const
    {
        for (auto it = m_request.constBegin(); it != m_request.constEnd(); ++it) {
            if (!m_read.contains(it.key())) {
                throw Failure{QStringLiteral("unknown argument \"%1\"").arg(it.key())};
            }
        }
    }

private:
    QJsonValue take(const QString &key)
    {
        if (!m_request.contains(key)) {
            throw Failure{QStringLiteral("missing argument \"%1\"").arg(key)};
        }
        // The key is marked read before its value is checked. That does no harm, because a failed
        // check throws and the request ends there.
        m_read.insert(key);
        return m_request.value(key);
    }

    QJsonObject m_request;
    QSet<QString> m_read;
};

QJsonArray rectangle(const QRectF &rect)
{
    // A rectangle is sent as [x, y, width, height].
    return QJsonArray{rect.x(), rect.y(), rect.width(), rect.height()};
}

QJsonObject success(QJsonObject fields = {})
{
    // This overwrites any "ok" field the caller passed in.
    fields.insert(QStringLiteral("ok"), true);
    return fields;
}

// As QObject::property(name), with the class's property already looked up.
QVariant readProperty(const QObject *object, int index, const char *name)
{
    // A non-negative index comes from indexOfProperty and reads the declared property through the
    // meta-object, without a lookup by name.
    if (index >= 0) {
        return object->metaObject()->property(index).read(object);
    }
    // An object with no dynamic properties cannot hold one by this name, so the name lookup is
    // skipped and an invalid QVariant is returned.
    return object->dynamicPropertyNames().isEmpty() ? QVariant() : object->property(name);
}

} // namespace

HostControlCommands::HostControlCommands(SimulatedDesktop &desktop)
    : m_desktop(desktop)
{}

QJsonObject HostControlCommands::failure(const QString &message)
{
    return QJsonObject{{QStringLiteral("ok"), false}, {QStringLiteral("error"), message}};
}

// Every path ends in one reply: directly, from the catch below, or later through whenDelivered for
// the input commands.
void HostControlCommands::execute(const QJsonObject &request, const Reply &reply)
{
    const QJsonValue command = request.value(QStringLiteral("command"));
    if (!command.isString()) {
        // No name is known yet, so this failure carries no command prefix.
        reply(failure(QStringLiteral("a request needs a \"command\" text")));
        return;
    }
    const QString name = command.toString();
    const int displays = int(m_desktop.scenario().displays.size());
    // This relies on display having already passed its range check; otherwise at() would read
    // outside the list.
    const auto spaceCount = [this](qint64 display) {
        return qint64(m_desktop.scenario().displays.at(int(display)).spaces.size());
    };
    try {
        Arguments arguments(request);
        EventServices &events = m_desktop.events();
        // The callback holds its own copy of reply, so it outlives this call, and the success
        // reply goes out once the input is delivered rather than when it is posted.
        const auto afterDelivery = [&events, reply] { events.whenDelivered([reply] { reply(success()); }); };
        if (name == QLatin1String("open-mission-control") || name == QLatin1String("close-mission-control")) {
            arguments.finish();
            if (name == QLatin1String("open-mission-control")) {
                m_desktop.openMissionControl();
            } else {
                m_desktop.closeMissionControl();
            }
            // The reply reports the state after the call, so opening Mission Control when it is
            // already open still answers true.
            reply(success({{QStringLiteral("missionControlOpen"), m_desktop.isMissionControlOpen()}}));
        } else if (name == QLatin1String("spaces")) {
            arguments.finish();
            reply(spaces());
        } else if (name == QLatin1String("switch-space") || name == QLatin1String("remove-space")) {
            const qint64 display = arguments.integer(QStringLiteral("display"), 0, displays - 1);
            // The index is read after the display because its range depends on that display's
            // space count. A display with no spaces rejects every index.
            const qint64 index = arguments.integer(QStringLiteral("index"), 0, spaceCount(display) - 1);
            arguments.finish();
            if (name == QLatin1String("switch-space")) {
                m_desktop.switchToSpace(int(display), int(index));
            } else if (!m_desktop.removeSpace(int(display), int(index))) {
                // The arguments passed their checks, but the desktop still refuses to remove a
                // display's last desktop space.
                throw Failure{QStringLiteral("a display keeps its last desktop")};
            }
            reply(spaces());
        } else if (name == QLatin1String("add-space")) {
            const qint64 display = arguments.integer(QStringLiteral("display"), 0, displays - 1);
            arguments.finish();
            // If addDesktop answers none, the reply carries index -1.
            const std::optional<int> index = m_desktop.addDesktop(int(display));
            reply(success({{QStringLiteral("display"), display}, {QStringLiteral("index"), index.value_or(-1)}}));
        } else if (name == QLatin1String("thumbnails")) {
            arguments.finish();
            reply(thumbnails());
        } else if (name == QLatin1String("windows")) {
            arguments.finish();
            reply(windows());
        } else if (name == QLatin1String("status-items")) {
            arguments.finish();
            reply(statusItems());
        } else if (name == QLatin1String("opened-urls")) {
            arguments.finish();
            QJsonArray urls;
            for (const QUrl &url : m_desktop.openedUrls()) {
                urls.append(url.toString());
            }
            reply(success({{QStringLiteral("urls"), urls}}));
        } else if (name == QLatin1String("click")) {
            const QPointF point(arguments.coordinate(QStringLiteral("x")), arguments.coordinate(QStringLiteral("y")));
            arguments.finish();
            events.simulate_click(point);
            afterDelivery();
        } else if (name == QLatin1String("type")) {
            const QString text = arguments.text(QStringLiteral("text"), maximumTypedLength);
            arguments.finish();
            events.simulate_typing(text);
            afterDelivery();
        } else if (name == QLatin1String("key")) {
            const QString keyName = arguments.text(QStringLiteral("name"), 16);
            arguments.finish();
            // Unknown names answer none. The 16-character limit above only bounds the input; the
            // real check happens here.
            const std::optional<KeyStroke> stroke = keyStrokeForName(keyName);
            if (!stroke) {
                throw Failure{
                    QStringLiteral("no key \"%1\": use Return, Escape, Tab, Delete, Space, a letter or a digit")
                        .arg(keyName)};
            }
            events.simulate_keyStroke(*stroke);
            afterDelivery();
        } else if (name == QLatin1String("trust")) {
            const bool trusted = arguments.boolean(QStringLiteral("trusted"));
            arguments.finish();
            m_desktop.setProcessTrusted(trusted);
            // The reply reads the trust state back from the desktop instead of echoing the
            // argument.
            reply(success({{QStringLiteral("trusted"), m_desktop.isProcessTrusted()}}));
        } else if (name == QLatin1String("churn-identities")) {
            arguments.finish();
            m_desktop.churnIdentities();
            reply(success());
        } else if (name == QLatin1String("os-version")) {
            // The program reads the version once at its start, as it may on the platform, where the version cannot
            // change under a running program.
            throw Failure{QStringLiteral("the operating system's version is fixed for a run: set "
                                         "\"operatingSystemMajorVersion\" in the host's scenario "
                                         "($XDG_CONFIG_HOME/verrow-desktop-host/scenario.json) and start again")};
        } else {
            reply(failure(QStringLiteral("unknown command \"%1\"").arg(name)));
        }
    } catch (const Failure &failed) {
        // For example: switch-space: "index" must be a whole number from 0 to 2.
        reply(failure(name + QStringLiteral(": ") + failed.message));
    }
}

void HostControlCommands::answerDeliveredInput()
{
    // Runs the work queued for delivered events, which is where the replies deferred by
    // afterDelivery are sent.
    m_desktop.events().runDeliveredWork();
}

QJsonObject HostControlCommands::spaces() const
{
    // The scenario is copied once, so every field of the answer comes from the same state.
    const Scenario scenario = m_desktop.scenario();
    const qreal primaryTop = m_desktop.primaryTop();
    QJsonArray displays;
    // Desktop numbering runs across all displays in order. Full-screen spaces keep their own title
    // and do not advance the count. With display 0 holding [desktop, full screen, desktop] and
    // display 1 holding [desktop], the titles are Desktop 1, the space's title, Desktop 2 and
    // Desktop 3.
    int desktopNumber = 0;
    for (int d = 0; d < scenario.displays.size(); ++d) {
        const HostDisplay &display = scenario.displays.at(d);
        QJsonArray spaces;
        for (int s = 0; s < display.spaces.size(); ++s) {
            const HostSpace &space = display.spaces.at(s);
            const bool isDesktop = space.type == SpaceType::Desktop;
            spaces.append(QJsonObject{
                {QStringLiteral("index"), s},
                {QStringLiteral("managedSpaceID"), qint64(space.managedSpaceId)},
                {QStringLiteral("uuid"), Screens::uuidString(space.uuid)},
                {QStringLiteral("type"), isDesktop ? QStringLiteral("desktop") : QStringLiteral("fullScreen")},
                {QStringLiteral("title"), isDesktop ? QStringLiteral("Desktop %1").arg(++desktopNumber) : space.title},
                {QStringLiteral("windows"), int(space.windows.size())},
            });
        }
        // The display frame goes through flipped with primaryTop to convert between the two
        // coordinate systems. Thumbnail frames below are already in accessibility coordinates and
        // are sent as they are.
        displays.append(QJsonObject{
            {QStringLiteral("index"), d},
            {QStringLiteral("name"), display.name},
            {QStringLiteral("uuid"), Screens::uuidString(display.uuid)},
            {QStringLiteral("frame"), rectangle(flipped(display.frame, primaryTop))},
            {QStringLiteral("currentSpace"), display.currentSpace},
            {QStringLiteral("spaces"), spaces},
        });
    }
    return success({
        {QStringLiteral("displays"), displays},
        {QStringLiteral("activeDisplay"), scenario.activeDisplay},
        {QStringLiteral("missionControlOpen"), m_desktop.isMissionControlOpen()},
    });
}

QJsonObject HostControlCommands::thumbnails() const
{
    QJsonArray thumbnails;
    for (const MissionControlThumbnail &thumbnail : m_desktop.missionControlThumbnails()) {
        thumbnails.append(QJsonObject{
            {QStringLiteral("display"), thumbnail.displayIndex},
            {QStringLiteral("index"), thumbnail.spaceIndex},
            {QStringLiteral("managedSpaceID"), qint64(thumbnail.managedSpaceId)},
            {QStringLiteral("frame"), rectangle(thumbnail.accessibilityFrame)},
        });
    }
    return success({
        {QStringLiteral("missionControlOpen"), m_desktop.isMissionControlOpen()},
        {QStringLiteral("thumbnails"), thumbnails},
    });
}

QJsonObject HostControlCommands::windows()
{
    // Each window's widget: the first top-level widget that has it as its window.
    QHash<const QWindow *, const QWidget *> owners;
    // The widget lookup happens only in a widget application; otherwise no window has an owner and
    // no widgets are listed.
    if (qobject_cast<QApplication *>(QCoreApplication::instance())) {
        for (const QWidget *widget : QApplication::topLevelWidgets()) {
            if (const QWindow *window = widget->windowHandle(); window && !owners.contains(window)) {
                owners.insert(window, widget);
            }
        }
    }
    // Building an entry costs far more than reading what it says, and most windows and widgets are as the last
    // answer found them: those keep their entries. Only what this answer lists is kept for the next one.
    QHash<const QWindow *, DescribedWindow> describedWindows;
    QHash<const QWidget *, DescribedWidget> describedWidgets;
    QJsonArray windows;
    // Without a GUI application there are no windows, and the reply lists none.
    const QList<QWindow *> all = qobject_cast<QGuiApplication *>(QCoreApplication::instance())
                                     ? QGuiApplication::topLevelWindows()
                                     : QList<QWindow *>();
    for (QWindow *window : all) {
        // Hidden windows are skipped. Because only listed windows go into the new cache, a window
        // that is hidden loses its cached entry.
        if (!window->isVisible()) {
            continue;
        }
        const WindowRecord record = m_desktop.application().record(window);
        WindowFacts facts{window->title(),
                          window->geometry(),
                          Application::isHostWindow(window),
                          m_desktop.windowStack().levelOf(window),
                          record.collectionBehavior,
                          std::nullopt,
                          {}};
        // Child widgets are described before the window is compared, so a rebuilt widget entry
        // forces the window's entry to be rebuilt too.
        QList<QJsonObject> children;
        bool childrenChanged = false;
        if (const QWidget *owner = owners.value(window)) {
            facts.objectName = owner->objectName();
            for (const QWidget *child : owner->findChildren<QWidget *>()) {
                if (child->isVisible()) {
                    facts.widgets.append(child);
                    children.append(describeWidget(child, describedWidgets, childrenChanged));
                }
            }
        }
        const auto previous = m_describedWindows.constFind(window);
        // An entry is reused only if no child was rebuilt, a previous entry exists, and its facts
        // match. The facts include the list of visible child widgets, so a widget that appears or
        // disappears also forces a rebuild.
        if (!childrenChanged && previous != m_describedWindows.cend() && previous->facts == facts) {
            windows.append(previous->entry);
            describedWindows.insert(window, *previous);
            continue;
        }
        QJsonObject entry{
            {QStringLiteral("title"), facts.title},
            {QStringLiteral("geometry"), rectangle(facts.geometry)},
            {QStringLiteral("host"), facts.host},
            {QStringLiteral("level"), facts.level},
            {QStringLiteral("collectionBehavior"), qint64(facts.collectionBehavior)},
        };
        if (facts.objectName) {
            entry.insert(QStringLiteral("objectName"), *facts.objectName);
        }
        QJsonArray widgets;
        for (const QJsonObject &child : std::as_const(children)) {
            widgets.append(child);
        }
        entry.insert(QStringLiteral("widgets"), widgets);
        windows.append(entry);
        describedWindows.insert(window, DescribedWindow{std::move(facts), entry});
    }
    // The caches are swapped for what this answer saw, so an entry for a window or widget that was
    // not listed cannot be reused later.
    m_describedWindows = std::move(describedWindows);
    m_describedWidgets = std::move(describedWidgets);
    return success({{QStringLiteral("windows"), windows}});
}

QJsonObject HostControlCommands::describeWidget(const QWidget *widget,
                                                QHash<const QWidget *, DescribedWidget> &described, bool &changed)
{
    const QMetaObject *metaObject = widget->metaObject();
    // Each class's name and the indices of its "text" and "echoMode" properties are looked up once
    // per meta-object and kept.
    auto widgetClass = m_widgetClasses.find(metaObject);
    if (widgetClass == m_widgetClasses.end()) {
        widgetClass = m_widgetClasses.insert(metaObject, WidgetClass{QString::fromLatin1(metaObject->className()),
                                                                     metaObject->indexOfProperty("text"),
                                                                     metaObject->indexOfProperty("echoMode")});
    }
    WidgetFacts facts{widget->objectName(), widgetClass->className, widget->accessibleName(),
                      QRectF(widget->mapToGlobal(QPoint(0, 0)), widget->size()), std::nullopt};
    // A field that hides what was typed into it keeps it hidden here too.
    const QVariant echoMode = readProperty(widget, widgetClass->echoMode, "echoMode");
    const QVariant text = readProperty(widget, widgetClass->text, "text");
    // Text is reported only when it is a QString and the widget either has no echoMode property or
    // its mode is 0; any other mode leaves the text out.
    if (text.typeId() == QMetaType::QString && (!echoMode.isValid() || echoMode.toInt() == 0)) {
        facts.text = text.toString();
    }

    const auto previous = m_describedWidgets.constFind(widget);
    // The comparison is with the previous answer's cache. The hit still goes into this answer's
    // map so that it survives the swap.
    if (previous != m_describedWidgets.cend() && previous->facts == facts) {
        described.insert(widget, *previous);
        return previous->entry;
    }
    QJsonObject entry{
        {QStringLiteral("objectName"), facts.objectName},
        {QStringLiteral("className"), facts.className},
        {QStringLiteral("accessibleName"), facts.accessibleName},
        {QStringLiteral("geometry"), rectangle(facts.geometry)},
    };
    if (facts.text) {
        entry.insert(QStringLiteral("text"), *facts.text);
    }
    described.insert(widget, DescribedWidget{std::move(facts), entry});
    // changed is only ever set here, never cleared, so across a window's children it records
    // whether any of them was rebuilt.
    changed = true;
    return entry;
}

QJsonObject HostControlCommands::statusItems() const
{
    const StatusBar &bar = m_desktop.statusBar();
    QJsonArray items;
    // Geometry comes from the bar for every item. The label, tooltip and image size are added only
    // when the item has a button; the image size is in device-independent units.
    for (const StatusItem *item : bar.items()) {
        QJsonObject entry{
            {QStringLiteral("hasButton"), item->button() != nullptr},
            {QStringLiteral("geometry"), rectangle(bar.itemFrame(item))},
        };
        if (const StatusBarButton *button = item->button()) {
            const QSizeF size = button->image().deviceIndependentSize();
            entry.insert(QStringLiteral("accessibilityLabel"), button->accessibilityLabel());
            entry.insert(QStringLiteral("toolTip"), button->toolTip());
            entry.insert(QStringLiteral("imageSize"), QJsonArray{size.width(), size.height()});
        }
        items.append(entry);
    }
    return success({
        {QStringLiteral("menuBar"), rectangle(bar.frame())},
        {QStringLiteral("statusItems"), items},
    });
}

} // namespace PlatformHost
