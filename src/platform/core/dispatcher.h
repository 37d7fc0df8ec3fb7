// Dispatcher: the queue through which other threads hand work to the main thread.
// Workers (HTTP, downloads, ads) Post; the frame loop drains once per frame.
#pragma once

#include <functional>
#include <mutex>
#include <vector>

namespace boleia {

class Dispatcher {
public:
    void Post(std::function<void()> work);  // any thread
    // Runs what was posted before this call; work posted while draining waits for the next
    // frame, so a job that re-posts itself cannot stall a frame. Main thread only.
    int Drain();
    size_t Pending() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::function<void()>> queue_;
    std::vector<std::function<void()>> running_;
};

// The dispatcher of the world running on this thread (set by the frame loop and tests).
Dispatcher* CurrentDispatcher();
void SetCurrentDispatcher(Dispatcher* dispatcher);

}  // namespace boleia
