/*
 * Runs one crash incident's share flow on the main thread. checkForReports hands a copy of the
 * files value to the background executor, and applySearch turns its result into the state.
 * emailSupport stages the shown report and gives it to the mail composer, whose callback reaches
 * finishSharing. Each state write goes through setState, which emits stateChanged, so the window
 * sees every transition. While the state is sharing or draftPrepared, a search result is dropped
 * and both sharing and a new search are refused.
 */
#include "QuilletKit/CrashReports/CrashReportSharing.h"

#include "QuilletKit/Platform/ProductIdentity.h"

#include "Concurrency/BackgroundExecutor.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>

namespace QuilletKit {

namespace {

QString productDataDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QLatin1Char('/') +
           ProductIdentity::persistenceDirectoryName;
}

} // namespace

CrashReportSharing::CrashReportSharing(CrashReportFiles files, std::unique_ptr<SupportMailComposer> mailComposer,
                                       Concurrency::BackgroundExecutor &executor, QObject *parent)
    : QObject(parent)
    , m_files(std::move(files))
    , m_mailComposer(std::move(mailComposer))
    , m_executor(executor)
    , m_boundary(QStringLiteral("CrashReportSharing"))
{
    Q_ASSERT(m_mailComposer);
}

CrashReportSharing::~CrashReportSharing() = default;

QString CrashReportSharing::defaultReportDirectory()
{
    // The folder the capture files fill: the same capture directory the main program writes.
    return ProductIdentity::defaultCrashCaptureDirectoryPath() + QStringLiteral("/Reviewed");
}

QString CrashReportSharing::defaultStateDirectory()
{
    return productDataDirectory() + QStringLiteral("/CrashSharing");
}

QString CrashReportSharing::sentence(const CrashReportError &error)
{
    if (!error.failure) {
        return QStringLiteral("Crash reports could not be read.");
    }
    switch (*error.failure) {
    case CrashReportFailure::unsafeFile:
        return QStringLiteral("The crash report is not a regular local file.");
    case CrashReportFailure::oversized:
        // The 2 MiB here is the same limit as CrashReportProjection::maximumReportBytes (2 * 1024
        // * 1024).
        return QStringLiteral("This report exceeds the 2 MiB sharing limit. Contact support for help.");
    case CrashReportFailure::malformed:
        return QStringLiteral("The crash report format is not supported.");
    case CrashReportFailure::wrongApp:
        return QStringLiteral("The latest report does not belong to Verrow.");
    case CrashReportFailure::unsupported:
        return QStringLiteral("This report has unsupported or excessive stack data. Contact support for help.");
    case CrashReportFailure::scanLimit:
        return QStringLiteral("The report collection exceeds the safe search limit. Contact support for help.");
    case CrashReportFailure::history:
        return QStringLiteral("Sharing history could not be read safely. Contact support for help.");
    }
    // Reached only by a failure value outside the listed enumerators.
    return QStringLiteral("Crash reports could not be read.");
}

std::unique_ptr<CrashReportSharing> CrashReportSharing::nextIncident(const QDateTime &createdAfter,
                                                                     const QString &reportName) const
{
    // The new model gets its own copy, so changing its filters leaves this model's files as they
    // are.
    CrashReportFiles files = m_files;
    files.setReportsCreatedAfter(createdAfter);
    files.setOnlyReport(reportName);
    // No parent is given: the caller owns the new model through the returned pointer, and it
    // shares this model's executor.
    return std::make_unique<CrashReportSharing>(std::move(files), m_mailComposer->nextSession(), m_executor);
}

void CrashReportSharing::checkForReports()
{
    if (m_isLoading || isBusySharing()) {
        return;
    }
    setLoading(true);
    // The worker lambda gets its own copy of m_files, so a later beginIncidentSearch cannot change
    // a search that is already running.
    m_executor.run(
        this, [files = m_files] { return files.latestUnshared(); },
        [this](const CrashReportResult<std::optional<PreparedReport>> &result) {
            setLoading(false);
            // Sharing began meanwhile: what the search found no longer matters.
            if (isBusySharing()) {
                return;
            }
            applySearch(result);
        });
}

