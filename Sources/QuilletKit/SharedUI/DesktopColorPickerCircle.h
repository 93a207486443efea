#pragma once

#include <QColor>
#include <QWidget>

namespace QuilletKit {

// A circle filled with a desktop's colour, `diameter` square, with a thin secondary-ink rim so that dark
// colours stay visible on dark backgrounds. Shows a colour; chooses nothing.
class DesktopColorPickerCircle : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(int diameter READ diameter CONSTANT)

public:
    DesktopColorPickerCircle(const QColor &color, int diameter, QWidget *parent = nullptr);
    ~DesktopColorPickerCircle() override;

    const QColor &color() const { return m_color; }
    void setColor(const QColor &color);
    int diameter() const { return m_diameter; }

    QSize sizeHint() const override;

Q_SIGNALS:
    void colorChanged();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
    int m_diameter = 0;
};

} // namespace QuilletKit
