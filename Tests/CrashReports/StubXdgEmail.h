#pragma once

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <utility>

// A stand-in `xdg-email` put first on the PATH while it lives: it records its process identifier and arguments and
// exits with the given status, or with `neverReturns` goes on running, as one that started the mail program in the
// foreground does until the user closes it, so that tests run the real process road without a mail program.
class StubXdgEmail
{
public:
    static constexpr int neverReturns = -1;

    explicit StubXdgEmail(int exitCode)
        : m_previousPath(qgetenv("PATH"))
        , m_neverReturns(exitCode == neverReturns)
    {
        QFile script(m_folder.filePath(QStringLiteral("xdg-email")));
        if (!script.open(QIODevice::WriteOnly)) {
            return;
        }
        script.write(
            "#!/bin/sh\n"
            "echo $$ > \"$(dirname \"$0\")/pid\"\n"
            "for argument in \"$@\"; do printf '%s\\0' \"$argument\"; done > \"$(dirname \"$0\")/arguments\"\n" +
            (m_neverReturns ? QByteArray("exec sleep infinity\n") : "exit " + QByteArray::number(exitCode) + "\n"));
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("PATH", QFile::encodeName(m_folder.path()) + ':' + m_previousPath);
    }
    ~StubXdgEmail()
    {
        qputenv("PATH", m_previousPath);
        end();
    }
    StubXdgEmail(const StubXdgEmail &) = delete;
    StubXdgEmail &operator=(const StubXdgEmail &) = delete;

    // The process that last ran as `xdg-email`, or 0.
    pid_t pid() const
    {
        QFile file(m_folder.filePath(QStringLiteral("pid")));
        return file.open(QIODevice::ReadOnly) ? pid_t(file.readAll().trimmed().toInt()) : 0;
    }
    // Ends one that never returns, as the user closing the mail program would.
    void end()
    {
        if (std::exchange(m_neverReturns, false) && pid() > 0) {
            ::kill(pid(), SIGTERM);
        }
    }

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
    bool m_neverReturns = false;
};
