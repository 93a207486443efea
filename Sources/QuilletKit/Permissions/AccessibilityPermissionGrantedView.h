#pragma once

#include <QWidget>

namespace QuilletKit {

// The short confirmation shown once access is granted, on a green gradient.
class AccessibilityPermissionGrantedView : public QWidget
{
    Q_OBJECT

public:
    explicit AccessibilityPermissionGrantedView(QWidget *parent = nullptr);
    ~AccessibilityPermissionGrantedView() override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace QuilletKit
