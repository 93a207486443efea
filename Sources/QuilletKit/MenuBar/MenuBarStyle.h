#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QLabel>

namespace QuilletKit::MenuBarStyle {

// The popover's fonts: the system font at a fixed size in points (pixels here).
QFont font(int pixelSize, QFont::Weight weight = QFont::Normal, bool italic = false);

QColor primary();
QColor secondary();
QColor green();
QColor orange();
QColor red();
QColor blue();

// A one-line label that shows its text as typed, never as markup.
QLabel *plainLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent);
void setLabelColor(QLabel *label, const QColor &color);

} // namespace QuilletKit::MenuBarStyle

namespace QuilletKit {

// A button that draws nothing of its own: its look is its children, which leave every click to it.
class PlainButton : public QAbstractButton
{
    Q_OBJECT

public:
    explicit PlainButton(QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void childEvent(QChildEvent *event) override;
    bool hitButton(const QPoint &position) const override;
};

} // namespace QuilletKit
