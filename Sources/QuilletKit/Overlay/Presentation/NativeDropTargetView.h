#pragma once

#include <QWidget>

namespace QuilletKit {

// Where a window dropped beside the desktop strip would become a new desktop: a large light "+" on a faint
// white rounded square with a white outline. Takes no input.
class NativeDropTargetView : public QWidget
{
    Q_OBJECT

public:
    explicit NativeDropTargetView(QWidget *parent = nullptr);
    ~NativeDropTargetView() override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace QuilletKit
