#pragma once

#include "PlatformHost/HostControlCommands.h"
#include "PlatformHost/SimulatedDesktop.h"
#include "Support/VirtualScheduler.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPointF>
#include <QWidget>

#include <optional>

// Drives the application's windows as an outside script does through `scripts/host-control`: it finds widgets in
// the host's "windows" listing (by object name or text) and clicks their centres with the host's "click", which
// goes through every event tap to whatever window is under the pointer.
class HostScript
{
public:
    HostScript(PlatformHost::SimulatedDesktop &desktop, TestSupport::VirtualScheduler &scheduler)
        : m_commands(desktop)
        , m_scheduler(scheduler)
    {}

    // Puts `page` up as one of the application's windows, as the popover shows its pages.
    static void show(QWidget &page)
    {
        page.setWindowFlag(Qt::FramelessWindowHint);
        page.move(40, 40);
        page.show();
    }

    QJsonObject run(const QJsonObject &request)
    {
        std::optional<QJsonObject> answer;
        m_commands.execute(request, [&answer](const QJsonObject &reply) { answer = reply; });
        for (int turn = 0; !answer && turn < 100; ++turn) {
            m_scheduler.runPending();
        }
        return answer.value_or(QJsonObject{{QStringLiteral("ok"), false}});
    }

    // The listed widget whose `field` ("objectName" or "text") is `value`, among every visible window's widgets.
    std::optional<QJsonObject> widget(const QString &value, const QString &field = QStringLiteral("objectName"))
    {
        const QJsonArray windows =
            run({{QStringLiteral("command"), QStringLiteral("windows")}}).value(QStringLiteral("windows")).toArray();
        for (const QJsonValue &window : windows) {
            for (const QJsonValue &entry : window.toObject().value(QStringLiteral("widgets")).toArray()) {
                if (entry.toObject().value(field).toString() == value) {
                    return entry.toObject();
                }
            }
        }
        return std::nullopt;
    }

    bool isListed(const QString &value, const QString &field = QStringLiteral("objectName"))
    {
        return widget(value, field).has_value();
    }

    // Clicks the centre of the listed widget; false when none is listed.
    bool click(const QString &value, const QString &field = QStringLiteral("objectName"))
    {
        const std::optional<QJsonObject> entry = widget(value, field);
        if (!entry) {
            return false;
        }
        const QJsonArray frame = entry->value(QStringLiteral("geometry")).toArray();
        const QPointF centre(frame.at(0).toDouble() + frame.at(2).toDouble() / 2,
                             frame.at(1).toDouble() + frame.at(3).toDouble() / 2);
        return run({{QStringLiteral("command"), QStringLiteral("click")},
                    {QStringLiteral("x"), centre.x()},
                    {QStringLiteral("y"), centre.y()}})
            .value(QStringLiteral("ok"))
            .toBool();
    }

private:
    PlatformHost::HostControlCommands m_commands;
    TestSupport::VirtualScheduler &m_scheduler;
};
