// Dispatcher: the queue through which other threads hand work to the main thread.
// Workers (HTTP, downloads, ads) Post; the frame loop drains once per frame.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace boleia {

// The queue itself, shared by the dispatcher and whoever will post later (a task waiting on a
// worker), so that an answer arriving after its world is gone is dropped instead of written
// into freed memory.
class DispatcherInbox {
public:
    // Queues work unless the dispatcher is gone; returns whether it was queued. Any thread.
    bool Post(std::function<void()> work);
    void Close();  // drops what is queued and everything posted afterwards
    bool IsClosed() const;

private:
    friend class Dispatcher;
    mutable std::mutex mutex_;
    bool closed_ = false;
    std::vector<std::function<void()>> queue_;
};

class Dispatcher {
public:
    Dispatcher();
    ~Dispatcher();  // closes the inbox
    Dispatcher(const Dispatcher&) = delete;
    Dispatcher& operator=(const Dispatcher&) = delete;

    void Post(std::function<void()> work);  // any thread
    // Runs what was posted before this call; work posted while draining waits for the next
    // frame, so a job that re-posts itself cannot stall a frame. Main thread only.
    int Drain();
    size_t Pending() const;
    // A handle to post through that stays safe after this dispatcher is destroyed.
    const std::shared_ptr<DispatcherInbox>& inbox() const { return inbox_; }

private:
    std::shared_ptr<DispatcherInbox> inbox_;
    std::vector<std::function<void()>> running_;
};

// The dispatcher of the world running on this thread (set by the frame loop and tests).
Dispatcher* CurrentDispatcher();
void SetCurrentDispatcher(Dispatcher* dispatcher);

}  // namespace boleia
