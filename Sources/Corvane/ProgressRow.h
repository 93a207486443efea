#pragma once

#include <QWidget>

namespace Corvane {

// A small spinning indicator followed by a message, all in the secondary font and colour. The indicator turns only
// while it is on screen.
class ProgressRow : public QWidget
{
    Q_OBJECT

public:
    explicit ProgressRow(const QString &message, QWidget *parent = nullptr);
    ~ProgressRow() override;

    QString message() const { return m_message; }

private:
    QString m_message;
};

} // namespace Corvane
