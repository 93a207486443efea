/*
 * Test fixture that pairs an AppDesktopStateStore with the stubbed in-memory file manager and a
 * manual clock. Tests place contents on the stub with putFile or putRecords, then call open to
 * build the store over them; contents placed after open are seen only after the store's load.
 * fileModel decodes what the store left on the stub. The clock starts at 1000 while storedRecord
 * defaults to a last-seen time of 500, so a write at a later time shows in lastSeenAt.
 */
#pragma once

#include "QuilletKit/DesktopState/AppDesktopStateStore.h"
#include "QuilletKit/DesktopState/PersistedAppDesktopModel.h"
#include "QuilletKit/DesktopState/StubbedDesktopStateFileManager.h"
#include "Support/ManualWallClock.h"

#include <memory>

// A state store over in-memory files and a hand-set clock.
struct StoreFixture
{
    static QString folder() { return QStringLiteral("/data/com.harbrook.verrow"); }
    static QString path() { return folder() + QStringLiteral("/quillet.json"); }

    // The stub keeps files in memory; tests reach it to inject failures, track writes and inspect
    // every file.
    std::shared_ptr<QuilletKit::StubbedDesktopStateFileManager> files =
        QuilletKit::DesktopStateFileManager::create_null();
    std::shared_ptr<TestSupport::ManualWallClock> clock = std::make_shared<TestSupport::ManualWallClock>(1000.0);
    std::unique_ptr<QuilletKit::AppDesktopStateStore> store;

    void putFile(const QByteArray &contents)
    {
        // The folder is created before the write so the file sits in a folder the stub knows
        // about.
        files->createDirectory(folder());
        files->writeAtomically(path(), contents);
    }

    void putRecords(const QList<QuilletKit::AXOverlayRecordSnapshot> &records)
    {
        putFile(QuilletKit::PersistedAppDesktopModel::fromRecords(records).encode());
    }

    QuilletKit::AppDesktopStateStore &open()
    {
        // Replacing the store destroys any earlier one, so references returned by an earlier open
        // must not be used afterwards.
        store = std::make_unique<QuilletKit::AppDesktopStateStore>(path(), files, clock);
        return *store;
    }

    // The records of the file on "disk", or nothing when there is none or it does not decode.
    std::optional<QuilletKit::PersistedAppDesktopModel> fileModel() const
    {
        const QHash<QString, QByteArray> all = files->files();
        if (!all.contains(path())) {
            return std::nullopt;
        }
        return QuilletKit::PersistedAppDesktopModel::decode(all.value(path()));
    }
};

// Builds a record with the fixture's defaults: an unnamed desktop on slot-black, last seen at 500;
// a name create refuses, such as the empty default, leaves customName empty.
inline QuilletKit::AXOverlayRecordSnapshot storedRecord(const QString &hash, std::optional<int> order = std::nullopt,
                                                        std::optional<QuilletKit::DesktopDisplayPosition> position = {},
                                                        const QString &name = {},
                                                        const QString &slot = QStringLiteral("slot-black"),
                                                        double seenAt = 500.0)
{
    return {hash, QuilletKit::DesktopName::create(name), slot, seenAt, order, std::move(position)};
}
