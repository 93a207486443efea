#pragma once

#include <QList>
#include <QRectF>
#include <QString>

namespace QuilletKit {

// One display as the screen list knows it: its persistent identifier (the display's UUID text, the same text the
// Spaces inventory uses), a frame and its localised name.
struct IdentifiedScreen
{
    QString identifier;
    QRectF frame;
    QString name;

    bool operator==(const IdentifiedScreen &) const = default;
};

// Where the screen list comes from: the system's displays, or configured frames in tests.
class ScreenFrameSource
{
public:
    virtual ~ScreenFrameSource() = default;

    // In screen order; `fullFrame` chooses the full frame over the visible frame.
    virtual QList<IdentifiedScreen> identifiedScreens(bool fullFrame) const = 0;
};

// Answers one screen per configured frame, for either kind of frame: identifier "nullable-screen-<i>", name
// "Nullable Screen <i>".
class StubbedScreenSource final : public ScreenFrameSource
{
public:
    explicit StubbedScreenSource(QList<QRectF> frames);

    QList<IdentifiedScreen> identifiedScreens(bool fullFrame) const override;

private:
    QList<QRectF> m_frames;
};

} // namespace QuilletKit
