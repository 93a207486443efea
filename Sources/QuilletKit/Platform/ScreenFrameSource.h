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

// Answers one screen per configured frame: identifier "nullable-screen-<i>", name "Nullable Screen <i>". Built
// from one list, it answers the same frames for either kind; built from two, the second list gives the visible
// frames (a menu bar or a Dock taking room).
class StubbedScreenSource final : public ScreenFrameSource
{
public:
    explicit StubbedScreenSource(QList<QRectF> frames);
    StubbedScreenSource(QList<QRectF> fullFrames, QList<QRectF> visibleFrames);

    QList<IdentifiedScreen> identifiedScreens(bool fullFrame) const override;

private:
    QList<QRectF> m_frames;
    QList<QRectF> m_visibleFrames;
};

} // namespace QuilletKit
