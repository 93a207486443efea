/*
 * Serves configured frames as a screen list for tests, numbering each screen by its position in
 * the frame list.
 */
#include "QuilletKit/MissionControl/ScreenFrameSource.h"

namespace QuilletKit {

StubbedScreenSource::StubbedScreenSource(QList<QRectF> frames)
    : m_frames(std::move(frames))
{}

QList<IdentifiedScreen> StubbedScreenSource::identifiedScreens(bool fullFrame) const
{
    // Visible and full frames both answer the same configured rectangles.
    Q_UNUSED(fullFrame)
    QList<IdentifiedScreen> screens;
    screens.reserve(m_frames.size());
    for (qsizetype i = 0; i < m_frames.size(); ++i) {
        screens.append(
            {QStringLiteral("nullable-screen-%1").arg(i), m_frames.at(i), QStringLiteral("Nullable Screen %1").arg(i)});
    }
    return screens;
}

} // namespace QuilletKit
