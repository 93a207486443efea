#pragma once

#include <QImage>
#include <QPainterPath>
#include <QWidget>

#include <optional>

class QLabel;

namespace QuilletKit {

// The picture of the settings switch, 340 wide in a rounded frame; without a usable picture, a sentence saying
// where to find the switch takes its place.
class AccessibilityPermissionScreenshot : public QWidget
{
    Q_OBJECT

public:
    explicit AccessibilityPermissionScreenshot(QWidget *parent = nullptr);
    ~AccessibilityPermissionScreenshot() override;

    void setImage(const std::optional<QImage> &image);
    bool showsImage() const { return !m_image.isNull(); }
    QString fallbackText() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPainterPath frame() const;

    QImage m_image;
    QLabel *m_fallback = nullptr;
};

} // namespace QuilletKit
