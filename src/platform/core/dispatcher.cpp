// Dispatcher: a mutex-guarded queue drained by the main thread once per frame.
#include "platform/core/dispatcher.h"

#include "platform/core/log.h"

namespace boleia {

namespace {
// Posted work collects in a vector under the inbox mutex, and the drain swaps the whole vector out
// and runs it unlocked, so a job may post again without deadlock. The current dispatcher is kept
// per thread, null until that thread sets one.
thread_local Dispatcher* g_current = nullptr;
}

Dispatcher* CurrentDispatcher() {
    return g_current;
}
void SetCurrentDispatcher(Dispatcher* dispatcher) {
    g_current = dispatcher;
}

bool DispatcherInbox::Post(std::function<void()> work) {
    {
        std::lock_guard lock(mutex_);
        // Tested under the same lock as the push, so nothing slips in after Close has emptied the
        // queue.
        if (!closed_) {
            queue_.push_back(std::move(work));
            return true;
        }
    }
    return false;  // `work` is destroyed here, outside the lock
}

void DispatcherInbox::Close() {
    // Declared outside the locked block so that discarded jobs, and whatever they captured, are
    // destroyed after the mutex is released.
    std::vector<std::function<void()>> dropped;
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        dropped.swap(queue_);
    }
}

bool DispatcherInbox::IsClosed() const {
    std::lock_guard lock(mutex_);
    return closed_;
}

Dispatcher::Dispatcher() : inbox_(std::make_shared<DispatcherInbox>()) {}

Dispatcher::~Dispatcher() {
    inbox_->Close();
}

void Dispatcher::Post(std::function<void()> work) {
    inbox_->Post(std::move(work));
}

int Dispatcher::Drain() {
    {
        std::lock_guard lock(inbox_->mutex_);
        running_.swap(inbox_->queue_);
    }
    int ran = 0;
    for (auto& work : running_) {
        // A throwing job is logged and still counted, and the rest run.
        try {
            work();
        } catch (const std::exception& e) {
            Log::Error(std::string("Unhandled exception in main-thread work: ") + e.what());
        } catch (...) {
            Log::Error("Unhandled exception in main-thread work");
        }
        ++ran;
    }
    running_.clear();
    return ran;
}

size_t Dispatcher::Pending() const {
    std::lock_guard lock(inbox_->mutex_);
    return inbox_->queue_.size();
}

}  // namespace boleia
