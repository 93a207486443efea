/*
 * Maps characters to key strokes (key code, text, shift) from a US-layout table.
 * keyStrokesForText() cuts text into grapheme clusters: a cluster of one UTF-16 unit gets a table
 * lookup, while a longer one becomes code-0 strokes that carry its text in bounded pieces.
 * keyStrokeForName() maps the named keys and single ASCII letters or digits, and textForKeyCode()
 * reverses the tables.
 */
#include "PlatformHost/KeyCodes.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <array>
#include <utility>

namespace PlatformHost {

namespace {

// The printable keys of the US layout and the character each types unshifted.
constexpr std::array<std::pair<char, quint16>, 37> printableKeys{{
    {'a', 0},
    {'s', 1},
    {'d', 2},
    {'f', 3},
    {'h', 4},
    {'g', 5},
    {'z', 6},
    {'x', 7},
    {'c', 8},
    {'v', 9},
    {'b', 11},
    {'q', 12},
    {'w', 13},
    {'e', 14},
    {'r', 15},
    {'y', 16},
    {'t', 17},
    {'1', 18},
    {'2', 19},
    {'3', 20},
    {'4', 21},
    {'6', 22},
    {'5', 23},
    {'9', 25},
    {'7', 26},
    {'8', 28},
    {'0', 29},
    {'o', 31},
    {'u', 32},
    {'i', 34},
    {'p', 35},
    {'l', 37},
    {'j', 38},
    {'k', 40},
    {'n', 45},
    {'m', 46},
    {' ', KeyCode::Space},
}};

// Control characters type through their own keys and are matched before the printable table.
constexpr std::array<std::pair<char16_t, quint16>, 4> controlKeys{{
    {u'\r', KeyCode::Return},
    {u'\t', KeyCode::Tab},
    {u'\x7f', KeyCode::Delete},
    {u'\x1b', KeyCode::Escape},
}};

} // namespace

KeyStroke keyStrokeForCharacter(QChar character)
{
    for (const auto &[typed, code] : controlKeys) {
        if (character.unicode() == typed) {
            return KeyStroke{code, QString(character), false};
        }
    }
    // Lookup is by lower case, with shift from the original: 'A' finds the 'a' entry with shift
    // set, and a character outside the table gets code 0 but keeps its text.
    const QChar lower = character.toLower();
    for (const auto &[typed, code] : printableKeys) {
        if (lower == QLatin1Char(typed)) {
            return KeyStroke{code, QString(character), character.isUpper()};
        }
    }
    return KeyStroke{0, QString(character), false};
}

QList<KeyStroke> keyStrokesForText(const QString &text)
{
    QList<KeyStroke> strokes;
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    // toNextBoundary() answers -1 past the last boundary, which ends the loop.
    for (qsizetype end = clusters.toNextBoundary(); end > 0; start = end, end = clusters.toNextBoundary()) {
        if (end - start == 1) {
            strokes.append(keyStrokeForCharacter(text.at(start)));
            continue;
        }
        // A multi-unit cluster is cut into pieces of at most maximumKeyTextLength units, and a cut
        // never falls between a high and a low surrogate.
        while (start < end) {
            qsizetype cut = std::min(end, start + maximumKeyTextLength);
            if (cut < end && text.at(cut - 1).isHighSurrogate()) {
                --cut;
            }
            strokes.append(KeyStroke{0, text.mid(start, cut - start), false});
            start = cut;
        }
    }
    return strokes;
}

std::optional<KeyStroke> keyStrokeForName(const QString &name)
{
    static const std::array<std::pair<QLatin1String, char16_t>, 5> named{{
        {QLatin1String("Return"), u'\r'},
        {QLatin1String("Tab"), u'\t'},
        {QLatin1String("Delete"), u'\x7f'},
        {QLatin1String("Escape"), u'\x1b'},
        {QLatin1String("Space"), u' '},
    }};
    for (const auto &[keyName, character] : named) {
        if (name.compare(keyName, Qt::CaseInsensitive) == 0) {
            return keyStrokeForCharacter(QChar(character));
        }
    }
    // Only ASCII letters or digits pass, so a single 'é' is refused rather than sent as code 0.
    if (name.size() == 1 && name.at(0).isLetterOrNumber() && name.at(0).unicode() < 128) {
        return keyStrokeForCharacter(name.at(0));
    }
    return std::nullopt;
}

QString textForKeyCode(quint16 keyCode)
{
    for (const auto &[typed, code] : controlKeys) {
        if (code == keyCode) {
            return QString(QChar(typed));
        }
    }
    // Control keys are checked first; a printable code answers its unshifted character, and an
    // unknown code answers an empty string.
    for (const auto &[typed, code] : printableKeys) {
        if (code == keyCode) {
            return QString(QLatin1Char(typed));
        }
    }
    return QString();
}

} // namespace PlatformHost
