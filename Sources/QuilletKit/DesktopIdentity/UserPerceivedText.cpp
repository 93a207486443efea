#include "QuilletKit/DesktopIdentity/UserPerceivedText.h"

#include <QList>
#include <QTextBoundaryFinder>

namespace QuilletKit::UserPerceivedText {

namespace {

bool isRegionalIndicator(char32_t codePoint)
{
    return codePoint >= 0x1F1E6 && codePoint <= 0x1F1FF;
}

// UTF-16 offsets where each user-perceived character ends, in order; the last one is the text's length.
QList<qsizetype> clusterEnds(const QString &text)
{
    QList<bool> isEnd(text.size() + 1, false);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype next = finder.toNextBoundary(); next != -1; next = finder.toNextBoundary()) {
        isEnd[next] = true;
    }

    // Regional indicators pair up into flags counted from the start of their run. The platform's finder loses
    // that count after an emoji and would cut a flag in half, so the pairing is settled here.
    qsizetype indicatorRun = 0;
    for (qsizetype position = 0; position < text.size();) {
        const QChar first = text.at(position);
        const bool isPair =
            first.isHighSurrogate() && position + 1 < text.size() && text.at(position + 1).isLowSurrogate();
        const char32_t codePoint = isPair ? QChar::surrogateToUcs4(first, text.at(position + 1)) : first.unicode();
        if (isRegionalIndicator(codePoint)) {
            if (indicatorRun > 0) {
                isEnd[position] = indicatorRun % 2 == 0;
            }
            ++indicatorRun;
        } else {
            indicatorRun = 0;
        }
        position += isPair ? 2 : 1;
    }

    QList<qsizetype> ends;
    for (qsizetype position = 1; position <= text.size(); ++position) {
        if (isEnd.at(position)) {
            ends.append(position);
        }
    }
    return ends;
}

} // namespace

qsizetype length(const QString &text)
{
    return clusterEnds(text).size();
}

QString prefix(const QString &text, qsizetype count)
{
    if (count <= 0) {
        return {};
    }
    const QList<qsizetype> ends = clusterEnds(text);
    return count >= ends.size() ? text : text.left(ends.at(count - 1));
}

QString droppingLast(const QString &text)
{
    const QList<qsizetype> ends = clusterEnds(text);
    return ends.size() < 2 ? QString() : text.left(ends.at(ends.size() - 2));
}

} // namespace QuilletKit::UserPerceivedText
