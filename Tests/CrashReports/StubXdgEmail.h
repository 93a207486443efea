#pragma once

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <utility>

// A stand-in `xdg-email` put first on the PATH while it lives: it records its process identifier and arguments and
// exits with the given status, at once or only once the test releases it. One that waits and is never released
// goes on running, as one that started the mail program in the foreground does until the user closes it; it is
// ended with the stand-in.
class StubXdgEmail
{
public:
    enum class Answer {
        atOnce,
        whenReleased,
    };

    explicit StubXdgEmail(int exitCode, Answer answer = Answer::atOnce)
        : m_previousPath(qgetenv("PATH"))
        , m_waits(answer == Answer::whenReleased)
    {
        QFile script(m_folder.filePath(QStringLiteral("xdg-email")));
        if (!script.open(QIODevice::WriteOnly)) {
            return;
        }
        script.write("#!/bin/sh\n"
                     "folder=\"$(dirname \"$0\")\"\n"
                     "echo $$ > \"$folder/pid\"\n"
                     "for argument in \"$@\"; do printf '%s\\0' \"$argument\"; done > \"$folder/arguments\"\n");
        if (m_waits) {
            script.write("while [ ! -e \"$folder/released\" ]; do sleep 0.05; done\n");
        }
        script.write("exit " + QByteArray::number(exitCode) + "\n");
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
    // Lets one that waits exit with its status.
    void release()
    {
        m_waits = false;
        QFile released(m_folder.filePath(QStringLiteral("released")));
        QVERIFY(released.open(QIODevice::WriteOnly));
    }
    // Ends one that waits with a signal, before it answers.
    void end()
    {
        if (std::exchange(m_waits, false) && pid() > 0) {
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
    bool m_waits = false;
};
