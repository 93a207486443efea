#pragma once

#include "QuilletKit/Palette/DesktopPalette.h"
#include "QuilletKit/Palette/DesktopPaletteSlot.h"

#include <QList>
#include <QWidget>

#include <functional>

class QAbstractButton;

namespace QuilletKit {

// A dark capsule holding one square swatch button per palette slot, in palette order, with a checkmark on the
// chosen one. Clicking a swatch calls `onSelect` with its slot; the tray keeps no choice of its own, the
// caller sets the selected slot. The row is centred in whatever size the tray is given; its natural size is
// the row plus an 8-point inset on every edge.
class DesktopColorSwatchTray : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString selectedSlotID READ selectedSlotID WRITE setSelectedSlotID NOTIFY selectedSlotIDChanged)
    Q_PROPERTY(int swatchSize READ swatchSize CONSTANT)

public:
    using SelectHandler = std::function<void(const DesktopPaletteSlot &slot)>;

    DesktopColorSwatchTray(const DesktopPalette &palette, const QString &selectedSlotID, int swatchSize,
                           SelectHandler onSelect, QWidget *parent = nullptr);
    ~DesktopColorSwatchTray() override;

    const DesktopPalette &desktopPalette() const { return m_palette; }
    void setDesktopPalette(const DesktopPalette &palette);
    const QString &selectedSlotID() const { return m_selectedSlotID; }
    void setSelectedSlotID(const QString &slotID);
    int swatchSize() const { return m_swatchSize; }

    // In palette order; each is named "desktop-color-<slot id>" and is checked when its slot is the selected one.
    QList<QAbstractButton *> swatchButtons() const { return m_buttons; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void selectedSlotIDChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuildSwatches();
    void placeSwatches();
    QSize rowSize() const;

    DesktopPalette m_palette;
    QString m_selectedSlotID;
    int m_swatchSize = 0;
    SelectHandler m_onSelect;
    QList<QAbstractButton *> m_buttons;
};

} // namespace QuilletKit
