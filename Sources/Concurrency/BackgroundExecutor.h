#pragma once

#include <QObject>
#include <QPointer>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <type_traits>

namespace Concurrency {

// Runs work off the main thread and hands its value back on the main thread, on a later turn.
// A value whose receiver died in the meantime is dropped.
class BackgroundExecutor
{
public:
    using Delivery = std::function<void()>;

    virtual ~BackgroundExecutor() = default;

    // Runs `work` in the background; the delivery it returns runs on the main thread.
    virtual void submit(std::function<Delivery()> work) = 0;

    // Runs `work()` in the background and `onMain(value)` on the main thread while `receiver` lives.
    template<typename Work, typename OnMain>
    void run(const QObject *receiver, Work work, OnMain onMain)
    {
        submitGuarded([receiver = QPointer<const QObject>(receiver)] { return !receiver.isNull(); }, std::move(work),
                      std::move(onMain));
    }

    // The same for a receiver that is not a QObject: the value is dropped once `receiver` expired.
    template<typename T, typename Work, typename OnMain>
    void run(const std::weak_ptr<T> &receiver, Work work, OnMain onMain)
    {
        submitGuarded([receiver] { return !receiver.expired(); }, std::move(work), std::move(onMain));
    }

private:
    template<typename IsAlive, typename Work, typename OnMain>
    void submitGuarded(IsAlive isAlive, Work work, OnMain onMain)
    {
        submit(
            [isAlive = std::move(isAlive), work = std::move(work), onMain = std::move(onMain)]() mutable -> Delivery {
                using Result = std::invoke_result_t<Work &>;
                if constexpr (std::is_void_v<Result>) {
                    work();
                    return [isAlive, onMain]() mutable {
                        if (isAlive()) {
                            onMain();
                        }
                    };
                } else {
                    auto value = std::make_shared<Result>(work());
                    return [isAlive, onMain, value]() mutable {
                        if (isAlive()) {
                            onMain(std::move(*value));
                        }
                    };
                }
            });
    }
};

// The product's executor: a thread pool of its own; deliveries are queued to the thread that owns the executor.
// Destroying it waits for running work and drops deliveries not yet made.
class ThreadPoolBackgroundExecutor final
    : public QObject
    , public BackgroundExecutor
{
    Q_OBJECT
public:
    explicit ThreadPoolBackgroundExecutor(QObject *parent = nullptr);
    ~ThreadPoolBackgroundExecutor() override;

    void submit(std::function<Delivery()> work) override;

private:
    QThreadPool m_pool;
};

} // namespace Concurrency
