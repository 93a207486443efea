/*
 * Implements the value writers that JsonWriter.h declares. Each one appends a single JSON value to
 * the byte buffer and returns the writer, so calls chain while the caller supplies brackets,
 * commas and colons through raw(). Strings are converted from UTF-16 to UTF-8 in one pass, into
 * room sized for the worst case and trimmed afterwards. Numbers go through std::to_chars.
 */
#include "QuilletKit/Platform/JsonWriter.h"

#include <charconv>
#include <cmath>

namespace QuilletKit {

JsonWriter &JsonWriter::string(const QString &text)
{
    static const char hex[] = "0123456789abcdef";
    // Written straight into the buffer: at most six bytes per UTF-16 unit ("\u001f"), plus the quotes.
    const qsizetype start = m_bytes.size();
    // A control unit takes six bytes and any other unit at most three, while a surrogate pair's
    // two units give four. A three-unit text therefore grows the buffer by 20 bytes before the
    // final trim.
    m_bytes.resize(start + 6 * text.size() + 2);
    char *out = m_bytes.data() + start;
    *out++ = '"';
    // QChar holds one UTF-16 code unit, so the text's storage is read directly as char16_t units.
    const char16_t *units = reinterpret_cast<const char16_t *>(text.constData());
    const qsizetype count = text.size();
    for (qsizetype i = 0; i < count; ++i) {
        char32_t c = units[i];
        if (c >= 0x20 && c < 0x80) {
            if (c == '"' || c == '\\') {
                *out++ = '\\';
            }
            *out++ = char(c);
        } else if (c < 0x20) {
            *out++ = '\\';
            switch (c) {
            case '\n':
                *out++ = 'n';
                break;
            case '\r':
                *out++ = 'r';
                break;
            case '\t':
                *out++ = 't';
                break;
            default:
                *out++ = 'u';
                *out++ = '0';
                *out++ = '0';
                *out++ = hex[c >> 4];
                *out++ = hex[c & 0xF];
                break;
            }
        } else if (c < 0x800) {
            *out++ = char(0xC0 | (c >> 6));
            *out++ = char(0x80 | (c & 0x3F));
        } else {
            // A high surrogate followed by a low one forms one code point. D83D DE00 gives 0x10000
            // + (0x3D << 10) + 0x200 = 0x1F600, which is written as the four bytes F0 9F 98 80.
            if (c >= 0xD800 && c <= 0xDBFF && i + 1 < count && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
                *out++ = char(0xF0 | (c >> 18));
                *out++ = char(0x80 | ((c >> 12) & 0x3F));
                *out++ = char(0x80 | ((c >> 6) & 0x3F));
                *out++ = char(0x80 | (c & 0x3F));
                // Skips the three-byte form below, since the pair has already been written.
                continue;
            }
            // A lone surrogate has no UTF-8 form; it becomes the replacement character, as QString::toUtf8 does.
            if (c >= 0xD800 && c <= 0xDFFF) {
                c = 0xFFFD;
            }
            *out++ = char(0xE0 | (c >> 12));
            *out++ = char(0x80 | ((c >> 6) & 0x3F));
            *out++ = char(0x80 | (c & 0x3F));
        }
    }
    *out++ = '"';
    // Cuts the unused part of the worst-case room.
    m_bytes.resize(out - m_bytes.constData());
    return *this;
}

JsonWriter &JsonWriter::number(double value)
{
    // JSON has no infinities or NaN; nothing the system stores is one.
    Q_ASSERT(std::isfinite(value));
    // Q_ASSERT is compiled out in release builds, and there a 0 is written in place of the value
    // so the output stays JSON.
    if (!std::isfinite(value)) {
        value = 0.0;
    }
    char buffer[32];
    // Without a format argument, to_chars gives the shortest text that reads back to the same
    // double, and that fits in 32 bytes.
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, value);
    m_bytes.append(buffer, result.ptr - buffer);
    return *this;
}

JsonWriter &JsonWriter::integer(int value)
{
    char buffer[16];
    // The longest int, "-2147483648", is 11 characters.
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, value);
    m_bytes.append(buffer, result.ptr - buffer);
    return *this;
}

JsonWriter &JsonWriter::unsignedInteger(quint64 value)
{
    // The largest quint64 has 20 digits.
    char buffer[24];
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, value);
    m_bytes.append(buffer, result.ptr - buffer);
    return *this;
}

JsonWriter &JsonWriter::lineBreak(int depth)
{
    m_bytes.append('\n');
    // At depth 3, six spaces follow the line feed.
    m_bytes.append(qsizetype(2) * depth, ' ');
    return *this;
}

} // namespace QuilletKit
