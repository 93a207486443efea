#pragma once

#include <QWidget>

namespace Corvane {

class SymbolIcon;

// One paragraph of information, or a warning, behind a leading symbol, in the secondary font. A long message
// wraps onto further lines instead of being cut. Holds only what it is given.
class StatusMessage : public QWidget
{
    Q_OBJECT

public:
    StatusMessage(const QString &message, bool isError, QWidget *parent = nullptr);
    ~StatusMessage() override;

    QString message() const { return m_message; }
    bool isError() const { return m_isError; }
    // "exclamationmark.triangle" for an error, else "info.circle".
    QString symbolName() const;
    // Orange for an error, else the secondary colour.
    QColor color() const;

private:
    QString m_message;
    bool m_isError = false;
};

} // namespace Corvane
