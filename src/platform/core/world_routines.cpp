// World: routines (start, stop, resume by phase), delays, and the awaitables routines use.
#include "platform/core/world.h"

#include <algorithm>

#include "platform/core/log.h"

namespace boleia {

namespace detail {
// Called from the destructor of a task's state, so it must catch everything: an exception leaving
// a destructor ends the program. Rethrowing is how the type behind an exception_ptr is reached.
void LogUnobservedTaskException(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        Log::Error(std::string("Unobserved task exception: ") + e.what());
    } catch (...) {
        Log::Error("Unobserved task exception");
    }
}
}  // namespace detail

// [SECTION] Routines
RoutineHandle World::StartRoutine(Component* owner, Routine routine) {
    // From here the World owns the coroutine frame, so each way out must destroy it or store it in
    // routines_.
    Routine::Handle h = routine.Release();
    if (!h) return {};
    if (owner && !owner->gameObject().activeInHierarchy()) {
        Log::Error("Coroutine couldn't be started because the game object '" +
                   owner->gameObject().name + "' is inactive!");
        h.destroy();
        return {};
    }
    h.promise().world = this;
    h.promise().owner = owner;
    routines_.push_back({++nextRoutineId_, owner, h});
    // Read before the routine runs, since its body may start others and raise nextRoutineId_.
    uint64_t id = nextRoutineId_;
    // Runs the body up to its first wait before returning, so a short routine may already be over
    // when the caller gets its handle.
    ResumeEntry(routines_.size() - 1);
    // During a pass, erasing would shift the indices ResumeRoutines is walking; the outermost pass
    // compacts at its end.
    if (!resuming_) CompactRoutines();
    return {id};
}

void World::StopRoutine(RoutineHandle handle) {
    if (!handle) return;
    for (auto& entry : routines_)
        if (entry.id == handle.id && entry.handle) {
            // A routine that stops itself is still executing, and its frame cannot be destroyed
            // under it. ResumeEntry finishes it once it suspends.
            if (entry.running)
                entry.stop = true;
            else
                FinishEntry(entry);
        }
}

void World::StopRoutinesOf(const Component* owner) {
    for (auto& entry : routines_)
        if (entry.owner == owner && entry.handle) {
            if (entry.running)
                entry.stop = true;
            else
                FinishEntry(entry);
        }
}

bool World::IsRoutineRunning(RoutineHandle handle) const {
    for (auto& entry : routines_)
        if (entry.id == handle.id && entry.handle) return true;
    return false;
}

size_t World::RoutineCount() const {
    size_t n = 0;
    for (auto& entry : routines_)
        if (entry.handle) ++n;
    return n;
}

bool World::RoutineReady(const Routine::promise_type& p, Phase phase) const {
    // Keeps a wait begun in frame 10 from ending before frame 11, even one of zero seconds.
    bool laterFrame = time_.frameCount > p.setFrame;
    switch (p.wait) {
        case WaitKind::Run:
            return phase == Phase::Update;
        case WaitKind::NextFrame:
            return phase == Phase::Update && laterFrame;
        case WaitKind::GameTime:
            return phase == Phase::Update && laterFrame && time_.time >= p.until - 1e-9;
        case WaitKind::RealTime:
            return phase == Phase::Update && laterFrame && time_.unscaledTime >= p.until - 1e-9;
        case WaitKind::Until:
            return phase == Phase::Update && laterFrame && p.condition();
        case WaitKind::EndOfFrame:
            // No later frame is asked for: a wait begun in Update ends in the same frame. One
            // begun in this phase waits for the next frame, since a pass visits each entry once.
            return phase == Phase::EndOfFrame;
        case WaitKind::FixedUpdate:
            return phase == Phase::Fixed && laterFrame;
        case WaitKind::Task:
            // The Async phase lets a routine go on in the frame in which its task completed,
            // without waiting for the next Update.
            return (phase == Phase::Update || phase == Phase::Async) && p.task && p.task->done;
        case WaitKind::Child:
            // A parent stands before its child in routines_, so when the child ends during an
            // Update pass the parent has been visited already and continues in the next frame.
            return phase == Phase::Update && (!p.child || p.child->done);
    }
    return false;
}

