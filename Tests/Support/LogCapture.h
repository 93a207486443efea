#pragma once

#include <QList>
#include <QMutex>
#include <QStringList>

namespace TestSupport {

// Captures the messages of every "QuilletKit.*" and "Corvane.*" logging category while it lives (one at a time).
// Thread-safe; other categories go to the previous handler.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    QStringList lines() const;
    QStringList categories() const;
    QList<QtMsgType> types() const;
    // Lines logged under "QuilletKit.<source>" or "Corvane.<source>".
    QStringList linesOf(const QString &source) const;
    void clear();

private:
    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &message);

    struct Entry
    {
        QtMsgType type;
        QString category;
        QString line;
    };
    mutable QMutex m_mutex;
    QList<Entry> m_entries;
    QtMessageHandler m_previous = nullptr;
};

} // namespace TestSupport
