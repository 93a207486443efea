#pragma once

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// A stand-in `xdg-email` put first on the PATH while it lives: it records its arguments and exits with the given
// status, so that tests run the real process road without a mail program.
class StubXdgEmail
{
public:
    explicit StubXdgEmail(int exitCode)
        : m_previousPath(qgetenv("PATH"))
    {
        QFile script(m_folder.filePath(QStringLiteral("xdg-email")));
        if (!script.open(QIODevice::WriteOnly)) {
            return;
        }
        script.write("#!/bin/sh\n"
                     "for argument in \"$@\"; do printf '%s\\0' \"$argument\"; done > \"$(dirname \"$0\")/arguments\"\n"
                     "exit " +
                     QByteArray::number(exitCode) + "\n");
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("PATH", QFile::encodeName(m_folder.path()) + ':' + m_previousPath);
    }
    ~StubXdgEmail() { qputenv("PATH", m_previousPath); }
    StubXdgEmail(const StubXdgEmail &) = delete;
    StubXdgEmail &operator=(const StubXdgEmail &) = delete;

    // A PATH on which no `xdg-email` can be found.
    void hide() { qputenv("PATH", QFile::encodeName(m_folder.filePath(QStringLiteral("empty")))); }

    bool wasRun() const { return QFile::exists(m_folder.filePath(QStringLiteral("arguments"))); }
    QStringList arguments() const
    {
        QFile file(m_folder.filePath(QStringLiteral("arguments")));
        if (!file.open(QIODevice::ReadOnly)) {
            return {};
        }
        QStringList arguments = QString::fromUtf8(file.readAll()).split(QChar(0));
        arguments.removeLast();
        return arguments;
    }

private:
    QTemporaryDir m_folder;
    QByteArray m_previousPath;
};
