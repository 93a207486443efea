#pragma once

#include <QString>
#include <QUrl>

namespace QuilletKit {

// The product's fixed constants, and where its state file lives.
namespace ProductIdentity {

inline const QString bundleDisplayName = QStringLiteral("Verrow");
inline const QString menuBarTitle = bundleDisplayName;
inline const QString bundleIdentifier = QStringLiteral("com.harbrook.verrow");
inline const QString releaseVersion = QStringLiteral("1.2.4");
inline const QString designerName = QStringLiteral("Harbrook");
inline const QString persistenceDirectoryName = bundleIdentifier;
inline const QString persistenceFileName = QStringLiteral("quillet.json");
// Where crash reports are mailed to, on a reserved domain until the maker's support desk has its own.
inline const QString supportEmailAddress = QStringLiteral("support@harbrook.example");

const QUrl &designerWebsite();
const QUrl &productWebsite();

// <dataHome>/<bundle identifier>/quillet.json
QString stateFilePath(const QString &dataHome);
// The same under the user's data folder ($XDG_DATA_HOME, or ~/.local/share).
QString defaultStateFilePath();

} // namespace ProductIdentity
} // namespace QuilletKit
