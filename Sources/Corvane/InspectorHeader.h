#pragma once

#include <QWidget>

#include <functional>

class QAbstractButton;

namespace Corvane {

// The header of a page inside the menu-bar popover: the title centred on the header's whole width and, at the
// leading edge, a Back button that calls the given action once per press. Holds only what it is given.
class InspectorHeader : public QWidget
{
    Q_OBJECT

public:
    InspectorHeader(const QString &title, std::function<void()> onBack, QWidget *parent = nullptr);
    ~InspectorHeader() override;

    QString title() const { return m_title; }
    QAbstractButton *backButton() const { return m_backButton; }

private:
    QString m_title;
    QAbstractButton *m_backButton = nullptr;
};

} // namespace Corvane
