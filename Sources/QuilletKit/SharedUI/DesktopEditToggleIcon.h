#pragma once

#include <QWidget>

class QPainter;

namespace QuilletKit {

// The symbol of an edit toggle: a pencil while the name is not being edited, a checkmark while it is. It is
// exactly `side` square in both states and draws in the widget's foreground colour, which the caller sets;
// it handles no input itself.
class DesktopEditToggleIcon : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(bool editing READ isEditing WRITE setEditing NOTIFY editingChanged)
    Q_PROPERTY(int side READ side CONSTANT)
    Q_PROPERTY(QString symbolName READ symbolName NOTIFY editingChanged)

public:
    DesktopEditToggleIcon(bool isEditing, int side, QWidget *parent = nullptr);
    ~DesktopEditToggleIcon() override;

    bool isEditing() const { return m_isEditing; }
    void setEditing(bool isEditing);
    int side() const { return m_side; }
    // "checkmark" or "pencil": what is drawn.
    QString symbolName() const;

    QSize sizeHint() const override;

Q_SIGNALS:
    void editingChanged();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void paintSymbol(QPainter &painter, const QColor &ink) const;

    bool m_isEditing = false;
    int m_side = 0;
};

} // namespace QuilletKit
