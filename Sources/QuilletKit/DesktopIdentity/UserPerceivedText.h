#pragma once

#include <QString>

namespace QuilletKit {

// Text measured and cut in user-perceived characters (extended grapheme clusters): a letter with combining
// marks, a flag or an emoji sequence is one character, and no cut ever splits one. Names are limited this
// way; UTF-16 lengths (QLineEdit::maxLength, QString::left) would split surrogate pairs and clusters.
namespace UserPerceivedText {

qsizetype length(const QString &text);
// The first `count` characters (all of the text when it is shorter; nothing for a count of 0 or less).
QString prefix(const QString &text, qsizetype count);
// The text without its last character.
QString droppingLast(const QString &text);

} // namespace UserPerceivedText
} // namespace QuilletKit
