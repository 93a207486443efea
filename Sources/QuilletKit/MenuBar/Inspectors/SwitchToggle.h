#pragma once

#include <QAbstractButton>
#include <QColor>

namespace QuilletKit {

// A small on/off switch, optionally with its label before it; a click anywhere on it flips it. Its text names it
// for accessibility even when the label is hidden.
class SwitchToggle : public QAbstractButton
{
    Q_OBJECT

public:
    SwitchToggle(const QString &label, bool labelVisible, QWidget *parent = nullptr);
    ~SwitchToggle() override;

    bool isLabelVisible() const { return m_labelVisible; }
    // The track's colour while on; the palette's highlight when none was given.
    void setTint(const QColor &tint);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRectF trackRect() const;

    bool m_labelVisible = true;
    QColor m_tint;
};

} // namespace QuilletKit
