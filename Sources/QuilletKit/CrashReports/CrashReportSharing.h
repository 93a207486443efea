#pragma once

#include "QuilletKit/CrashReports/CrashReportFiles.h"
#include "QuilletKit/CrashReports/SupportMailComposer.h"
#include "QuilletKit/Platform/Degradation.h"

#include <QObject>

#include <memory>
#include <optional>

namespace Concurrency {
class BackgroundExecutor;
}

namespace QuilletKit {

// The model of one crash incident in the crash reporter: searches in the background for the newest report not
// shared yet, holds its reviewed report for the review window, and shares it as the attachment of a support mail
// draft, recording each hand-off in the sharing history so that a report is not offered twice.
//
// Every failure becomes a fixed sentence for the user; the underlying error is only logged. Main thread only; the
// search works on a copy of the files value and its result is dropped when the model is gone.
class CrashReportSharing final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(bool canShare READ canShare NOTIFY stateChanged)
    Q_PROPERTY(bool isSharing READ isSharing NOTIFY stateChanged)
    Q_PROPERTY(bool isDraftPrepared READ isDraftPrepared NOTIFY stateChanged)
public:
    struct State
    {
        enum class Kind {
            ready,
            sharing,
            draftPrepared,
            failed,
            waiting,
        };
        Kind kind = Kind::waiting;
        // Held by ready, sharing and draftPrepared; by failed when sharing can be tried again.
        std::optional<PreparedReport> report;
        // The sentence of failed.
        QString message;

        bool operator==(const State &) const = default;
    };

    inline static const QString preparingSentence = QStringLiteral("Preparing your crash report\u2026");
    inline static const QString waitingForMailSentence = QStringLiteral("Waiting for your mail program\u2026");
    inline static const QString stagingFailedSentence =
        QStringLiteral("The email attachment could not be prepared. You can try again.");
    inline static const QString mailFailedSentence =
        QStringLiteral("A support email draft could not be prepared. Check that Mail is configured, then try again.");
    inline static const QString historyFailedSentence = QStringLiteral(
        "The email draft was prepared, but its history could not be saved. The report may appear again.");

    // `executor` must outlive the model and every model made from it.
    CrashReportSharing(CrashReportFiles files, std::unique_ptr<SupportMailComposer> mailComposer,
                       Concurrency::BackgroundExecutor &executor, QObject *parent = nullptr);
    ~CrashReportSharing() override;

    // The report folder the capture files fill and the sharing history beside it, under the data folder named
    // after the main application.
    static QString defaultReportDirectory();
    static QString defaultStateDirectory();
    // The sentence the user sees when a search fails with `error`.
    static QString sentence(const CrashReportError &error);

    // A fresh model for the next incident: the same folders, reports from `createdAfter` on (only the report file
    // named `reportName` when given), the next session of the mail composer. This model is not changed.
    std::unique_ptr<CrashReportSharing> nextIncident(const QDateTime &createdAfter, const QString &reportName = {}) const;

    // Starts one search, unless one runs or the report is being or has been shared; the result arrives later.
    void checkForReports();
    // Stages the report and hands it to the mail composer; the outcome arrives through the composer.
    void emailSupport();
    // Back to waiting for reports from `createdAfter` on, unless sharing; does not search.
    void beginIncidentSearch(const QDateTime &createdAfter);

    const State &state() const { return m_state; }
    const CrashReportFiles &files() const { return m_files; }
    bool isLoading() const { return m_isLoading; }
    // The reviewed report as text.
    std::optional<QString> preview() const;
    // The status sentence: while sharing, that the mail program has not answered yet.
    std::optional<QString> message() const;
    bool canShare() const;
    bool isSharing() const { return m_state.kind == State::Kind::sharing; }
    bool isDraftPrepared() const { return m_state.kind == State::Kind::draftPrepared; }

Q_SIGNALS:
    // Every write of the state, and with it preview, message, canShare, isSharing and isDraftPrepared.
    void stateChanged();
    void isLoadingChanged();
    void filesChanged();

private:
    void setState(State state);
    void setLoading(bool loading);
    bool isBusySharing() const { return isSharing() || isDraftPrepared(); }
    void applySearch(const CrashReportResult<std::optional<PreparedReport>> &result);
    void finishSharing(const PreparedReport &report, const QString &stagedFile, SupportMailResult result);

    State m_state;
    CrashReportFiles m_files;
    std::unique_ptr<SupportMailComposer> m_mailComposer;
    Concurrency::BackgroundExecutor &m_executor;
    Degradation::Boundary m_boundary;
    bool m_isLoading = false;
};

} // namespace QuilletKit
