#pragma once

#include <QAbstractButton>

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
