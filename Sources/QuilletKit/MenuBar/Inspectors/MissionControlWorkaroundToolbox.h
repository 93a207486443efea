#pragma once

#include "QuilletKit/MissionControl/MissionControlWorkaround.h"

#include <QHash>
#include <QWidget>

class QLabel;

namespace QuilletKit {

class AppRuntime;
class SwitchToggle;

// The settings page's section for the version-27 Mission Control workarounds: one switch card per workaround,
// on while the runtime's saved set holds it. A switch goes straight to the runtime, which stores it and hands the
// pointer interception the new set; the cards follow the saved set whoever changed it. Holds no state of its own.
class MissionControlWorkaroundToolbox : public QWidget
{
    Q_OBJECT

public:
    explicit MissionControlWorkaroundToolbox(AppRuntime &runtime, QWidget *parent = nullptr);
    ~MissionControlWorkaroundToolbox() override;

    SwitchToggle *workaroundSwitch(MissionControlWorkaround workaround) const;
    QLabel *workaroundTitle(MissionControlWorkaround workaround) const;

private:
    struct Card
    {
        SwitchToggle *toggle = nullptr;
        QLabel *title = nullptr;
    };

    QWidget *workaroundCard(MissionControlWorkaround workaround, const QString &title, const QString &icon,
                            const QString &description);
    void render();

    AppRuntime &m_runtime;
    QHash<MissionControlWorkaround, Card> m_cards;
};

} // namespace QuilletKit
