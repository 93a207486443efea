#pragma once

#include <QColor>
#include <QWidget>

namespace QuilletKit {

// A filled symbol with a check mark cut out of it, drawn at a fixed square size in one colour.
class AccessibilityGateSymbol : public QWidget
{
    Q_OBJECT

public:
    enum class Shape { shield, circle };

    AccessibilityGateSymbol(Shape shape, int size, const QColor &color, QWidget *parent = nullptr);
    ~AccessibilityGateSymbol() override;

    Shape shape() const { return m_shape; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Shape m_shape;
    QColor m_color;
};

} // namespace QuilletKit
