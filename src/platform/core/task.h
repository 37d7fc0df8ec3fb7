// Task<T>: an asynchronous operation as a C++20 coroutine, like an async method.
//
// A Task starts at once and runs until its first suspension. Whoever awaits it resumes on
// the main thread: continuations are posted to the dispatcher, never resumed inline from
// another coroutine's completion (GCC 12 with sanitizers overflows the stack on long chains
// of symmetric transfers). A Task that nobody keeps keeps running; an exception that nobody
// observes is logged when the last reference goes.
//
// From callback code use TaskCompletionSource<T>: SetResult/SetException from any thread.
#pragma once

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

#include "platform/core/dispatcher.h"

namespace boleia {

namespace detail {

void LogUnobservedTaskException(std::exception_ptr error);

struct TaskStateBase {
    bool done = false;  // main thread only
    std::exception_ptr error;
    bool observed = false;
    std::function<void()> continuation;      // posted once done
    std::shared_ptr<DispatcherInbox> inbox;  // where continuations run; none: run at once

    TaskStateBase() {
        if (Dispatcher* current = CurrentDispatcher()) inbox = current->inbox();
    }
    ~TaskStateBase() {
        if (error && !observed) LogUnobservedTaskException(error);
    }
    void Finish() {
        done = true;
        if (continuation) {
            auto next = std::move(continuation);
            continuation = nullptr;
            if (inbox)
                inbox->Post(std::move(next));  // dropped if the world is gone
            else
                next();  // no frame loop on this thread (plain unit code): run now
        }
    }
    void Rethrow() {
        observed = true;
        if (error) std::rethrow_exception(error);
    }
};

template <class T>
struct TaskState : TaskStateBase {
    std::optional<T> value;
};
template <>
struct TaskState<void> : TaskStateBase {};

}  // namespace detail

template <class T = void>
class Task {
public:
    using State = detail::TaskState<T>;

    struct FinalAwaiter {
        std::shared_ptr<State> state;
        bool await_ready() noexcept {
            state->Finish();
            return true;  // do not suspend: the frame frees itself
        }
        void await_suspend(std::coroutine_handle<>) noexcept {}
        void await_resume() noexcept {}
    };

    struct PromiseBase {
        std::shared_ptr<State> state = std::make_shared<State>();
        Task get_return_object() { return Task(state); }
        std::suspend_never initial_suspend() noexcept { return {}; }
        FinalAwaiter final_suspend() noexcept { return {state}; }
        void unhandled_exception() { state->error = std::current_exception(); }
    };
    struct PromiseValue : PromiseBase {
        template <class U>
        void return_value(U&& v) {
            this->state->value.emplace(std::forward<U>(v));
        }
    };
    struct PromiseVoid : PromiseBase {
        void return_void() {}
    };
    using promise_type = std::conditional_t<std::is_void_v<T>, PromiseVoid, PromiseValue>;

    Task() = default;
    explicit Task(std::shared_ptr<State> state) : state_(std::move(state)) {}

    bool IsValid() const { return bool(state_); }
    bool IsDone() const { return state_ && state_->done; }
    bool IsFaulted() const { return state_ && state_->done && state_->error; }
    std::exception_ptr Error() const { return state_ ? state_->error : nullptr; }

    // The result once done; rethrows the task's exception.
    decltype(auto) Result() const {
        state_->Rethrow();
        if constexpr (!std::is_void_v<T>) return (*state_->value);
    }

    // Awaiting from another Task coroutine.
    bool await_ready() const noexcept { return state_->done; }
    void await_suspend(std::coroutine_handle<> h) const {
        state_->continuation = [h] { h.resume(); };
    }
    decltype(auto) await_resume() const {
        state_->Rethrow();
        if constexpr (!std::is_void_v<T>) return std::move(*state_->value);
    }

    const std::shared_ptr<State>& state() const { return state_; }

private:
    std::shared_ptr<State> state_;
};

// Completes a Task from callback code, from any thread; the completion itself (and any
// continuation) happens on the main thread of the dispatcher current at construction.
template <class T = void>
class TaskCompletionSource {
public:
    TaskCompletionSource() : state_(std::make_shared<typename Task<T>::State>()) {}

    Task<T> GetTask() const { return Task<T>(state_); }

    template <class U = T>
    requires(!std::is_void_v<U>) bool SetResult(U value) {
        return Complete(
            [s = state_, v = std::move(value)]() mutable { s->value.emplace(std::move(v)); });
    }
    template <class U = T>
    requires std::is_void_v<U>
    bool SetResult() {
        return Complete([] {});
    }
    bool SetException(std::exception_ptr error) {
        return Complete([s = state_, error] { s->error = error; });
    }

private:
    template <class F>
    bool Complete(F&& fill) {
        {
            std::lock_guard lock(*mutex_);
            if (*claimed_) return false;  // only the first completion counts
            *claimed_ = true;
        }
        auto finish = [s = state_, fill = std::forward<F>(fill)]() mutable {
            fill();
            s->Finish();
        };
        if (state_->inbox)
            state_->inbox->Post(std::move(finish));  // dropped if the world is gone
        else
            finish();
        return true;
    }

    std::shared_ptr<typename Task<T>::State> state_;
    std::shared_ptr<std::mutex> mutex_ = std::make_shared<std::mutex>();
    std::shared_ptr<bool> claimed_ = std::make_shared<bool>(false);
};

// A task that is already complete.
template <class T>
Task<T> FromResult(T value) {
    TaskCompletionSource<T> source;
    auto state = source.GetTask().state();
    state->value.emplace(std::move(value));
    state->done = true;
    return Task<T>(state);
}

}  // namespace boleia
