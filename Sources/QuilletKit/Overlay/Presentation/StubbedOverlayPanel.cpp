/*
 * Acts as an overlay panel in memory. Each call sets the flags a window would, and each call
 * records an event in the shared tracker when one is attached.
 */
#include "QuilletKit/Overlay/Presentation/StubbedOverlayPanel.h"

namespace QuilletKit {

StubbedOverlayPanel::StubbedOverlayPanel(QString id, std::shared_ptr<EventTracker> tracker)
    : m_id(std::move(id))
    , m_tracker(std::move(tracker))
{}

StubbedOverlayPanel::~StubbedOverlayPanel() = default;

void StubbedOverlayPanel::setContentView(QWidget *view)
{
    // Handing over the same view keeps it and its first responder.
    if (m_contentView.get() == view) {
        return;
    }
    // The old view is about to be deleted by the unique_ptr, and the first responder may live
    // inside it.
    m_firstResponder = nullptr;
    m_contentView.reset(view);
}

void StubbedOverlayPanel::setFrame(const QRectF &frame, const OverlayScreenSpace &)
{
    m_frame = frame;
    // The screen space is ignored; the frame is kept in design coordinates exactly as given.
    record(Event::Kind::setFrame, frame);
}

void StubbedOverlayPanel::makeKeyAndOrderFront()
{
    m_isKeyWindow = true;
    m_isVisible = true;
    record(Event::Kind::makeKeyAndOrderFront);
}

void StubbedOverlayPanel::orderOut()
{
    m_isKeyWindow = false;
    m_isVisible = false;
    record(Event::Kind::orderOut);
}

void StubbedOverlayPanel::orderFrontRegardless()
{
    m_isVisible = true;
    record(Event::Kind::orderFrontRegardless);
}

bool StubbedOverlayPanel::makeFirstResponder(QWidget *responder)
{
    // Recorded even when refused, so a test sees the attempt.
    record(Event::Kind::makeFirstResponder);
    if (m_refusesFirstResponder) {
        return false;
    }
    m_firstResponder = responder;
    return true;
}

void StubbedOverlayPanel::record(Event::Kind kind, const QRectF &frame)
{
    // Without a tracker nothing is kept. The frame stays empty for every kind but setFrame.
    if (m_tracker) {
        m_tracker->record({m_id, kind, frame});
    }
}

} // namespace QuilletKit
