#pragma once

#include <QByteArray>
#include <QString>

namespace QuilletKit {

// Appends compact JSON to a byte buffer: the caller writes the punctuation, this writes the values. Texts come out
// as UTF-8 with only the escapes JSON requires; numbers in the shortest form that reads back to the same double.
class JsonWriter
{
public:
    explicit JsonWriter(qsizetype expectedSize = 0) { m_bytes.reserve(expectedSize); }

    JsonWriter &raw(const char *text)
    {
        m_bytes.append(text);
        return *this;
    }
    JsonWriter &string(const QString &text);
    JsonWriter &number(double value);
    JsonWriter &integer(int value);
    JsonWriter &unsignedInteger(quint64 value);
    // Pretty output, for documents people read: a line feed and two spaces of indentation per level of `depth`.
    JsonWriter &lineBreak(int depth);

    const QByteArray &bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

} // namespace QuilletKit
