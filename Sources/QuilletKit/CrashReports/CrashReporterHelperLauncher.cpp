/*
 * Works out where the crash reporter helper lies relative to the running program's directory and
 * starts it detached. A missing or unstartable helper is reported through a degradation boundary
 * rather than failing. The start itself is an injected function, with startProcess as the default,
 * so the path check and the reporting can run without launching anything.
 */
#include "QuilletKit/CrashReports/CrashReporterHelperLauncher.h"

#include "QuilletKit/Platform/Degradation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace QuilletKit {

namespace {

const Degradation::Boundary &launcherBoundary()
{
    // The boundary is made once, on first use, as a function-local static, and shared by every
    // launcher.
    static const Degradation::Boundary boundary = Degradation::boundary(QStringLiteral("CrashReporterHelperLauncher"));
    return boundary;
}

} // namespace

CrashReporterHelperLauncher::CrashReporterHelperLauncher(QString executableDirectory, StartDetached startDetached)
    : m_executableDirectory(std::move(executableDirectory))
    , m_startDetached(std::move(startDetached))
{}

CrashReporterHelperLauncher CrashReporterHelperLauncher::forRunningProgram()
{
    return CrashReporterHelperLauncher(QCoreApplication::applicationDirPath());
}

QString CrashReporterHelperLauncher::helperPath(const QString &executableDirectory)
{
    // cleanPath folds away the "..": for "/opt/app/bin" the result is
    // "/opt/app/libexec/verrow/verrow-crash-reporter".
    return QDir::cleanPath(executableDirectory + QStringLiteral("/../libexec/verrow/verrow-crash-reporter"));
}

void CrashReporterHelperLauncher::start()
{
    const QString program = helperPath(m_executableDirectory);
    // The existence check comes first so that a missing helper gets its own message instead of the
    // generic start failure below.
    if (!QFileInfo::exists(program)) {
        launcherBoundary().report(QStringLiteral("Embedded crash reporter helper is missing"));
        return;
    }
    if (!m_startDetached(program)) {
        launcherBoundary().report(QStringLiteral("Embedded crash reporter helper could not start"));
    }
}

bool CrashReporterHelperLauncher::startProcess(const QString &program)
{
    // Started directly (no shell reads the path), with nothing on its command line; the reporter decides itself
    // whether to show a window, so nothing here raises it.
    QProcess process;
    process.setProgram(program);
    process.setArguments({});
    // Standard input is bound to the null device, so the helper never reads from this program's
    // input.
    process.setStandardInputFile(QProcess::nullDevice());
    return process.startDetached();
}

} // namespace QuilletKit
