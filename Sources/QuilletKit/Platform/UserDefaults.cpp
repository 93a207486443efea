#include "QuilletKit/Platform/UserDefaults.h"

#include "QuilletKit/Platform/Degradation.h"
#include "QuilletKit/Platform/ProductIdentity.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QStandardPaths>

namespace QuilletKit {

namespace {

bool readJson(QIODevice &device, QSettings::SettingsMap &map)
{
    const QByteArray contents = device.readAll();
    if (contents.trimmed().isEmpty()) {
        return true;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(contents, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return false;
    }
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        map.insert(it.key(), it.value().toVariant());
    }
    return true;
}

bool writeJson(QIODevice &device, const QSettings::SettingsMap &map)
{
    QJsonObject object;
    for (auto it = map.begin(); it != map.end(); ++it) {
        object.insert(it.key(), QJsonValue::fromVariant(it.value()));
    }
    return device.write(QJsonDocument(object).toJson(QJsonDocument::Indented)) >= 0;
}

QSettings::Format jsonFormat()
{
    static const QSettings::Format format = QSettings::registerFormat(QStringLiteral("json"), readJson, writeJson);
    return format;
}

} // namespace

JsonFileUserDefaults::JsonFileUserDefaults(const QString &filePath)
    : m_settings(std::make_unique<QSettings>(filePath, jsonFormat()))
{
    if (m_settings->status() == QSettings::FormatError) {
        Degradation::boundary(QStringLiteral("UserDefaults"))
            .report(QStringLiteral("Settings file %1 is not a JSON object; every setting keeps its default")
                        .arg(QDir::toNativeSeparators(filePath)));
    }
}

JsonFileUserDefaults::~JsonFileUserDefaults() = default;

QString JsonFileUserDefaults::defaultFilePath()
{
    const QString configHome = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(configHome)
        .filePath(ProductIdentity::bundleIdentifier + QLatin1Char('/') + ProductIdentity::bundleIdentifier +
                  QStringLiteral(".json"));
}

QVariant JsonFileUserDefaults::value(const QString &key) const
{
    return m_settings->value(key);
}

void JsonFileUserDefaults::setValue(const QString &key, const QVariant &value)
{
    m_settings->setValue(key, value);
    m_settings->sync();
}

void JsonFileUserDefaults::remove(const QString &key)
{
    m_settings->remove(key);
    m_settings->sync();
}

} // namespace QuilletKit
