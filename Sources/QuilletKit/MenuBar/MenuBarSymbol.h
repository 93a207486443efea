#pragma once

#include <QColor>
#include <QWidget>

namespace QuilletKit {

// A small drawn symbol of the popover's pages, by name: "checkmark.shield.fill", "exclamationmark.shield.fill",
// "trash.fill", "gearshape", "chevron.right". Exactly `side` square, in `color`; it takes no input.
class MenuBarSymbol : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString symbolName READ symbolName CONSTANT)

public:
    MenuBarSymbol(const QString &symbolName, int side, const QColor &color, QWidget *parent = nullptr);
    ~MenuBarSymbol() override;

    const QString &symbolName() const { return m_symbolName; }
    void setSymbol(const QString &symbolName, const QColor &color);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbolName;
    int m_side = 0;
    QColor m_color;
};

} // namespace QuilletKit
