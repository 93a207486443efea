#pragma once

#include <QIcon>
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
// Beside the state file: held by the running program, so that only one runs per user.
inline const QString instanceLockFileName = QStringLiteral("verrow.lock");

const QUrl &designerWebsite();
const QUrl &productWebsite();
// The product's own icon, which both programs carry as their application icon; the same picture the install puts
// in the icon theme as "com.harbrook.verrow".
QIcon applicationIcon();

// <dataHome>/<bundle identifier>/quillet.json
QString stateFilePath(const QString &dataHome);
// The same under the user's data folder ($XDG_DATA_HOME, or ~/.local/share).
QString defaultStateFilePath();
// <dataHome>/<bundle identifier>/verrow.lock, and the same under the user's data folder.
QString instanceLockPath(const QString &dataHome);
QString defaultInstanceLockPath();

// <dataHome>/<bundle identifier>/CrashCapture: where verrow's crash captures are written and the crash reporter
// reads them; both programs compute it the same way, beside the state file.
QString crashCaptureDirectoryPath(const QString &dataHome);
QString defaultCrashCaptureDirectoryPath();

} // namespace ProductIdentity
} // namespace QuilletKit
