/*
 * Walks JSON text held as UTF-8 bytes without building a tree, driven by its caller. peek gives
 * the next value's type; beginObject/nextKey and beginArray/nextElement step through containers;
 * the scalar readers consume values; skipValue passes over a whole value; finish checks that the
 * text was used up. A stack of open containers checks commas and closing brackets, and per-depth
 * key records reject a repeated key. Any error sets a failure flag that stays set, so later calls
 * fail.
 */
#include "QuilletKit/Platform/JsonScanner.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace QuilletKit {

namespace {

// Most objects (the rows of a file) have a handful of keys: a linear search beats hashing them.
constexpr size_t linearKeySearchLimit = 16;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isContinuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// The value of the four hex digits at `p`, or -1.
int hex4(const char *p)
{
    // Built most significant digit first: "00e9" gives 0, 0, 14, then 14 × 16 + 9 = 233.
    int value = 0;
    for (int i = 0; i < 4; ++i) {
        const int digit = hexValue(p[i]);
        if (digit < 0) {
            return -1;
        }
        value = value * 16 + digit;
    }
    return value;
}

void appendUtf8(QByteArray &out, char32_t codePoint)
{
    // Each branch emits the shortest form for its range; for example, U+00E9 takes the two-byte
    // branch as 0xC0|3 and then 0x80|0x29, which gives C3 A9.
    if (codePoint < 0x80) {
        out.append(char(codePoint));
    } else if (codePoint < 0x800) {
        out.append(char(0xC0 | (codePoint >> 6)));
        out.append(char(0x80 | (codePoint & 0x3F)));
    } else if (codePoint < 0x10000) {
        out.append(char(0xE0 | (codePoint >> 12)));
        out.append(char(0x80 | ((codePoint >> 6) & 0x3F)));
        out.append(char(0x80 | (codePoint & 0x3F)));
    } else {
        out.append(char(0xF0 | (codePoint >> 18)));
        out.append(char(0x80 | ((codePoint >> 12) & 0x3F)));
        out.append(char(0x80 | ((codePoint >> 6) & 0x3F)));
        out.append(char(0x80 | (codePoint & 0x3F)));
    }
}

// The length of the well-formed UTF-8 sequence at `p` (lead byte 0x80 or above), or 0 when it is not
// well formed: no overlong forms, no encoded surrogates, nothing above U+10FFFF.
int utf8SequenceLength(const unsigned char *p, const unsigned char *end)
{
    const unsigned char lead = p[0];
    int length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    // C0 and C1 are left out because they could only encode values below 0x80, and F5 to FF would
    // go beyond U+10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // The allowed range of the second byte narrows with the lead byte: after E0 it must be at
        // least A0, which rules out overlong three-byte forms, and after ED at most 9F, which
        // rules out the surrogates D800 to DFFF.
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        // After F0 the second byte starts at 90, which rules out overlong four-byte forms, and
        // after F4 it stops at 8F, which keeps the result at or below U+10FFFF.
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // The length is checked first so no byte past `end` is read; p[1] is then tested against the
    // narrowed range, and later bytes only as continuations.
    if (end - p < length || p[1] < low || p[1] > high) {
        return 0;
    }
    for (int i = 2; i < length; ++i) {
        if (!isContinuation(p[i])) {
            return 0;
        }
    }
    return length;
}

} // namespace

JsonScanner::JsonScanner(QByteArrayView text)
    : m_cursor(text.data())
    , m_end(text.data() + text.size())
{
    // A UTF-8 byte order mark is skipped only at the very start of the text.
    if (text.size() >= 3 && std::memcmp(m_cursor, "\xEF\xBB\xBF", 3) == 0) {
        m_cursor += 3;
    }
}

void JsonScanner::skipWhitespaceRun()
{
    // Only the four JSON whitespace characters count; anything else, such as a form feed, stops
    // the run and is then judged as a token.
    while (m_cursor < m_end && (*m_cursor == ' ' || *m_cursor == '\n' || *m_cursor == '\r' || *m_cursor == '\t')) {
        ++m_cursor;
    }
}

