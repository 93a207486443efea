#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

namespace QuilletKit {

// A strict pull reader of JSON text (RFC 8259, UTF-8, an optional byte order mark) that decodes straight into the
// caller's own values, without building a document first: large stored files decode many times faster than
// through QJsonDocument.
//
// The caller walks the text: `peek()` tells the next value's type, `beginObject()`/`nextKey()` and
// `beginArray()`/`nextElement()` enter containers, and `string()`, `number()`, `null()` and `skipValue()` consume
// values. Anything that is not valid JSON, or a value the caller did not expect (a read of the wrong type), fails
// the scanner; the failure sticks and every later call yields nothing, so a decoder checks `failed()` once.
// Nesting deeper than `maximumDepth` fails as well, and no call recurses. A key given twice in one object
// (compared after unescaping) fails too: which of the two values counts is a guess no stored file should rest on.
class JsonScanner
{
public:
    enum class Type {
        object,
        array,
        string,
        number,
        boolean,
        null,
        // The text ends, or holds no valid value here.
        invalid,
    };

    static constexpr int maximumDepth = 512;

    explicit JsonScanner(QByteArrayView text);

    bool failed() const { return m_failed; }
    void fail() { m_failed = true; }

    Type peek();

    bool beginObject();
    // The next key of the current object with its colon consumed, or nothing at the object's end. The key may
    // point into the scanned text: use it before the text goes away.
    std::optional<QByteArray> nextKey();
    bool beginArray();
    // Whether another element follows in the current array (its separating comma consumed).
    bool nextElement();

    std::optional<QString> string();
    // The same, but hands back `reused` itself (shared, not copied) when the string is plain ASCII text equal to
    // it: for values that repeat from row to row.
    std::optional<QString> string(const QString &reused);
    std::optional<double> number();
    // Consumes a number and hands out its text exactly as written, for callers that need more than a double
    // holds (exact 64-bit integers). Valid where `number()` is; the view points into the scanned text.
    std::optional<QByteArrayView> numberToken();
    std::optional<bool> boolean();
    // Consumes a null; false (without failing) when the next value is not null.
    bool null();
    bool skipValue();

    // True when only white space is left after the last value.
    bool finish();

private:
    enum class Container : char { object, array };

    // Compact text has no white space between tokens: that case is decided here, without a call.
    void skipWhitespace()
    {
        if (m_cursor == m_end || static_cast<unsigned char>(*m_cursor) <= ' ') {
            skipWhitespaceRun();
        }
    }
    void skipWhitespaceRun();
    bool expect(char character);
    bool scanLiteral(const char *literal);
    // Scans a string whose opening quote is at the cursor: its raw contents, whether they hold escapes, and
    // (when asked) whether every byte is ASCII.
    bool scanString(const char **contentBegin, const char **contentEnd, bool *hasEscapes, bool *ascii = nullptr);
    static QByteArray unescaped(const char *begin, const char *end);
    std::optional<double> scanNumber();
    bool enter(Container container);
    // After a value or a key: the separator or the end of the current container.
    bool afterMember(char close, bool &more);
    // Fails on a key the current object already has. An unescaped key's bytes are kept for as long as the object
    // is open; a plain one points into the text.
    bool remember(const QByteArray &key, bool unescaped);

    const char *m_cursor;
    const char *m_end;
    bool m_failed = false;
    // The open containers, and per container whether its first member has been read.
    struct Level
    {
        Container container;
        bool started;
    };
    std::vector<Level> m_stack;
    // Per nesting depth: the keys of the object open there (unused at an array's depth). Kept across objects so
    // that the many small rows of a file reuse their storage.
    struct SeenKeys
    {
        std::vector<QByteArrayView> list;
        // Filled once an object has more keys than a short list is quick to search.
        QSet<QByteArrayView> set;
        // The unescaped keys the views above point into.
        std::vector<QByteArray> owned;
    };
    std::vector<SeenKeys> m_keys;
};

} // namespace QuilletKit
