#pragma once

#include <QAbstractButton>

namespace Corvane {

// A button without chrome of its own: it looks like the widget it holds (a card, usually), and a press anywhere
// on that widget is a press of the button. Disabled, it dims its content. Takes ownership of the content.
class PlainButton : public QAbstractButton
{
    Q_OBJECT

public:
    explicit PlainButton(QWidget *content, QWidget *parent = nullptr);
    ~PlainButton() override;

    QWidget *content() const { return m_content; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *m_content = nullptr;
};

} // namespace Corvane
