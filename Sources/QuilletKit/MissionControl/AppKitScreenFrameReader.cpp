/*
 * Turns the screen source's identified screens into plain frame lists. screenFrames asks the
 * source for visible frames and fullScreenFrames for full frames, both through one helper that
 * keeps the source's screen order and drops the identifiers.
 */
#include "QuilletKit/MissionControl/AppKitScreenFrameReader.h"

namespace QuilletKit {

AppKitScreenFrameReader::AppKitScreenFrameReader(std::shared_ptr<const ScreenFrameSource> source)
    : m_source(std::move(source))
{
    // Every read goes through the source, so a null one is refused at construction.
    Q_ASSERT(m_source);
}

AppKitScreenFrameReader AppKitScreenFrameReader::create_null(QList<QRectF> frames)
{
    return AppKitScreenFrameReader(std::make_shared<StubbedScreenSource>(std::move(frames)));
}

QList<QRectF> AppKitScreenFrameReader::screenFrames() const
{
    return frames(false);
}

QList<QRectF> AppKitScreenFrameReader::fullScreenFrames() const
{
    return frames(true);
}

QList<QRectF> AppKitScreenFrameReader::frames(bool fullFrame) const
{
    QList<QRectF> result;
    const QList<IdentifiedScreen> screens = m_source->identifiedScreens(fullFrame);
    result.reserve(screens.size());
    for (const IdentifiedScreen &screen : screens) {
        result.append(screen.frame);
    }
    return result;
}

} // namespace QuilletKit
