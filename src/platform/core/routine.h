// Routines: timed coroutines that belong to a behaviour, advanced by the frame loop.
//
//     Routine Blink() {
//         panel->SetActive(true);
//         co_await WaitSeconds{4};      // game time; WaitRealtime ignores the time scale
//         panel->SetActive(false);
//     }
//     StartRoutine(Blink());
//
// A routine runs at once up to its first wait. It stops when its behaviour is destroyed or
// its object deactivated, or by StopRoutine. Waits resume after Update (EndOfFrame after
// rendering, WaitFixedUpdate after the physics step), never inside the frame they began in.
// A routine may await another routine (it runs as its own entry) or a Task<T>.
#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>

#include "platform/core/fields.h"
#include "platform/core/task.h"

namespace boleia {

struct WaitSeconds {
    float seconds;
};
struct WaitRealtime {
    float seconds;
};
struct WaitUntil {
    std::function<bool()> condition;
};
struct NextFrame {};
struct EndOfFrame {};
struct WaitFixedUpdate {};

class World;
class Component;

enum class WaitKind {
    Run,
    NextFrame,
    GameTime,
    RealTime,
    Until,
    EndOfFrame,
    FixedUpdate,
    Task,
    Child
};

struct RoutineShared {
    bool done = false;
};

class Routine {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct Suspend {
        bool ready = false;
        bool await_ready() const noexcept { return ready; }
        void await_suspend(std::coroutine_handle<>) const noexcept {}
        void await_resume() const noexcept {}
    };

    template <class T>
    struct TaskAwaiter {
        Task<T> task;
        bool await_ready() const noexcept { return task.IsDone(); }
        void await_suspend(std::coroutine_handle<>) const noexcept {}
        decltype(auto) await_resume() const { return task.await_resume(); }
    };

    struct promise_type {
        World* world = nullptr;
        Component* owner = nullptr;
        WaitKind wait = WaitKind::Run;
        double until = 0;
        int64_t setFrame = 0;
        std::function<bool()> condition;
        std::shared_ptr<detail::TaskStateBase> task;
        std::shared_ptr<RoutineShared> child;
        std::shared_ptr<RoutineShared> shared = std::make_shared<RoutineShared>();
        std::exception_ptr error;

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }

        Suspend await_transform(WaitSeconds w);
        Suspend await_transform(WaitRealtime w);
        Suspend await_transform(WaitUntil w);
        Suspend await_transform(NextFrame);
        Suspend await_transform(EndOfFrame);
        Suspend await_transform(WaitFixedUpdate);
        Suspend await_transform(Routine&& child);
        template <class T>
        TaskAwaiter<T> await_transform(Task<T> t) {
            if (!t.IsDone()) {
                wait = WaitKind::Task;
                task = t.state();
            }
            return TaskAwaiter<T>{std::move(t)};
        }

    private:
        void Mark(WaitKind kind);
    };

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            if (handle_) handle_.destroy();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    ~Routine() {
        if (handle_) handle_.destroy();
    }
    Handle Release() { return std::exchange(handle_, {}); }

private:
    Handle handle_;
};

// Names a started routine so it can be stopped; empty when none runs.
struct RoutineHandle {
    uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const RoutineHandle&) const = default;
    BOLEIA_RECORD(id)
};

}  // namespace boleia
