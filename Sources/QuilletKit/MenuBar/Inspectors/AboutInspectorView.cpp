/*
 * Wraps the inspector kit's about page in a widget of fixed tray width and fills it with this
 * product's facts. The inner page is built as a drill-in whose back action re-emits this widget's
 * backRequested signal, so the popover deals only with this widget.
 */
#include "QuilletKit/MenuBar/Inspectors/AboutInspectorView.h"

#include "QuilletKit/Platform/ProductIdentity.h"

#include "Corvane/InspectorStyle.h"

#include <QGuiApplication>
#include <QIcon>
#include <QPointer>
#include <QVBoxLayout>

namespace QuilletKit {

AboutInspectorView::AboutInspectorView(Corvane::BrowserLaunching *browser, Corvane::LinkOpening &links, QWidget *parent)
    : QWidget(parent)
{
    setFixedWidth(int(Corvane::InspectorStyle::trayWidth));
    // As tall as the page needs, so that the popover follows it.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The back callback is held by the inner page; the guarded pointer makes it emit nothing if it
    // runs after this widget has been destroyed.
    const QPointer<AboutInspectorView> self = this;
    m_page =
        new Corvane::AboutInspectorView(productFacts(), nullptr, Corvane::InspectorPresentation::trayDrillIn([self] {
                                            if (self) {
                                                Q_EMIT self->backRequested();
                                            }
                                        }),
                                        browser, links, this);
    layout->addWidget(m_page);
}

AboutInspectorView::~AboutInspectorView() = default;

Corvane::InspectorProduct AboutInspectorView::productFacts()
{
    std::optional<QImage> icon;
    const QIcon applicationIcon = QGuiApplication::windowIcon();
    // With no window icon set, the facts carry no icon rather than an empty image; otherwise they
    // carry the icon as a 64-pixel image.
    if (!applicationIcon.isNull()) {
        icon = applicationIcon.pixmap(64).toImage();
    }
    return Corvane::InspectorProduct{ProductIdentity::menuBarTitle,     ProductIdentity::releaseVersion,
                                     ProductIdentity::designerName,     ProductIdentity::designerWebsite(),
                                     ProductIdentity::productWebsite(), icon};
}

} // namespace QuilletKit
