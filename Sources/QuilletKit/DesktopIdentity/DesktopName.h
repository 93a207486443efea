#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace QuilletKit {

// A custom desktop name that passed validation: trimmed of white space and newlines at both ends, 1 to 20
// user-perceived characters (extended grapheme clusters, so an emoji with modifiers, a flag or a letter with
// combining marks counts as one). `create` is the only way a name is made from user input.
class DesktopName
{
public:
    static constexpr int maximumLength = 20;

    static std::optional<DesktopName> create(const QString &text);

    const QString &rawValue() const { return m_rawValue; }

    // {"rawValue": text}. Decoding takes the text unchanged and does not validate it.
    QJsonObject toJson() const;
    static std::optional<DesktopName> fromJson(const QJsonValue &value);

    // User-perceived characters of a text.
    static int graphemeCount(const QString &text);

    friend bool operator==(const DesktopName &, const DesktopName &) = default;

private:
    explicit DesktopName(QString rawValue)
        : m_rawValue(std::move(rawValue))
    {}

    QString m_rawValue;
};

inline size_t qHash(const DesktopName &name, size_t seed = 0)
{
    return ::qHash(name.rawValue(), seed);
}

} // namespace QuilletKit
