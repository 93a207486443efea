#pragma once

#include <QHash>
#include <QString>
#include <QVariant>

namespace Corvane {

// Where an updater finds its feed and keeps the user's choice of automatic checks: typed values under text
// keys, so that a value of the wrong type can be told apart from a missing one. The application decides where
// they live; the inspector kit reads no settings of its own.
class UpdaterSettings
{
public:
    virtual ~UpdaterSettings() = default;

    // An invalid QVariant when nothing is stored under the key.
    virtual QVariant value(const QString &key) const = 0;
    virtual void setValue(const QString &key, const QVariant &value) = 0;
};

// Updater settings held in memory, gone with the object.
class InMemoryUpdaterSettings final : public UpdaterSettings
{
public:
    InMemoryUpdaterSettings() = default;
    explicit InMemoryUpdaterSettings(QHash<QString, QVariant> values)
        : m_values(std::move(values))
    {}

    QVariant value(const QString &key) const override { return m_values.value(key); }
    void setValue(const QString &key, const QVariant &value) override { m_values.insert(key, value); }

private:
    QHash<QString, QVariant> m_values;
};

} // namespace Corvane
