#pragma once

#include "Support/FileContents.h"
#include "Support/FileSizeLimit.h"

#include <QFile>
#include <QString>

#include <optional>

namespace TestSupport {

// Keeps files from being written into `folder`, for real, until lifted: a file where the folder should be (it cannot
// be made, whoever runs the test), or a disk that takes no byte.
class WriteFault
{
public:
    enum class Kind {
        fileInPlaceOfTheFolder,
        fullDisk,
    };

    WriteFault(Kind kind, const QString &folder)
        : m_folder(folder)
    {
        if (kind == Kind::fullDisk) {
            m_fullDisk.emplace(0);
            m_active = m_fullDisk->isActive();
        } else {
            m_active = writeFile(folder, "not a folder");
        }
    }
    ~WriteFault() { lift(); }
    WriteFault(const WriteFault &) = delete;
    WriteFault &operator=(const WriteFault &) = delete;

    bool isActive() const { return m_active; }

    void lift()
    {
        if (m_fullDisk) {
            m_fullDisk.reset();
        } else if (m_active) {
            QFile::remove(m_folder);
        }
        m_active = false;
    }

private:
    QString m_folder;
    std::optional<FileSizeLimit> m_fullDisk;
    bool m_active = false;
};

} // namespace TestSupport