JsonScanner::Type JsonScanner::peek()
{
    if (m_failed) {
        return Type::invalid;
    }
    skipWhitespace();
    if (m_cursor == m_end) {
        return Type::invalid;
    }
    switch (*m_cursor) {
    case '{':
        return Type::object;
    case '[':
        return Type::array;
    case '"':
        return Type::string;
    case 't':
    case 'f':
        // Only the first character decides the type; the readers that follow check the whole word.
        return Type::boolean;
    case 'n':
        return Type::null;
    default:
        return *m_cursor == '-' || isDigit(*m_cursor) ? Type::number : Type::invalid;
    }
}

bool JsonScanner::expect(char character)
{
    skipWhitespace();
    if (m_failed || m_cursor == m_end || *m_cursor != character) {
        m_failed = true;
        return false;
    }
    ++m_cursor;
    return true;
}

bool JsonScanner::enter(Container container)
{
    // Nesting deeper than maximumDepth fails instead of growing the stack, which also bounds the
    // key records.
    if (m_stack.size() >= size_t(maximumDepth)) {
        m_failed = true;
        return false;
    }
    m_stack.push_back({container, false});
    if (container == Container::object) {
        // Key records are kept per depth and only grow, so an object reuses, after clearing, the
        // storage left by an earlier object at the same depth.
        if (m_keys.size() < m_stack.size()) {
            m_keys.resize(m_stack.size());
        }
        SeenKeys &seen = m_keys[m_stack.size() - 1];
        seen.list.clear();
        seen.owned.clear();
        if (!seen.set.isEmpty()) {
            seen.set.clear();
        }
    }
    return true;
}

bool JsonScanner::remember(const QByteArray &key, bool unescaped)
{
    SeenKeys &seen = m_keys[m_stack.size() - 1];
    // A plain key points into the text, which outlives the object; an unescaped one is kept here until then.
    if (unescaped) {
        seen.owned.push_back(key);
    }
    const QByteArrayView view(key);
    // The first sixteen keys are checked by a linear scan; from the seventeenth on, a hash set
    // built once from those sixteen takes over and the list stops growing.
    if (seen.list.size() < linearKeySearchLimit) {
        // Keys of one object mostly differ in length: that is compared first, without a call.
        const auto sameKey = [&view](QByteArrayView other) {
            return other.size() == view.size() && std::memcmp(other.data(), view.data(), size_t(view.size())) == 0;
        };
        if (std::any_of(seen.list.cbegin(), seen.list.cend(), sameKey)) {
            m_failed = true;
            return false;
        }
        seen.list.push_back(view);
        return true;
    }
    // Empty only the first time this path is reached for the object, since after that the set
    // holds at least the sixteen listed keys.
    if (seen.set.isEmpty()) {
        seen.set = QSet<QByteArrayView>(seen.list.cbegin(), seen.list.cend());
    }
    // A repeated key in one object is an error: {"a":1,"a":2} fails at the second "a".
    if (seen.set.contains(view)) {
        m_failed = true;
        return false;
    }
    seen.set.insert(view);
    return true;
}

bool JsonScanner::beginObject()
{
    return expect('{') && enter(Container::object);
}

bool JsonScanner::beginArray()
{
    return expect('[') && enter(Container::array);
}

// On the first call after the opener it only looks, and `more` is true unless the closer comes
// next. On later calls it needs a comma (consumed, more) or the closer. When the closer is found
// it is consumed and the container popped. For [1,2] the calls see 1 (more), then ',' (more), then
// ']' (closed).
bool JsonScanner::afterMember(char close, bool &more)
{
    skipWhitespace();
    more = false;
    if (m_cursor == m_end) {
        m_failed = true;
        return false;
    }
    if (!m_stack.back().started) {
        m_stack.back().started = true;
        // The first member is left for the caller to read; a comma right after the opener also
        // counts as more, and fails once the caller finds no value there.
        more = *m_cursor != close;
    } else if (*m_cursor == ',') {
        ++m_cursor;
        more = true;
        return true;
    } else if (*m_cursor != close) {
        m_failed = true;
        return false;
    }
    if (!more) {
        ++m_cursor;
        m_stack.pop_back();
    }
    return true;
}

