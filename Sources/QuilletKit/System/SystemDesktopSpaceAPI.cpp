#include "QuilletKit/System/SystemDesktopSpaceAPI.h"

#include "PlatformHost/SpacesFramework.h"
#include "PlatformHost/WindowServer.h"

namespace QuilletKit {

namespace {

const QString mainConnectionIdSymbol = QStringLiteral("SLSMainConnectionID");
const QString copyManagedDisplaySpacesSymbol = QStringLiteral("SLSCopyManagedDisplaySpaces");
const QString copyActiveMenuBarDisplayIdentifierSymbol = QStringLiteral("SLSCopyActiveMenuBarDisplayIdentifier");

// The inventory's values as the kit reads them: numbers keep their kind (an integer stays an integer, so that no
// precision is lost on the way), everything the inventory never holds becomes an invalid variant.
QVariant toVariant(const PlatformHost::Value &value)
{
    using PlatformHost::TypeId;
    switch (value.typeId()) {
    case TypeId::Boolean:
        return QVariant(*value.toBool());
    case TypeId::Number: {
        const std::optional<double> real = value.toDouble();
        const std::optional<qint64> integer = value.toInt64();
        // toInt64() truncates a fraction; only an integer that reads back as the same number is one.
        if (integer && real && double(*integer) == *real) {
            return QVariant(qlonglong(*integer));
        }
        return real ? QVariant(*real) : QVariant();
    }
    case TypeId::String:
        return QVariant(*value.toString());
    case TypeId::Array: {
        QVariantList list;
        const PlatformHost::ValueList entries = *value.toList();
        for (const PlatformHost::Value &entry : entries) {
            list.append(toVariant(entry));
        }
        return list;
    }
    case TypeId::Dictionary: {
        QVariantMap map;
        const PlatformHost::ValueMap entries = *value.toMap();
        for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
            map.insert(it.key(), toVariant(it.value()));
        }
        return map;
    }
    default:
        return QVariant();
    }
}

// Opens the framework and finds the connection and the wanted function; none when any of it is missing.
template<typename Query>
auto withFunction(PlatformHost::WindowServer &windowServer, const QString &symbol, Query query)
    -> decltype(query(std::declval<const PlatformHost::SpacesFramework &>(), qint32()))
{
    const std::unique_ptr<PlatformHost::SpacesFramework> framework =
        windowServer.openFramework(SystemDesktopSpaceAPI::libraryPath());
    if (!framework || !framework->hasSymbol(mainConnectionIdSymbol) || !framework->hasSymbol(symbol)) {
        return std::nullopt;
    }
    return query(*framework, framework->mainConnectionID());
}

} // namespace

SystemDesktopSpaceAPI::SystemDesktopSpaceAPI(PlatformHost::WindowServer &windowServer)
    : m_windowServer(windowServer)
{}

QString SystemDesktopSpaceAPI::libraryPath()
{
    return QStringLiteral("/System/Library/PrivateFrameworks/SkyLight.framework/SkyLight");
}

std::optional<DesktopSpaceInventory> SystemDesktopSpaceAPI::copyManagedDisplaySpaces()
{
    return withFunction(
        m_windowServer, copyManagedDisplaySpacesSymbol,
        [](const PlatformHost::SpacesFramework &framework, qint32 connection) -> std::optional<DesktopSpaceInventory> {
            const std::optional<PlatformHost::Value> answer = framework.copyManagedDisplaySpaces(connection);
            if (!answer || answer->typeId() != PlatformHost::TypeId::Array) {
                return std::nullopt;
            }
            DesktopSpaceInventory inventory;
            const PlatformHost::ValueList displays = *answer->toList();
            for (const PlatformHost::Value &entry : displays) {
                if (entry.typeId() != PlatformHost::TypeId::Dictionary) {
                    return std::nullopt;
                }
                inventory.append(toVariant(entry).toMap());
            }
            return inventory;
        });
}

std::optional<QString> SystemDesktopSpaceAPI::copyActiveMenuBarDisplayIdentifier()
{
    return withFunction(m_windowServer, copyActiveMenuBarDisplayIdentifierSymbol,
                        [](const PlatformHost::SpacesFramework &framework, qint32 connection) {
                            const std::optional<PlatformHost::Value> answer =
                                framework.copyActiveMenuBarDisplayIdentifier(connection);
                            return answer ? answer->toString() : std::nullopt;
                        });
}

} // namespace QuilletKit