void CrashReportSharing::applySearch(const CrashReportResult<std::optional<PreparedReport>> &result)
{
    if (!result.isOk()) {
        m_boundary.report(QStringLiteral("Crash report discovery failed"));
        setState({State::Kind::failed, std::nullopt, sentence(result.error())});
        return;
    }
    const std::optional<PreparedReport> &found = result.value();
    if (!found) {
        // Only a state that holds a report goes back to waiting. A failed search state has no
        // report, so it keeps its sentence until a search succeeds.
        if (m_state.report) {
            setState({});
        }
        return;
    }
    // The report already shown stays as it is, with a failure sentence it may carry.
    if (m_state.report && m_state.report->identity == found->identity) {
        return;
    }
    setState({State::Kind::ready, found, {}});
}

void CrashReportSharing::emailSupport()
{
    if (!canShare()) {
        return;
    }
    // The report is copied first because setState replaces m_state, and the callback needs the
    // report after that.
    const PreparedReport report = *m_state.report;
    const CrashReportResult<QString> staged = m_files.stage(report);
    if (!staged.isOk()) {
        m_boundary.report(QStringLiteral("Cannot prepare private support email attachment"));
        setState({State::Kind::failed, report, stagingFailedSentence});
        return;
    }
    setState({State::Kind::sharing, report, {}});
    // The composer may answer after this model is destroyed; the QPointer then turns the callback
    // into a no-op.
    const QPointer<CrashReportSharing> self(this);
    const QString stagedFile = staged.value();
    m_mailComposer->compose(stagedFile, [self, report, stagedFile](SupportMailResult result) {
        if (self) {
            self->finishSharing(report, stagedFile, result);
        }
    });
}

void CrashReportSharing::finishSharing(const PreparedReport &report, const QString &stagedFile,
                                       SupportMailResult result)
{
    if (result == SupportMailResult::failed) {
        // The staged file's whole parent folder is removed, not just the file itself.
        QDir(QFileInfo(stagedFile).absolutePath()).removeRecursively();
        // The report is kept, so canShare stays true and the user can retry.
        setState({State::Kind::failed, report, mailFailedSentence});
        return;
    }
    // The mail program reads the attachment from the staging folder, so it stays.
    if (m_files.recordShared(report.identity)) {
        m_boundary.report(QStringLiteral("Cannot record successful support email handoff"));
        setState({State::Kind::failed, report, historyFailedSentence});
        return;
    }
    setState({State::Kind::draftPrepared, report, {}});
}

void CrashReportSharing::beginIncidentSearch(const QDateTime &createdAfter)
{
    if (isSharing()) {
        return;
    }
    // Only the files' date filter changes, which is why filesChanged is emitted; the new search
    // waits for the next checkForReports.
    m_files.setReportsCreatedAfter(createdAfter);
    Q_EMIT filesChanged();
    setState({});
}

std::optional<QString> CrashReportSharing::preview() const
{
    if (!m_state.report) {
        return std::nullopt;
    }
    return QString::fromUtf8(m_state.report->data);
}

std::optional<QString> CrashReportSharing::message() const
{
    switch (m_state.kind) {
    // A waiting state has no report, so the window shows this sentence on its waiting page. The
    // ready and draftPrepared states give no sentence.
    case State::Kind::waiting:
        return preparingSentence;
    case State::Kind::sharing:
        return waitingForMailSentence;
    case State::Kind::failed:
        return m_state.message;
    default:
        return std::nullopt;
    }
}

bool CrashReportSharing::canShare() const
{
    // Retry is possible from failed only when the report was kept, as after a staging or mail
    // failure.
    return m_state.report && !isBusySharing();
}

void CrashReportSharing::setState(State state)
{
    m_state = std::move(state);
    Q_EMIT stateChanged();
}

void CrashReportSharing::setLoading(bool loading)
{
    // Emits only on a real change, so the paired setLoading calls in checkForReports notify at
    // most twice.
    if (m_isLoading == loading) {
        return;
    }
    m_isLoading = loading;
    Q_EMIT isLoadingChanged();
}

} // namespace QuilletKit
