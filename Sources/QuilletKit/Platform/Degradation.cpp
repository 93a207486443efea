#include "QuilletKit/Platform/Degradation.h"

#include <QHash>
#include <QMutex>

#include <memory>

namespace QuilletKit::Degradation {

namespace {

// Categories live for the whole process: a QLoggingCategory must outlive every use of its name, and the set
// of sources is small and fixed.
struct CategoryRegistry
{
    struct Entry
    {
        QByteArray name;
        std::unique_ptr<QLoggingCategory> category;
    };

    QMutex mutex;
    QHash<QString, std::shared_ptr<Entry>> entries;

    const QLoggingCategory *categoryFor(const QString &source)
    {
        QMutexLocker locker(&mutex);
        auto &entry = entries[source];
        if (!entry) {
            entry = std::make_shared<Entry>();
            entry->name = QByteArrayLiteral("QuilletKit.") + source.toUtf8();
            entry->category = std::make_unique<QLoggingCategory>(entry->name.constData(), QtWarningMsg);
        }
        return entry->category.get();
    }
};

CategoryRegistry &registry()
{
    static CategoryRegistry instance;
    return instance;
}

} // namespace

Boundary::Boundary(const QString &source)
    : m_source(source)
    , m_category(registry().categoryFor(source))
{}

void Boundary::report(const QString &message) const
{
    qCCritical(category()).noquote() << m_source + QStringLiteral(": ") + message;
}

} // namespace QuilletKit::Degradation
