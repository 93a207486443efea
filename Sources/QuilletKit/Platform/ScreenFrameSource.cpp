/*
 * Implements the test screen source, which keeps a full and a visible frame list and numbers one
 * screen per frame of whichever list is asked for.
 */
#include "QuilletKit/Platform/ScreenFrameSource.h"

namespace QuilletKit {

// m_frames is declared, and so initialised, first: it copies the list before m_visibleFrames moves
// it, so both members hold the same frames.
StubbedScreenSource::StubbedScreenSource(QList<QRectF> frames)
    : m_frames(frames)
    , m_visibleFrames(std::move(frames))
{}

StubbedScreenSource::StubbedScreenSource(QList<QRectF> fullFrames, QList<QRectF> visibleFrames)
    : m_frames(std::move(fullFrames))
    , m_visibleFrames(std::move(visibleFrames))
{}

QList<IdentifiedScreen> StubbedScreenSource::identifiedScreens(bool fullFrame) const
{
    const QList<QRectF> &frames = fullFrame ? m_frames : m_visibleFrames;
    QList<IdentifiedScreen> screens;
    screens.reserve(frames.size());
    // Screens are numbered from zero by list position, so the second frame becomes
    // "nullable-screen-1".
    for (qsizetype i = 0; i < frames.size(); ++i) {
        screens.append(
            {QStringLiteral("nullable-screen-%1").arg(i), frames.at(i), QStringLiteral("Nullable Screen %1").arg(i)});
    }
    return screens;
}

} // namespace QuilletKit
