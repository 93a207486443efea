#pragma once

#include <QAbstractButton>

#include <functional>

namespace Corvane {

// A clickable row: a symbol, the title in semibold, optional trailing content, then a disclosure chevron at the
// far edge. The whole row is its hit area; a click calls the given action. Takes ownership of the trailing widget.
class NavRow : public QAbstractButton
{
    Q_OBJECT

public:
    NavRow(const QString &icon, const QString &title, std::function<void()> action, QWidget *trailing = nullptr,
           QWidget *parent = nullptr);
    ~NavRow() override;

    QString icon() const { return m_icon; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_icon;
};

} // namespace Corvane
