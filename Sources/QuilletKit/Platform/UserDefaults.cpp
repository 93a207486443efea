/*
 * Keeps settings in memory and in a JSON file. The constructor removes stale temporaries, reads
 * the file once into m_values, and reports a file it cannot use. setValue and remove change
 * m_values at once and record the change in m_unwritten before calling write(). write() rereads
 * the file, applies the pending changes over it, and replaces the file atomically. Only a
 * successful replace adopts the merged map and clears the pending changes. Every problem is
 * reported through the "UserDefaults" degradation boundary and never thrown.
 */
#include "QuilletKit/Platform/UserDefaults.h"

#include "QuilletKit/Platform/ProductIdentity.h"

#include "AtomicFile/AtomicFile.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

namespace QuilletKit {

namespace {

// The settings in the file, each value keeping its JSON type (a Boolean stays a bool), none when there is no file
// or it is empty; or why what is at the path is not used: it cannot be read safely or holds no JSON object.
std::variant<QVariantMap, QString> readSettings(const QString &path)
{
    const auto contents = AtomicFile::readRegularFile(path, JsonFileUserDefaults::maximumFileSize);
    if (const auto *failure = std::get_if<AtomicFile::ReadFailure>(&contents)) {
        // A missing file is not an error: it reads as no settings at all.
        if (failure->reason == AtomicFile::ReadFailure::Reason::missing) {
            return QVariantMap();
        }
        return failure->description();
    }
    const QByteArray &bytes = std::get<QByteArray>(contents);
    // A file of only whitespace reads as no settings rather than as a parse error.
    if (bytes.trimmed().isEmpty()) {
        return QVariantMap();
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError) {
        return QStringLiteral("%1 is not JSON (%2 at offset %3)").arg(path, error.errorString()).arg(error.offset);
    }
    if (!document.isObject()) {
        return path + QStringLiteral(" holds no JSON object");
    }
    // The variant map keeps JSON types: a Boolean arrives as bool and every number as double.
    return document.object().toVariantMap();
}

} // namespace

JsonFileUserDefaults::JsonFileUserDefaults(const QString &filePath)
    : m_boundary(QStringLiteral("UserDefaults"))
    , m_filePath(filePath)
{
    // Each temporary file that is removed is reported by name.
    for (const QString &name : AtomicFile::removeStaleTemporaries(filePath)) {
        m_boundary.report(QStringLiteral("Removed %1, left behind by an interrupted save").arg(name));
    }
    auto stored = readSettings(filePath);
    if (auto *values = std::get_if<QVariantMap>(&stored)) {
        m_values = std::move(*values);
    } else {
        // m_values stays empty here, so value() gives an invalid QVariant for every key and
        // callers fall back to their defaults.
        m_boundary.report(QStringLiteral("Settings file not used, every setting keeps its default: ") +
                          std::get<QString>(stored));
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
    // Storing none marks a removal, so write() also deletes the key from the file instead of
    // keeping the file's value.
    m_unwritten.insert(key, std::nullopt);
    write();
}

void JsonFileUserDefaults::write()
{
    // A file that cannot be used is kept aside and replaced with what this process knows.
    auto stored = readSettings(m_filePath);
    // The process's own values are used only when the file is unusable and has been moved aside.
    // Otherwise the file's current contents form the base.
    QVariantMap settings = m_values;
    if (auto *values = std::get_if<QVariantMap>(&stored)) {
        settings = std::move(*values);
    } else if (!moveUnusableFileAside()) {
        return;
    }
    // Pending changes are applied last, so they win over edits made to the file meanwhile. For
    // example, a file holding a=1 and b=2 with a pending removal of b is saved as a=1.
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
    // Links are followed on write too, matching the reader, which follows a link to a regular
    // file.
    options.followLinks = true;
    const QByteArray contents = QJsonDocument(QJsonObject::fromVariantMap(settings)).toJson(QJsonDocument::Indented);
    if (const auto failure = AtomicFile::replace(m_filePath, contents, options)) {
        m_boundary.report(QStringLiteral("Settings could not be saved: ") + failure->description());
        return;
    }
    // Settings edited in the file by someone else show up in value() only from here, after a
    // successful save.
    m_values = settings;
    m_unwritten.clear();
}

bool JsonFileUserDefaults::moveUnusableFileAside()
{
    // moveAside gives either a failure or the new path of the file that was set aside.
    const auto moved = AtomicFile::moveAside(m_filePath, QDateTime::currentDateTimeUtc());
    if (const auto *failure = std::get_if<AtomicFile::Failure>(&moved)) {
        m_boundary.report(QStringLiteral("Settings could not be saved: the settings file in use could not be kept "
                                         "aside first, so it stays as it was: ") +
                          failure->description());
        return false;
    }
    m_boundary.report(QStringLiteral("Moved the settings file that was not used to %1 before replacing it")
                          .arg(QDir::toNativeSeparators(std::get<QString>(moved))));
    return true;
}

} // namespace QuilletKit
