#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>

namespace Corvane {

// One of the pages' named symbols ("chevron.left", "info.circle", "bell", …), drawn with the painter in a square
// of `pointSize` centred in the widget. It draws in its own colour when given one, else in the widget's
// foreground colour. An unknown name draws nothing. It handles no input.
class SymbolIcon : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString symbolName READ symbolName WRITE setSymbolName NOTIFY symbolNameChanged)

public:
    explicit SymbolIcon(const QString &symbolName, int pointSize = 14, QWidget *parent = nullptr);
    ~SymbolIcon() override;

    QString symbolName() const { return m_symbolName; }
    void setSymbolName(const QString &symbolName);
    // The colour it draws in; none follows the foreground.
    std::optional<QColor> color() const { return m_color; }
    void setColor(const std::optional<QColor> &color);

    QSize sizeHint() const override;

    // Draws `symbolName` into `box`.
    static void paint(QPainter &painter, const QString &symbolName, const QRectF &box, const QColor &color);
    // The symbol as a picture `side` square, for buttons.
    static QPixmap pixmap(const QString &symbolName, int side, const QColor &color, qreal devicePixelRatio = 1);

Q_SIGNALS:
    void symbolNameChanged();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbolName;
    int m_pointSize = 14;
    std::optional<QColor> m_color;
};

} // namespace Corvane
