/*
 * Converts change sources to and from their raw text; fromRaw hands the text and both sources to
 * candidateWithRaw.
 */
#include "QuilletKit/Spaces/DesktopTopologyChangeSource.h"

namespace QuilletKit {

QString toRaw(DesktopTopologyChangeSource source)
{
    switch (source) {
    case DesktopTopologyChangeSource::activeSpace:
        return QStringLiteral("active-space");
    case DesktopTopologyChangeSource::spacesFile:
        return QStringLiteral("file");
    }
    // Every enumerator returns above, so only a value outside the enumeration gets here.
    Q_UNREACHABLE();
}

template<>
std::optional<DesktopTopologyChangeSource> fromRaw(const QString &raw)
{
    return candidateWithRaw(raw, {DesktopTopologyChangeSource::activeSpace, DesktopTopologyChangeSource::spacesFile});
}

} // namespace QuilletKit