std::optional<QByteArray> JsonScanner::nextKey()
{
    if (m_failed) {
        return std::nullopt;
    }
    if (m_stack.empty() || m_stack.back().container != Container::object) {
        m_failed = true;
        return std::nullopt;
    }
    bool more = false;
    // An object that has just closed and a failure both return nullopt; only the failure flag
    // tells them apart.
    if (!afterMember('}', more) || !more) {
        return std::nullopt;
    }
    skipWhitespace();
    const char *begin = nullptr;
    const char *end = nullptr;
    bool hasEscapes = false;
    if (m_cursor == m_end || *m_cursor != '"' || !scanString(&begin, &end, &hasEscapes) || !expect(':')) {
        m_failed = true;
        return std::nullopt;
    }
    // Keys are compared and dropped while the text is alive, so a plain key needs no copy.
    QByteArray key = hasEscapes ? unescaped(begin, end) : QByteArray::fromRawData(begin, end - begin);
    if (!remember(key, hasEscapes)) {
        return std::nullopt;
    }
    // For a plain key, the returned array still points into the scanned text, so it must not be
    // kept after that text is gone.
    return key;
}

bool JsonScanner::nextElement()
{
    bool more = false;
    if (m_failed || m_stack.empty() || m_stack.back().container != Container::array) {
        m_failed = true;
        return false;
    }
    return afterMember(']', more) && more;
}

namespace {

// The first byte from `p` on that is not plain ASCII text in a string: a quote, a backslash, a control character or
// the start of a longer UTF-8 sequence (or `end`). Most of a stored file's text is plain, so it is skipped sixteen
// bytes at a time where the processor allows.
const char *plainTextEnd(const char *p, const char *end)
{
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i space = _mm_set1_epi8(0x20);
    // Sixteen bytes are loaded and compared at once while a full block remains; the tail, and
    // builds without SSE2, go to the byte loop below.
    while (end - p >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        // Signed: bytes from 0x80 up are negative, so "below a space" takes in the start of every longer sequence.
        const __m128i special = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash)), _mm_cmplt_epi8(bytes, space));
        const int mask = _mm_movemask_epi8(special);
        if (mask != 0) {
            // Bit i of the mask belongs to byte i, so the lowest set bit marks the first special
            // byte: a mask of 0b1000 gives p + 3.
            return p + std::countr_zero(unsigned(mask));
        }
        p += 16;
    }
#endif
    while (p < end) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c < 0x20 || c >= 0x80 || c == '"' || c == '\\') {
            break;
        }
        ++p;
    }
    return p;
}

} // namespace

bool JsonScanner::scanString(const char **contentBegin, const char **contentEnd, bool *hasEscapes, bool *ascii)
{
    // The cursor is on the opening quote. A first pass validates and finds the end; text without escapes is
    // then taken in one piece.
    const char *start = ++m_cursor;
    bool escaped = false;
    bool wide = false;
    const char *p = start;
    while (true) {
        if (p == m_end) {
            m_failed = true;
            return false;
        }
        p = plainTextEnd(p, m_end);
        if (p == m_end) {
            m_failed = true;
            return false;
        }
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c == '"') {
            break;
        }
        if (c < 0x20) {
            m_failed = true;
            return false;
        }
        if (c == '\\') {
            escaped = true;
            if (m_end - p < 2) {
                m_failed = true;
                return false;
            }
            const char kind = p[1];
            if (kind == 'u') {
                if (m_end - p < 6) {
                    m_failed = true;
                    return false;
                }
                const int unit = hex4(p + 2);
                if (unit < 0) {
                    m_failed = true;
                    return false;
                }
                p += 6;
                // A low surrogate on its own has no high one to pair with, so it is rejected.
                if (unit >= 0xDC00 && unit <= 0xDFFF) {
                    m_failed = true;
                    return false;
                }
                if (unit >= 0xD800 && unit <= 0xDBFF) {
                    // A high surrogate must be followed by an escaped low one.
                    if (m_end - p < 6 || p[0] != '\\' || p[1] != 'u') {
                        m_failed = true;
                        return false;
                    }
                    const int low = hex4(p + 2);
                    if (low < 0xDC00 || low > 0xDFFF) {
                        m_failed = true;
                        return false;
                    }
                    p += 6;
                }
                continue;
            }
            // strchr also matches the terminating zero of its set, so the second test is what
            // rejects a zero byte after the backslash.
            if (std::strchr("\"\\/bfnrt", kind) == nullptr || kind == '\0') {
                m_failed = true;
                return false;
            }
            p += 2;
            continue;
        }
        if (c >= 0x80) {
            wide = true;
            const int length = utf8SequenceLength(reinterpret_cast<const unsigned char *>(p),
                                                  reinterpret_cast<const unsigned char *>(m_end));
            if (length == 0) {
                m_failed = true;
                return false;
            }
            p += length;
            continue;
        }
        ++p;
    }
    // The cursor moves past the closing quote; the content pointers exclude both quotes.
    m_cursor = p + 1;
    *contentBegin = start;
    *contentEnd = p;
    *hasEscapes = escaped;
    if (ascii) {
        *ascii = !wide;
    }
    return true;
}

