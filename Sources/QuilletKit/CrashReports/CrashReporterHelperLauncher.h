#pragma once

#include <QString>

#include <functional>

namespace QuilletKit {

// Starts the crash reporter, verrow-crash-reporter in ../libexec/verrow/ beside the running program: detached, without
// a shell, without arguments, and without asking for it to be brought to the front. Failures are only logged
// ("CrashReporterHelperLauncher" boundary); nothing is retried.
class CrashReporterHelperLauncher
{
public:
    // Starts the program at the path detached; false when it could not be started.
    using StartDetached = std::function<bool(const QString &program)>;

    explicit CrashReporterHelperLauncher(QString executableDirectory, StartDetached startDetached = startProcess);

    // The launcher for the running program.
    static CrashReporterHelperLauncher forRunningProgram();

    static QString helperPath(const QString &executableDirectory);

    void start();

private:
    static bool startProcess(const QString &program);

    QString m_executableDirectory;
    StartDetached m_startDetached;
};

} // namespace QuilletKit
