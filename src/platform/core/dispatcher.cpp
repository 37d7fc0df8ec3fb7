// Dispatcher: a mutex-guarded queue drained by the main thread once per frame.
#include "platform/core/dispatcher.h"

#include "platform/core/log.h"

namespace boleia {

namespace {
thread_local Dispatcher* g_current = nullptr;
}

Dispatcher* CurrentDispatcher() {
    return g_current;
}
void SetCurrentDispatcher(Dispatcher* dispatcher) {
    g_current = dispatcher;
}

void Dispatcher::Post(std::function<void()> work) {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(work));
}

int Dispatcher::Drain() {
    {
        std::lock_guard lock(mutex_);
        running_.swap(queue_);
    }
    int ran = 0;
    for (auto& work : running_) {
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
    std::lock_guard lock(mutex_);
    return queue_.size();
}

}  // namespace boleia