QByteArray JsonScanner::unescaped(const char *begin, const char *end)
{
    // Only called on contents that scanString validated.
    QByteArray out;
    // Every escape is at least as long as its UTF-8 result (two bytes become one, six become at
    // most three, twelve become four), so one reservation is enough.
    out.reserve(end - begin);
    for (const char *q = begin; q < end;) {
        if (*q != '\\') {
            out.append(*q++);
            continue;
        }
        const char kind = q[1];
        q += 2;
        switch (kind) {
        case 'b':
            out.append('\b');
            break;
        case 'f':
            out.append('\f');
            break;
        case 'n':
            out.append('\n');
            break;
        case 'r':
            out.append('\r');
            break;
        case 't':
            out.append('\t');
            break;
        case 'u': {
            char32_t unit = char32_t(hex4(q));
            q += 4;
            // The high surrogate is combined with the low one in the next escape: D83D and DE00
            // give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            if (unit >= 0xD800 && unit <= 0xDBFF) {
                unit = 0x10000 + ((unit - 0xD800) << 10) + (char32_t(hex4(q + 2)) - 0xDC00);
                q += 6;
            }
            appendUtf8(out, unit);
            break;
        }
        default: // '"', '\\' and '/' stand for themselves
            out.append(kind);
            break;
        }
    }
    return out;
}

std::optional<QString> JsonScanner::string()
{
    return string(QString());
}

std::optional<QString> JsonScanner::string(const QString &reused)
{
    if (peek() != Type::string) {
        m_failed = true;
        return std::nullopt;
    }
    const char *begin = nullptr;
    const char *end = nullptr;
    bool hasEscapes = false;
    bool ascii = false;
    if (!scanString(&begin, &end, &hasEscapes, &ascii)) {
        return std::nullopt;
    }
    if (hasEscapes) {
        return QString::fromUtf8(unescaped(begin, end));
    }
    const qsizetype length = end - begin;
    if (!ascii) {
        return QString::fromUtf8(begin, length);
    }
    // Plain ASCII text reads the same as Latin-1, which widens to UTF-16 without decoding. Only such text can equal
    // `reused` byte for unit; an empty string is always made anew.
    const QLatin1StringView text(begin, length);
    // Handing back `reused` lets repeated values share one string: reading "red" with a reused
    // "red" returns a copy of `reused` that shares its data.
    if (length > 0 && reused.size() == length && reused == text) {
        return reused;
    }
    return QString(text);
}