void World::ResumeRoutines(Phase phase) {
    bool outer = !resuming_;
    resuming_ = true;
    size_t count = routines_.size();  // routines started during this pass wait for the next
    for (size_t i = 0; i < count && i < routines_.size(); ++i) {
        // This reference is not used after ResumeEntry, which may grow the vector and move its
        // entries.
        RoutineEntry& entry = routines_[i];
        if (!entry.handle || entry.running) continue;
        if (!RoutineReady(entry.handle.promise(), phase)) continue;
        ResumeEntry(i);
    }
    if (outer) {
        resuming_ = false;
        CompactRoutines();
    }
}

void World::ResumeEntry(size_t index) {
    Routine::Handle h = routines_[index].handle;
    uint64_t id = routines_[index].id;
    h.promise().wait = WaitKind::Run;
    routines_[index].running = true;
    h.resume();
    // The vector may have grown while the routine ran: find the entry again.
    for (auto& entry : routines_) {
        if (entry.id != id) continue;
        entry.running = false;
        // Handles both a body that ran to its end and one stopped while it was running.
        if (h.done() || entry.stop) FinishEntry(entry);
        break;
    }
}

void World::FinishEntry(RoutineEntry& entry) {
    Routine::Handle h = entry.handle;
    // Cleared before the frame is destroyed: destructors of the routine's locals may call
    // StopRoutine, which must then find nothing to finish.
    entry.handle = {};
    auto& p = h.promise();
    // Set for stopped and failed routines as well, so a parent waiting on this one goes on.
    p.shared->done = true;
    if (p.error) {
        try {
            std::rethrow_exception(p.error);
        } catch (const std::exception& e) {
            Log::Error(std::string("Exception in routine: ") + e.what());
        } catch (...) {
            Log::Error("Exception in routine");
        }
    }
    // Comes last because `p`, with its error, lives inside the frame.
    h.destroy();
}

void World::CompactRoutines() {
    std::erase_if(routines_, [](const RoutineEntry& e) { return !e.handle && !e.running; });
}

Task<void> World::Delay(float seconds, bool realtime) {
    double base = realtime ? time_.unscaledTime : time_.time;
    delays_.push_back({base + seconds, realtime, {}});
    return delays_.back().source.GetTask();
}

void World::TickDelays() {
    for (size_t i = 0; i < delays_.size();) {
        double now = delays_[i].realtime ? time_.unscaledTime : time_.time;
        if (now >= delays_[i].until - 1e-9) {
            // With a dispatcher current when Delay was called, this only posts the completion, so
            // no awaiting code runs inside the loop and adds to delays_.
            delays_[i].source.SetResult();
            delays_.erase(delays_.begin() + long(i));
        } else {
            ++i;
        }
    }
}

// [SECTION] Routine awaitables
void Routine::promise_type::Mark(WaitKind kind) {
    wait = kind;
    setFrame = world ? world->time().frameCount : 0;
}

Routine::Suspend Routine::promise_type::await_transform(WaitSeconds w) {
    Mark(WaitKind::GameTime);
    // Counted from the frame's time, not from the instant of the call: 0.5 s awaited at time 2.0
    // ends in the first later frame whose time reaches 2.5.
    until = (world ? world->time().time : 0) + w.seconds;
    return {};
}

Routine::Suspend Routine::promise_type::await_transform(WaitRealtime w) {
    Mark(WaitKind::RealTime);
    until = (world ? world->time().unscaledTime : 0) + w.seconds;
    return {};
}

Routine::Suspend Routine::promise_type::await_transform(WaitUntil w) {
    Mark(WaitKind::Until);
    // Not tested here, so even a condition that already holds costs one frame.
    condition = std::move(w.condition);
    return {};
}

Routine::Suspend Routine::promise_type::await_transform(NextFrame) {
    Mark(WaitKind::NextFrame);
    return {};
}

Routine::Suspend Routine::promise_type::await_transform(EndOfFrame) {
    Mark(WaitKind::EndOfFrame);
    return {};
}

Routine::Suspend Routine::promise_type::await_transform(WaitFixedUpdate) {
    Mark(WaitKind::FixedUpdate);
    return {};
}

Routine::Suspend Routine::promise_type::await_transform(Routine&& child) {
    Routine::Handle h = child.Release();
    if (!h || !world) return {true};
    // Taken before the start, because the child may finish and lose its frame inside StartRoutine;
    // the shared record outlives it.
    auto shared = h.promise().shared;
    // The child has the same owner, so StopRoutinesOf ends both, while StopRoutine on the parent
    // leaves the child running.
    world->StartRoutine(owner, Routine(h));
    if (shared->done) return {true};
    Mark(WaitKind::Child);
    this->child = shared;
    return {};
}

}  // namespace boleia
