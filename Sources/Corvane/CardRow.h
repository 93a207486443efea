#pragma once

#include <QColor>
#include <QList>
#include <QWidget>

#include <optional>

namespace Corvane {

// A full-width rounded card that lays its content out in one row at its leading edge, in the body font unless a
// piece sets its own. A tint colours it faintly and outlines it; without one it is a faint wash with no visible
// border. Takes ownership of the content widgets; holds nothing else.
class CardRow : public QWidget
{
    Q_OBJECT

public:
    CardRow(const std::optional<QColor> &tint, const QList<QWidget *> &content, QWidget *parent = nullptr);
    ~CardRow() override;

    std::optional<QColor> tint() const { return m_tint; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<QColor> m_tint;
};

} // namespace Corvane
