#pragma once

#include "QuilletKit/Overlay/Presentation/OverlayPanelAPI.h"

#include <QList>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <memory>

namespace QuilletKit {

// An overlay panel in memory: it keeps its frame, key, visible and mouse state as a window would, and hosts
// its view without ever showing it. With a tracker attached it records what was done to it, in order.
class StubbedOverlayPanel final : public OverlayPanelAPI
{
public:
    struct Event
    {
        enum class Kind {
            setFrame,
            makeKeyAndOrderFront,
            orderOut,
            orderFrontRegardless,
            makeFirstResponder,
        };

        QString panelID;
        Kind kind = Kind::setFrame;
        // For setFrame only.
        QRectF frame;

        friend bool operator==(const Event &, const Event &) = default;
    };

    // One log shared by every panel of a factory, so that the order across panels shows. It records only
    // once it was switched on.
    class EventTracker
    {
    public:
        const QList<Event> &events() const { return m_events; }
        QList<Event> takeEvents() { return std::exchange(m_events, {}); }

        void start() { m_isRecording = true; }
        void record(const Event &event)
        {
            if (m_isRecording) {
                m_events.append(event);
            }
        }

    private:
        bool m_isRecording = false;
        QList<Event> m_events;
    };

    explicit StubbedOverlayPanel(QString id = {}, std::shared_ptr<EventTracker> tracker = {});
    ~StubbedOverlayPanel() override;

    const QString &id() const { return m_id; }
    // A panel that refuses lets no view take the keyboard focus.
    void setRefusesFirstResponder(bool refuses) { m_refusesFirstResponder = refuses; }
    QWidget *firstResponder() const { return m_firstResponder; }

    QRectF frame() const override { return m_frame; }
    bool allowsKeyWindowParticipation() const override { return m_allowsKeyWindowParticipation; }
    void setAllowsKeyWindowParticipation(bool allows) override { m_allowsKeyWindowParticipation = allows; }
    QWidget *contentView() const override { return m_contentView.get(); }
    void setContentView(QWidget *view) override;
    bool isKeyWindow() const override { return m_isKeyWindow; }
    bool isMainWindow() const override { return m_isKeyWindow; }
    bool isVisible() const override { return m_isVisible; }
    bool ignoresMouseEvents() const override { return m_ignoresMouseEvents; }
    void setIgnoresMouseEvents(bool ignores) override { m_ignoresMouseEvents = ignores; }
    QRectF frameRect(const QRectF &contentRect) const override { return contentRect; }
    void setFrame(const QRectF &frame, const OverlayScreenSpace &screens) override;
    void makeKeyAndOrderFront() override;
    void orderOut() override;
    void orderFrontRegardless() override;
    bool makeFirstResponder(QWidget *responder) override;

private:
    void record(Event::Kind kind, const QRectF &frame = {});

    QString m_id;
    std::shared_ptr<EventTracker> m_tracker;
    QRectF m_frame;
    bool m_allowsKeyWindowParticipation = false;
    std::unique_ptr<QWidget> m_contentView;
    bool m_isKeyWindow = false;
    bool m_isVisible = false;
    bool m_ignoresMouseEvents = false;
    bool m_refusesFirstResponder = false;
    QWidget *m_firstResponder = nullptr;
};

} // namespace QuilletKit
