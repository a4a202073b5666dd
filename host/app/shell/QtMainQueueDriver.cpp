/*
 * Drives the main queue from a single-shot Qt timer. Each timeout runs the due work, then arms the
 * timer for the next due time or stops it. A wake only queues that rearming to the timer's thread.
 */
#include "QtMainQueueDriver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace mirelume::app {
namespace {

class QtDriver final : public foundation::MainQueueDriver {
public:
    explicit QtDriver(foundation::MainQueue& queue) : queue_(queue) {
        clock_.start();
        timer_ = new QTimer(QCoreApplication::instance());
        timer_->setSingleShot(true);
        timer_->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer_, &QTimer::timeout, timer_, [this] { turn(); });
    }

    ~QtDriver() override { delete timer_; }
    QtDriver(const QtDriver&) = delete;
    QtDriver& operator=(const QtDriver&) = delete;

    std::int64_t now() const noexcept override { return clock_.nsecsElapsed(); }

    // Any thread: the rescheduling itself happens on the Qt thread.
    void wake() noexcept override {
        // Null once the application, the timer's parent, has deleted it. The queued call checks
        // again, because this driver's destructor deletes the timer too.
        QPointer<QTimer> timer = timer_;
        if (!timer) return;
        QMetaObject::invokeMethod(
            timer,
            [this, timer] {
                if (timer) schedule();
            },
            Qt::QueuedConnection);
    }

private:
    void turn() {
        queue_.runDue();
        schedule();
    }

    void schedule() {
        const auto due = queue_.nextDue();
        if (!due) {
            timer_->stop();
            return;
        }
        const std::int64_t waitNs = std::max<std::int64_t>(0, *due - now());
        // Rounded up so as not to fire early: 1,200,000 ns gives 2 ms. Waits beyond 60,000 ms are
        // split, which also keeps the cast in range.
        timer_->start(static_cast<int>(std::min<std::int64_t>((waitNs + 999'999) / 1'000'000, 60'000)));
    }

    foundation::MainQueue& queue_;
    QElapsedTimer clock_;
    QPointer<QTimer> timer_;
};

} // namespace

void InstallQtMainQueueDriver(foundation::MainQueue& queue) {
    queue.installDriver(std::make_shared<QtDriver>(queue));
}

} // namespace mirelume::app
