// The relay's store thread: a queue of jobs, a periodic job, and closures handed back
// through an eventfd.
#include "services/relay_store_worker.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

namespace boleia::services {

// Runs jobs one at a time on a single thread and passes their closures back through a list and an
// eventfd. Post and TryPost append to the queue; Loop takes entries from the front, runs the work
// without the lock, then moves its closure into completions_. The write to the eventfd makes
// WakeFd() readable, which tells the relay thread to call TakeCompletions. mutex_ guards the
// queue, the counters and the list.
RelayStoreWorker::RelayStoreWorker(std::function<void(const ServiceError&)> onError)
    : onError_(std::move(onError)) {}

RelayStoreWorker::~RelayStoreWorker() {
    Stop();
    if (wakeFd_ >= 0) close(wakeFd_);
}

bool RelayStoreWorker::Start(std::string* error) {
    wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd_ < 0) {
        *error = std::string("relay eventfd: ") + std::strerror(errno);
        return false;
    }
    thread_ = std::thread([this] { Loop(); });
    return true;
}

void RelayStoreWorker::Stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void RelayStoreWorker::Post(Job work, Job then) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back({std::move(work), std::move(then), false});
        ++posted_;
    }
    wake_.notify_one();
}

bool RelayStoreWorker::TryPost(size_t limit, Job work, Job then) {
    {
        std::lock_guard lock(mutex_);
        // Counts waiting limited jobs only: Loop lowers the count when it takes one, so with a
        // limit of 2, one running and one waiting still leaves room.
        if (limitedQueued_ >= limit) return false;
        ++limitedQueued_;
        queue_.push_back({std::move(work), std::move(then), true});
        ++posted_;
    }
    wake_.notify_one();
    return true;
}

void RelayStoreWorker::SetPeriodic(int64_t periodMs, Job work) {
    {
        std::lock_guard lock(mutex_);
        periodMs_ = periodMs;
        periodic_ = std::move(work);
    }
    wake_.notify_one();
}

void RelayStoreWorker::Complete(Job then) {
    std::lock_guard lock(mutex_);
    completions_.push_back(std::move(then));
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t put = write(wakeFd_, &one, sizeof one);
}

void RelayStoreWorker::Drain() {
    std::unique_lock lock(mutex_);
    // Jobs posted during the wait don't extend it: with 5 posted now, finished_ reaching 5 is
    // enough.
    const uint64_t target = posted_;
    if (!thread_.joinable()) return;
    idle_.wait(lock, [&] { return finished_ >= target || !thread_.joinable(); });
}

std::vector<RelayStoreWorker::Job> RelayStoreWorker::TakeCompletions() {
    uint64_t count = 0;
    // Reading resets the eventfd before the list is taken. In the other order, a closure added in
    // between would lose its wake-up.
    [[maybe_unused]] ssize_t got = read(wakeFd_, &count, sizeof count);
    std::lock_guard lock(mutex_);
    std::vector<Job> out;
    out.swap(completions_);
    return out;
}

void RelayStoreWorker::Loop() {
    using Steady = std::chrono::steady_clock;
    auto nextPeriodic = Steady::time_point::max();
    std::unique_lock lock(mutex_);
    for (;;) {
        if (periodMs_ > 0 && nextPeriodic == Steady::time_point::max())
            nextPeriodic = Steady::now() + std::chrono::milliseconds(periodMs_);
        if (queue_.empty() && !stopping_) {
            if (nextPeriodic == Steady::time_point::max())
                wake_.wait(lock);
            else
                wake_.wait_until(lock, nextPeriodic);
        }
        Entry entry;
        bool periodic = false;
        // Once stopping_ is set, the periodic job is passed over and the queue runs empty before
        // the thread returns.
        if (!stopping_ && periodMs_ > 0 && Steady::now() >= nextPeriodic) {
            // Due renewals go before queued work: a busy queue must not let records lapse.
            entry.work = periodic_;
            periodic = true;
            nextPeriodic = Steady::now() + std::chrono::milliseconds(periodMs_);
        } else if (!queue_.empty()) {
            entry = std::move(queue_.front());
            queue_.pop_front();
            if (entry.limited) --limitedQueued_;
        } else if (stopping_) {
            return;
        } else {
            continue;
        }
        // Jobs run unlocked because they may call Complete or Post, which take this same mutex.
        lock.unlock();
        try {
            if (entry.work) entry.work();
        } catch (const ServiceError& e) {
            if (onError_) onError_(e);
        }
        lock.lock();
        if (entry.then) completions_.push_back(std::move(entry.then));
        // posted_ leaves out periodic runs, so counting them here would let Drain return with a
        // queued job still to run.
        if (!periodic) ++finished_;
        idle_.notify_all();
        if (!completions_.empty()) {
            const uint64_t one = 1;
            [[maybe_unused]] ssize_t put = write(wakeFd_, &one, sizeof one);
        }
    }
}

}  // namespace boleia::services
