#pragma once

#include "QuilletKit/Overlay/OverlayDesktopLayout.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

namespace Concurrency {
class Scheduler;
}

namespace QuilletKit {

class OverlayCoordinator;

// What an overlay panel hosts: the overlay's message when there is one (its own, else the coordinator's),
// otherwise the label of its one layout, otherwise a stack of labels (empty without layouts). The presenter
// hands it fresh content on every pass; between passes the labels follow the coordinator's live state. The
// part it shows is kept while the same kind of content comes back, so a label keeps its text field, its focus
// and its pending work from pass to pass.
class OverlayView : public QWidget
{
    Q_OBJECT

public:
    enum class Body {
        message,
        row,
        stack,
    };

    // `coordinator` and `scheduler` must outlive the view.
    OverlayView(OverlayCoordinator &coordinator, Concurrency::Scheduler &scheduler,
                std::optional<QList<OverlayDesktopLayout>> layouts, std::optional<QString> unavailableMessage,
                QWidget *parent = nullptr);
    ~OverlayView() override;

    void setContent(const std::optional<QList<OverlayDesktopLayout>> &layouts,
                    const std::optional<QString> &unavailableMessage);

    Body body() const { return m_body; }
    QWidget *bodyWidget() const { return m_bodyWidget; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    void placeBody();

    QPointer<OverlayCoordinator> m_coordinator;
    Concurrency::Scheduler &m_scheduler;
    std::optional<QList<OverlayDesktopLayout>> m_layouts;
    std::optional<QString> m_unavailableMessage;
    Body m_body = Body::stack;
    QWidget *m_bodyWidget = nullptr;
};

} // namespace QuilletKit
