#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QMargins>
#include <QWidget>

#include <optional>

class QHBoxLayout;

namespace QuilletKit {

// A card of the settings page: one row of content on the control background, or on a faint wash of its tint
// with the tint as a thin border inside its edge; rounded by 8. Callers add content to layout().
class SettingsCard : public QWidget
{
    Q_OBJECT

public:
    // Content margins 10 at the sides and `verticalMargin` above and below.
    explicit SettingsCard(int verticalMargin = 5, QWidget *parent = nullptr);
    ~SettingsCard() override;

    QHBoxLayout *rowLayout() const;
    std::optional<QColor> tint() const { return m_tint; }
    void setTint(const std::optional<QColor> &tint);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<QColor> m_tint;
};

// A whole card that is a plain button: a click anywhere on it activates it.
class SettingsCardButton : public QAbstractButton
{
    Q_OBJECT

public:
    explicit SettingsCardButton(const QString &accessibleText, QWidget *parent = nullptr);
    ~SettingsCardButton() override;

    SettingsCard *card() const { return m_card; }
    // Adds a piece of content; it takes no input of its own.
    void addContent(QWidget *piece, int stretch = 0);
    void addStretch();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    SettingsCard *m_card = nullptr;
};

} // namespace QuilletKit
