#pragma once

#include "QuilletKit/MissionControl/ScreenFrameReading.h"
#include "QuilletKit/Platform/ScreenFrameSource.h"

#include <memory>

namespace QuilletKit {

// The screen frames the pointer interception reads while it handles events. A value: copies share one immutable
// screen source.
class AppKitScreenFrameReader final : public ScreenFrameReading
{
public:
    explicit AppKitScreenFrameReader(std::shared_ptr<const ScreenFrameSource> source);

    // Over the given frames instead of the system's displays.
    static AppKitScreenFrameReader create_null(QList<QRectF> frames);

    QList<QRectF> screenFrames() const override;
    QList<QRectF> fullScreenFrames() const override;

    const std::shared_ptr<const ScreenFrameSource> &source() const { return m_source; }

private:
    QList<QRectF> frames(bool fullFrame) const;

    std::shared_ptr<const ScreenFrameSource> m_source;
};

} // namespace QuilletKit
