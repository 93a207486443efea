#include "QuilletKit/Platform/UserDefaults.h"

#include "QuilletKit/Platform/ProductIdentity.h"

#include "AtomicFile/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

namespace QuilletKit {

namespace {

// The settings in the file: none when there is no file or it is empty, nothing when it cannot be read or holds
// something other than a JSON object. Each value keeps its JSON type (a Boolean stays a bool).
std::optional<QVariantMap> readSettings(const QString &path)
{
    QFile file(path);
    if (!file.exists()) {
        return QVariantMap();
    }
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const QByteArray contents = file.readAll();
    if (contents.trimmed().isEmpty()) {
        return QVariantMap();
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(contents, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    return document.object().toVariantMap();
}

} // namespace

JsonFileUserDefaults::JsonFileUserDefaults(const QString &filePath)
    : m_boundary(QStringLiteral("UserDefaults"))
    , m_filePath(filePath)
{
    if (const std::optional<QVariantMap> stored = readSettings(filePath)) {
        m_values = *stored;
    } else {
        m_boundary.report(QStringLiteral("Settings file %1 is not a JSON object; every setting keeps its default")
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
    return m_values.value(key);
}

void JsonFileUserDefaults::setValue(const QString &key, const QVariant &value)
{
    m_values.insert(key, value);
    m_unwritten.insert(key, value);
    write();
}

void JsonFileUserDefaults::remove(const QString &key)
{
    m_values.remove(key);
    m_unwritten.insert(key, std::nullopt);
    write();
}

void JsonFileUserDefaults::write()
{
    // A file that cannot be read is replaced with what this process knows.
    QVariantMap settings = readSettings(m_filePath).value_or(m_values);
    for (auto it = m_unwritten.cbegin(); it != m_unwritten.cend(); ++it) {
        if (it.value()) {
            settings.insert(it.key(), *it.value());
        } else {
            settings.remove(it.key());
        }
    }
    const QString folder = QFileInfo(m_filePath).absolutePath();
    if (!QDir().mkpath(folder)) {
        m_boundary.report(QStringLiteral("Settings could not be saved: cannot create the folder %1")
                              .arg(QDir::toNativeSeparators(folder)));
        return;
    }
    AtomicFile::Options options;
    options.followLinks = true;
    const QByteArray contents = QJsonDocument(QJsonObject::fromVariantMap(settings)).toJson(QJsonDocument::Indented);
    if (const auto failure = AtomicFile::replace(m_filePath, contents, options)) {
        m_boundary.report(QStringLiteral("Settings could not be saved: ") + failure->description());
        return;
    }
    m_values = settings;
    m_unwritten.clear();
}

} // namespace QuilletKit