std::optional<double> JsonScanner::scanNumber()
{
    const char *start = m_cursor;
    const char *p = m_cursor;
    const auto digits = [&p, this] {
        const char *first = p;
        while (p < m_end && isDigit(*p)) {
            ++p;
        }
        return p > first;
    };
    if (p < m_end && *p == '-') {
        ++p;
    }
    // A leading zero ends the integer part at once, since JSON allows no digits after it; in "012"
    // only "0" is read, and the "12" left behind fails the next step.
    if (p < m_end && *p == '0') {
        ++p;
    } else if (!digits()) {
        m_failed = true;
        return std::nullopt;
    }
    // A dot or an exponent marker must be followed by at least one digit, so "1." and "1e" fail.
    if (p < m_end && *p == '.') {
        ++p;
        if (!digits()) {
            m_failed = true;
            return std::nullopt;
        }
    }
    if (p < m_end && (*p == 'e' || *p == 'E')) {
        ++p;
        if (p < m_end && (*p == '+' || *p == '-')) {
            ++p;
        }
        if (!digits()) {
            m_failed = true;
            return std::nullopt;
        }
    }
    double value = 0.0;
    // from_chars parses exactly the span just checked, minus sign included, so its end must land
    // on p.
    const std::from_chars_result result = std::from_chars(start, p, value);
    // Out of range (too large or too small for a double) counts as invalid, as in QJsonDocument.
    if (result.ec != std::errc() || result.ptr != p) {
        m_failed = true;
        return std::nullopt;
    }
    m_cursor = p;
    return value;
}

std::optional<double> JsonScanner::number()
{
    if (peek() != Type::number) {
        m_failed = true;
        return std::nullopt;
    }
    return scanNumber();
}

std::optional<QByteArrayView> JsonScanner::numberToken()
{
    if (peek() != Type::number) {
        m_failed = true;
        return std::nullopt;
    }
    const char *start = m_cursor;
    if (!scanNumber()) {
        return std::nullopt;
    }
    return QByteArrayView(start, m_cursor - start);
}

bool JsonScanner::scanLiteral(const char *literal)
{
    const size_t length = std::strlen(literal);
    if (size_t(m_end - m_cursor) < length || std::memcmp(m_cursor, literal, length) != 0) {
        m_failed = true;
        return false;
    }
    m_cursor += length;
    return true;
}

std::optional<bool> JsonScanner::boolean()
{
    if (peek() != Type::boolean) {
        m_failed = true;
        return std::nullopt;
    }
    const bool value = *m_cursor == 't';
    if (!scanLiteral(value ? "true" : "false")) {
        return std::nullopt;
    }
    return value;
}

bool JsonScanner::null()
{
    // Unlike the other readers, a value that is not null leaves the scanner unfailed, so a caller
    // can test for null and then read the value another way.
    if (peek() != Type::null) {
        return false;
    }
    return scanLiteral("null");
}

bool JsonScanner::skipValue()
{
    // Containers opened here sit above `base`, and the walk ends once the stack is back to that
    // size; a loop stands in for recursion.
    const size_t base = m_stack.size();
    while (!m_failed) {
        // A value starts here.
        switch (peek()) {
        case Type::object:
            if (!beginObject()) {
                return false;
            }
            // An object with a key goes round again to read that member's value; an empty object
            // has already been closed by nextKey.
            if (nextKey()) {
                continue;
            }
            break;
        case Type::array:
            if (!beginArray()) {
                return false;
            }
            if (nextElement()) {
                continue;
            }
            break;
        case Type::string: {
            const char *begin = nullptr;
            const char *end = nullptr;
            bool hasEscapes = false;
            scanString(&begin, &end, &hasEscapes);
            break;
        }
        case Type::number:
            scanNumber();
            break;
        case Type::boolean:
            scanLiteral(*m_cursor == 't' ? "true" : "false");
            break;
        case Type::null:
            scanLiteral("null");
            break;
        case Type::invalid:
            m_failed = true;
            break;
        }
        if (m_failed) {
            return false;
        }
        // The value is complete: close the containers it completes, until one wants another member.
        bool wantsValue = false;
        // For {"a":[1]}, after the 1 the array closes, then the object closes, the stack is back
        // at `base`, and the walk returns true.
        while (m_stack.size() > base && !wantsValue && !m_failed) {
            if (m_stack.back().container == Container::object) {
                wantsValue = nextKey().has_value();
            } else {
                wantsValue = nextElement();
            }
        }
        if (m_failed) {
            return false;
        }
        if (!wantsValue) {
            return true;
        }
    }
    return false;
}

bool JsonScanner::finish()
{
    skipWhitespace();
    // Succeeds only if nothing failed, every container was closed and nothing but whitespace is
    // left.
    return !m_failed && m_stack.empty() && m_cursor == m_end;
}

} // namespace QuilletKit
