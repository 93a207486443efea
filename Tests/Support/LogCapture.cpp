/*
 * Routes Qt log messages through a static handler while one LogCapture lives. Messages whose
 * category begins with "QuilletKit." or "Corvane." are stored on the active instance under its
 * mutex; every other message goes to the handler installed before it. The accessors copy fields
 * out of the stored entries in logging order, under the same mutex.
 */
#include "Support/LogCapture.h"

namespace TestSupport {

namespace {
// The handler is static and cannot reach an instance otherwise, so the live capture and the
// handler it replaced are kept here.
LogCapture *s_active = nullptr;
QtMessageHandler s_previous = nullptr;
} // namespace

LogCapture::LogCapture()
{
    Q_ASSERT(!s_active);
    s_active = this;
    m_previous = qInstallMessageHandler(&LogCapture::handler);
    s_previous = m_previous;
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(m_previous);
    s_active = nullptr;
}

void LogCapture::handler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // A message without a category compares as an empty category and is never captured.
    const QString category = QString::fromUtf8(context.category ? context.category : "");
    if (s_active &&
        (category.startsWith(QLatin1String("QuilletKit.")) || category.startsWith(QLatin1String("Corvane.")))) {
        QMutexLocker locker(&s_active->m_mutex);
        s_active->m_entries.append({type, category, message});
        return;
    }
    if (s_previous) {
        s_previous(type, context, message);
    }
}

QStringList LogCapture::lines() const
{
    QMutexLocker locker(&m_mutex);
    QStringList result;
    for (const Entry &entry : m_entries) {
        result << entry.line;
    }
    return result;
}

QStringList LogCapture::categories() const
{
    QMutexLocker locker(&m_mutex);
    QStringList result;
    for (const Entry &entry : m_entries) {
        result << entry.category;
    }
    return result;
}

QList<QtMsgType> LogCapture::types() const
{
    QMutexLocker locker(&m_mutex);
    QList<QtMsgType> result;
    for (const Entry &entry : m_entries) {
        result << entry.type;
    }
    return result;
}

// Matches whole category names, unlike the prefix test in handler, so a deeper category such as
// "QuilletKit.<source>.x" is left out.
QStringList LogCapture::linesOf(const QString &source) const
{
    QMutexLocker locker(&m_mutex);
    QStringList result;
    const QString kitCategory = QStringLiteral("QuilletKit.") + source;
    const QString inspectorCategory = QStringLiteral("Corvane.") + source;
    for (const Entry &entry : m_entries) {
        if (entry.category == kitCategory || entry.category == inspectorCategory) {
            result << entry.line;
        }
    }
    return result;
}

void LogCapture::clear()
{
    QMutexLocker locker(&m_mutex);
    m_entries.clear();
}

} // namespace TestSupport
