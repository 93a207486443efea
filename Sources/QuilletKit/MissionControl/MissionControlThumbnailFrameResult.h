#pragma once

#include "QuilletKit/Platform/ValueHashing.h"

#include <QList>
#include <QRectF>
#include <QString>

namespace QuilletKit {

// The thumbnail frames in strip order, or why no exact frames can be given.
class MissionControlThumbnailFrameResult
{
public:
    enum class Kind {
        frames,
        unavailable,
    };

    static MissionControlThumbnailFrameResult fromFrames(QList<QRectF> frames)
    {
        return MissionControlThumbnailFrameResult(Kind::frames, std::move(frames), {});
    }
    static MissionControlThumbnailFrameResult unavailable(QString message)
    {
        return MissionControlThumbnailFrameResult(Kind::unavailable, {}, std::move(message));
    }

    Kind kind() const { return m_kind; }
    bool isAvailable() const { return m_kind == Kind::frames; }
    // Empty when unavailable.
    const QList<QRectF> &frames() const { return m_frames; }
    // Empty when frames were given.
    const QString &message() const { return m_message; }

    // Frames compare exactly: QRectF's own equality is fuzzy.
    friend bool operator==(const MissionControlThumbnailFrameResult &a, const MissionControlThumbnailFrameResult &b)
    {
        return a.m_kind == b.m_kind && exactlyEqual(a.m_frames, b.m_frames) && a.m_message == b.m_message;
    }

private:
    MissionControlThumbnailFrameResult(Kind kind, QList<QRectF> frames, QString message)
        : m_kind(kind)
        , m_frames(std::move(frames))
        , m_message(std::move(message))
    {}

    Kind m_kind;
    QList<QRectF> m_frames;
    QString m_message;
};

} // namespace QuilletKit
