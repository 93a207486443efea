/*
 * Builds the settings section for the Mission Control workarounds: a header, one switch card per
 * workaround and a closing caption. It keeps the switches in step with the runtime's saved
 * workaround set. A click on a switch only asks the runtime for the change. The runtime's change
 * signal runs render, which sets every switch and title colour from the saved set. The card hash
 * is filled during construction, so render and both lookups see all three cards once the
 * constructor returns.
 */
#include "QuilletKit/MenuBar/Inspectors/MissionControlWorkaroundToolbox.h"

#include "QuilletKit/MenuBar/Inspectors/SettingsCard.h"
#include "QuilletKit/MenuBar/Inspectors/SettingsText.h"
#include "QuilletKit/MenuBar/Inspectors/SwitchToggle.h"
#include "QuilletKit/Runtime/AppRuntime.h"

#include "Corvane/PlatformStyle.h"
#include "Corvane/SymbolIcon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace QuilletKit {

using namespace Corvane;

MissionControlWorkaroundToolbox::MissionControlWorkaroundToolbox(AppRuntime &runtime, QWidget *parent)
    : QWidget(parent)
    , m_runtime(runtime)
{
    setObjectName(QStringLiteral("settings.v27Toolbox"));
    auto *section = new QVBoxLayout(this);
    section->setContentsMargins(0, 0, 0, 0);
    section->setSpacing(12);

    auto *header = new QVBoxLayout;
    header->setSpacing(2);
    auto *titleRow = new QHBoxLayout;
    // The title and the version caption share a baseline and are pushed to opposite ends by the
    // stretch.
    titleRow->addWidget(SettingsText::sectionTitle(tr("V27 Toolbox"), this), 0, Qt::AlignBaseline);
    titleRow->addStretch(1);
    titleRow->addWidget(SettingsText::caption(tr("macOS 27"), this), 0, Qt::AlignBaseline);
    header->addLayout(titleRow);
    header->addWidget(SettingsText::caption(
        tr("Mission Control workarounds. Turn one off when a macOS update restores the native behavior."), this));
    section->addLayout(header);

    section->addWidget(workaroundCard(
        MissionControlWorkaround::nativeDesktopDrop, tr("Add desktops by dragging"), QStringLiteral("plus"),
        tr("Drag a window to either end of the desktop strip in Mission Control to add a desktop.")));
    section->addWidget(workaroundCard(MissionControlWorkaround::emptyDesktopClick, tr("Repair empty-desktop clicks"),
                                      QStringLiteral("scope"),
                                      tr("Clicking an empty desktop in Mission Control switches to it.")));
    section->addWidget(workaroundCard(MissionControlWorkaround::dockAppOpening, tr("Repair app openings from the Dock"),
                                      QStringLiteral("dock.rectangle"),
                                      tr("Clicking an app in the Dock while Mission Control is open opens the app.")));

    section->addWidget(
        SettingsText::caption(tr("Changes apply immediately. Off restores native macOS handling."), this));

    // The switches are built off; the first render sets them from the saved set, and later renders
    // follow the runtime's signal, whoever changed the set.
    connect(&m_runtime, &AppRuntime::savedMissionControlWorkaroundsChanged, this,
            &MissionControlWorkaroundToolbox::render);
    render();
}

MissionControlWorkaroundToolbox::~MissionControlWorkaroundToolbox() = default;

SwitchToggle *MissionControlWorkaroundToolbox::workaroundSwitch(MissionControlWorkaround workaround) const
{
    // Gives null for a workaround without a card, because value() returns a default Card whose
    // pointers are null.
    return m_cards.value(workaround).toggle;
}

QLabel *MissionControlWorkaroundToolbox::workaroundTitle(MissionControlWorkaround workaround) const
{
    return m_cards.value(workaround).title;
}

QWidget *MissionControlWorkaroundToolbox::workaroundCard(MissionControlWorkaround workaround, const QString &title,
                                                         const QString &icon, const QString &description)
{
    // A vertical margin of 8, and the row aligned to the top, so the icon and switch stay level
    // with the first line when the title or caption wraps.
    auto *card = new SettingsCard(8, this);
    QHBoxLayout *row = card->rowLayout();
    row->setAlignment(Qt::AlignTop);

    auto *symbol = new SymbolIcon(icon, 14, card);
    symbol->setFixedWidth(18);
    symbol->setColor(PlatformStyle::secondary(palette()));
    row->addWidget(symbol, 0, Qt::AlignTop);

    auto *text = new QVBoxLayout;
    text->setSpacing(2);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    QLabel *titleLabel = SettingsText::plain(title, card);
    titleLabel->setWordWrap(true);
    titleRow->addWidget(titleLabel, 1, Qt::AlignTop);
    auto *toggle = new SwitchToggle(title, false, card);
    toggle->setObjectName(QStringLiteral("settings.v27.") + toRaw(workaround));
    toggle->setTint(PlatformStyle::green());
    toggle->setToolTip(description);
    // The click only asks the runtime for the change; the switch is set back from the saved set
    // only when render runs on the runtime's signal.
    connect(toggle, &SwitchToggle::clicked, this,
            [this, workaround](bool checked) { m_runtime.setMissionControlWorkaroundEnabled(checked, workaround); });
    titleRow->addWidget(toggle, 0, Qt::AlignTop);
    text->addLayout(titleRow);
    text->addWidget(SettingsText::caption(description, card));
    row->addLayout(text, 1);

    // Recorded so that render and the lookups can reach this card's switch and title by
    // workaround.
    m_cards.insert(workaround, Card{toggle, titleLabel});
    return card;
}

void MissionControlWorkaroundToolbox::render()
{
    for (auto card = m_cards.cbegin(); card != m_cards.cend(); ++card) {
        // A workaround is on only while the saved set contains it; its title turns primary when on
        // and secondary when off.
        const bool on = m_runtime.savedMissionControlWorkarounds().contains(card.key());
        card->toggle->setChecked(on);
        PlatformStyle::setForeground(*card->title,
                                     on ? PlatformStyle::primary(palette()) : PlatformStyle::secondary(palette()));
    }
}

} // namespace QuilletKit
