/*
 * Shows or hides itself to match the controller's update-available flag. The flag is read once at
 * construction and again on every change signal; paintEvent fills an orange circle centred in the
 * widget.
 */
#include "Corvane/UpdateBadge.h"

#include "Corvane/AppUpdateController.h"
#include "Corvane/PlatformStyle.h"

#include <QPainter>

namespace Corvane {

UpdateBadge::UpdateBadge(AppUpdateController *updates, QWidget *parent)
    : QWidget(parent)
    , m_updates(updates)
{
    Q_ASSERT(updates);
    setAccessibleName(tr("New version available"));
    // The minimum size keeps the whole dot from being clipped.
    setMinimumSize(diameter, diameter);
    // Hidden, it gives its space back to the layout.
    QSizePolicy policy = sizePolicy();
    policy.setRetainSizeWhenHidden(false);
    setSizePolicy(policy);
    connect(updates, &AppUpdateController::updateAvailableChanged, this, &UpdateBadge::follow);
    follow();
}

UpdateBadge::~UpdateBadge() = default;

void UpdateBadge::follow()
{
    // The guarded pointer becomes null when the controller is destroyed, and the badge then hides.
    setVisible(m_updates && m_updates->isUpdateAvailable());
}

void UpdateBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(PlatformStyle::orange());
    // Dividing by 2.0 gives a radius of 3.5; integer division would give 3.
    painter.drawEllipse(QRectF(rect()).center(), diameter / 2.0, diameter / 2.0);
}

} // namespace Corvane
