#pragma once

#include <QPointer>
#include <QWidget>

namespace Corvane {

class AppUpdateController;

// A small orange dot that says a new version is available. While none is, it is hidden and takes no space.
class UpdateBadge : public QWidget
{
    Q_OBJECT

public:
    static constexpr int diameter = 7;

    explicit UpdateBadge(AppUpdateController *updates, QWidget *parent = nullptr);
    ~UpdateBadge() override;

    QSize sizeHint() const override { return {diameter, diameter}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void follow();

    QPointer<AppUpdateController> m_updates;
};

} // namespace Corvane
