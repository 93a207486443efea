#pragma once

#include "QuilletKit/Platform/Degradation.h"

#include <QHash>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace QuilletKit {

// The application's few settings, stored with their types so that a value of the wrong type can be told apart
// from a missing one: a stored Boolean reads back as a bool, a number as a double, a text as a QString.
class UserDefaults
{
public:
    virtual ~UserDefaults() = default;

    // An invalid QVariant when nothing is stored under the key.
    virtual QVariant value(const QString &key) const = 0;
    virtual void setValue(const QString &key, const QVariant &value) = 0;
    virtual void remove(const QString &key) = 0;
};

// User defaults in a JSON file: "<config home>/<bundle identifier>/<bundle identifier>.json" in the product. Read
// once when made; every change replaces the whole file, merged over what the file holds by then, so that a setting
// edited in the file meanwhile is kept. A change the disk refuses is reported and kept in memory: it reads back,
// the file keeps its previous settings, and the next write that succeeds carries it too.
//
// The file is read as the state file is: never waited on, only a regular file (a link is followed to it) and only
// up to a size limit. What is at the path and not used (a FIFO, a device, a file too large, unreadable or holding
// no JSON object) leaves every setting at its default, and is moved aside ("<file>.bak-<UTC time>") right before
// the first change would replace it: nothing the user wrote there is ever lost to a rewrite. When made, it
// removes the stale temporaries a killed save left beside the file.
class JsonFileUserDefaults final : public UserDefaults
{
public:
    static constexpr qint64 maximumFileSize = 1024 * 1024;

    explicit JsonFileUserDefaults(const QString &filePath);
    ~JsonFileUserDefaults() override;

    // The product's file under $XDG_CONFIG_HOME.
    static QString defaultFilePath();

    QVariant value(const QString &key) const override;
    void setValue(const QString &key, const QVariant &value) override;
    void remove(const QString &key) override;

private:
    void write();
    // False, with the reason reported, when it stays where it is.
    bool moveUnusableFileAside();

    Degradation::Boundary m_boundary;
    QString m_filePath;
    QVariantMap m_values;
    // Changes not in the file yet; no value is a removal.
    QHash<QString, std::optional<QVariant>> m_unwritten;
};

// User defaults held in memory, for tests and for previews.
class InMemoryUserDefaults final : public UserDefaults
{
public:
    InMemoryUserDefaults() = default;
    explicit InMemoryUserDefaults(QHash<QString, QVariant> values)
        : m_values(std::move(values))
    {}

    QVariant value(const QString &key) const override { return m_values.value(key); }
    void setValue(const QString &key, const QVariant &value) override { m_values.insert(key, value); }
    void remove(const QString &key) override { m_values.remove(key); }

private:
    QHash<QString, QVariant> m_values;
};

} // namespace QuilletKit
