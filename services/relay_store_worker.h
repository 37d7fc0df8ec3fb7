// The relay's store work on a thread of its own, so the datagram thread never waits for
// Redis: reading the allocation of a bind, writing what binds and drops change, renewing
// the instance's records. Each job may hand a closure back to the relay thread, which
// runs it when its poll sees WakeFd() readable.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "services/errors.h"

namespace boleia::services {

class RelayStoreWorker {
public:
    using Job = std::function<void()>;
    // onError hears every ServiceError a job throws (the job's `then` still runs).
    explicit RelayStoreWorker(std::function<void(const ServiceError&)> onError);
    ~RelayStoreWorker();
    RelayStoreWorker(const RelayStoreWorker&) = delete;
    RelayStoreWorker& operator=(const RelayStoreWorker&) = delete;

    bool Start(std::string* error);
    // Runs every job already queued, then ends the thread; closures not yet taken are
    // dropped.
    void Stop();

    // Queues work for the worker thread and `then` for the relay thread after it.
    void Post(Job work, Job then = {});
    // As Post, unless `limit` jobs of this kind already wait: then nothing is queued
    // and false comes back (look-ups a flood could pile up go through here).
    bool TryPost(size_t limit, Job work, Job then = {});
    // Runs work on the worker thread every periodMs from now on (0 = never).
    void SetPeriodic(int64_t periodMs, Job work);
    // Hands `then` to the relay thread from a job (the periodic one has no `then`).
    void Complete(Job then);
    // Waits until every job queued before this call has run.
    void Drain();

    int WakeFd() const { return wakeFd_; }
    // The closures finished jobs handed back, oldest first; called on the relay thread.
    std::vector<Job> TakeCompletions();

private:
    struct Entry {
        Job work;
        Job then;
        bool limited = false;
    };
    void Loop();

    std::function<void(const ServiceError&)> onError_;
    int wakeFd_ = -1;
    std::thread thread_;
    std::mutex mutex_;  // everything below
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<Entry> queue_;
    size_t limitedQueued_ = 0;
    uint64_t posted_ = 0;    // jobs queued so far
    uint64_t finished_ = 0;  // jobs run so far
    bool stopping_ = false;
    int64_t periodMs_ = 0;
    Job periodic_;
    std::vector<Job> completions_;
};

}  // namespace boleia::services
