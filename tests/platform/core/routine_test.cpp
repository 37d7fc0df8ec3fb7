// Routines and tasks: waits, stopping, nesting, and async completion on the main thread.
#include <gtest/gtest.h>

#include <thread>

#include "platform/core/world.h"
#include "support/test_world.h"

namespace boleia {
namespace {

// Checks when coroutines resume, what stops them and how task results get back to the main thread.
// Runner is the behaviour that owns the routines, and its log records how far each one got. Time
// moves only when a test steps its world, by the frame length given to TestWorld, so each wait can
// be counted in frames. The task tests complete a TaskCompletionSource, in some cases from another
// thread, and the waiting code goes on in a later step.
class Runner : public Behaviour {
public:
    std::vector<std::string> log;
    BOLEIA_FIELDS(Runner, log)
};

// Logs "on" as soon as it is started and "off" after the wait, so a log with only "on" shows a
// routine still waiting or stopped.
Routine Blink(Runner* r, float seconds) {
    r->log.push_back("on");
    co_await WaitSeconds{seconds};
    r->log.push_back("off");
}

TEST(Routines, WaitSecondsResumesAfterGameTimeNotInTheSameFrame) {
    test::TestWorld t(0.1f);
    auto* r = t.world().CreateObject("R")->AddComponent<Runner>();
    r->StartRoutine(Blink(r, 0.25f));
    EXPECT_EQ(r->log, (std::vector<std::string>{"on"})) << "runs at once up to the first wait";
    // Two frames make 0.2 s, short of 0.25; the third reaches 0.3 and resumes the routine.
    t.Step(2);
    EXPECT_EQ(r->log.size(), 1u);
    t.Step(1);
    EXPECT_EQ(r->log.size(), 2u);
}

TEST(Routines, ZeroWaitsAndNextFrameResumeOnTheFollowingFrame) {
    test::TestWorld t;
    auto* r = t.world().CreateObject("R")->AddComponent<Runner>();
    // The lambda captures nothing and takes the runner as a parameter. Parameters are copied into
    // the coroutine, while captures would die with the temporary lambda at the end of this
    // statement, before the first resume.
    r->StartRoutine([](Runner* self) -> Routine {
        co_await NextFrame{};
        self->log.push_back("1");
        // A wait of zero still gives up the rest of the frame, so "2" comes one step after "1".
        co_await WaitSeconds{0};
        self->log.push_back("2");
    }(r));
    EXPECT_TRUE(r->log.empty());
    t.Step();
    EXPECT_EQ(r->log, (std::vector<std::string>{"1"}));
    t.Step();
    EXPECT_EQ(r->log, (std::vector<std::string>{"1", "2"}));
}

TEST(Routines, StopByHandleDeactivationAndDestruction) {
    test::TestWorld t(0.1f);
    GameObject* go = t.world().CreateObject("R");
    auto* r = go->AddComponent<Runner>();
    RoutineHandle h = r->StartRoutine(Blink(r, 0.1f));
    EXPECT_TRUE(t.world().IsRoutineRunning(h));
    r->StopRoutine(h);
    // Stopping also clears the caller's handle.
    EXPECT_FALSE(h);
    t.Step(3);
    EXPECT_EQ(r->log.size(), 1u);

    r->StartRoutine(Blink(r, 0.1f));
    // Switching straight back on does not revive the routine: the log gains its second "on" but no
    // "off".
    go->SetActive(false);
    go->SetActive(true);
    t.Step(3);
    EXPECT_EQ(r->log.size(), 2u) << "deactivation stops the object's routines";
    EXPECT_EQ(t.world().RoutineCount(), 0u);

    r->StartRoutine(Blink(r, 0.1f));
    t.world().Destroy(go);
    t.Step(3);
    // The runner is destroyed with its object, so the check asks the world and no longer reads
    // r->log.
    EXPECT_EQ(t.world().RoutineCount(), 0u);

    GameObject* off = t.world().CreateObject("Off");
    auto* r2 = off->AddComponent<Runner>();
    off->SetActive(false);
    // On an inactive object the start is refused: the handle is empty and a message is logged.
    EXPECT_FALSE(r2->StartRoutine(Blink(r2, 1)));
    EXPECT_TRUE(Log::Contains("is inactive"));
}

TEST(Routines, AStopRequestedFromInsideTheRoutineEndsIt) {
    test::TestWorld t;
    auto* r = t.world().CreateObject("R")->AddComponent<Runner>();
    RoutineHandle self;
    // The handle goes in by address because it is assigned only when StartRoutine returns. By then
    // the routine is waiting at its first NextFrame, and it reads the handle a frame later.
    self = r->StartRoutine([](Runner* me, RoutineHandle* h) -> Routine {
        co_await NextFrame{};
        me->StopRoutine(*h);
        me->log.push_back("after stop");  // still runs to the next suspension
        co_await NextFrame{};
        me->log.push_back("never");
    }(r, &self));
    t.Step(4);
    EXPECT_EQ(r->log, (std::vector<std::string>{"after stop"}));
}

TEST(Routines, AwaitingAChildRoutineAndEndOfFrame) {
    test::TestWorld t(0.1f);
    auto* r = t.world().CreateObject("R")->AddComponent<Runner>();
    r->StartRoutine([](Runner* me) -> Routine {
        co_await Blink(me, 0.1f);
        me->log.push_back("parent");
        co_await EndOfFrame{};
        me->log.push_back("eof");
    }(r));
    // The child's 0.1 s wait ends in this step, but the parent goes on only in the next one.
    // EndOfFrame resumes within the same step, so "parent" and "eof" arrive together.
    t.Step(1);
    EXPECT_EQ(r->log, (std::vector<std::string>{"on", "off"}));
    t.Step(1);
    EXPECT_EQ(r->log, (std::vector<std::string>{"on", "off", "parent", "eof"}));
}

Task<int> AddLater(TaskCompletionSource<int>& source, int extra) {
    int v = co_await source.GetTask();
    co_return v + extra;
}

TEST(Tasks, CompletionFromAnotherThreadResumesOnTheMainThread) {
    test::TestWorld t;
    TaskCompletionSource<int> source;
    Task<int> sum = AddLater(source, 2);
    std::thread::id resumedOn;
    auto* r = t.world().CreateObject("R")->AddComponent<Runner>();
    r->StartRoutine([](Task<int> task, Runner* me, std::thread::id* where) -> Routine {
        int v = co_await task;
        *where = std::this_thread::get_id();
        me->log.push_back(std::to_string(v));
    }(sum, r, &resumedOn));
    std::thread worker([&] { source.SetResult(40); });
    // After the join the result has surely been set, so the unfinished sum below shows that the
    // continuation waits for a step and does not run on the worker.
    worker.join();
    EXPECT_FALSE(sum.IsDone()) << "completion waits for the main thread";
    // ASSERT, because the next line reads log[0]; the value there is 40 + 2.
    ASSERT_TRUE(t.StepUntil([&] { return !r->log.empty(); }, 10));
    EXPECT_EQ(r->log[0], "42");
    EXPECT_EQ(resumedOn, std::this_thread::get_id());
    EXPECT_FALSE(source.SetResult(1)) << "only the first completion counts";
}

TEST(Tasks, AnAnswerArrivingAfterItsWorldIsGoneIsDropped) {
    // A request still in flight when the player leaves the scene answers into nothing.
    TaskCompletionSource<int> source;
    {
        test::TestWorld t;
        // The source is made anew while the world exists, and the world is gone at the closing
        // brace, before the worker answers.
        source = TaskCompletionSource<int>();
    }
    std::thread worker([&] { source.SetResult(40); });
    worker.join();
    EXPECT_FALSE(source.GetTask().IsDone());

    // The shared pointer keeps the inbox alive after its dispatcher, so a late sender finds it
    // closed and its Post returns false.
    std::shared_ptr<DispatcherInbox> inbox;
    {
        Dispatcher gone;
        // Queued but never run: destroying the dispatcher drops the work, or this FAIL would fire.
        gone.Post([] { FAIL() << "queued work of a gone dispatcher never runs"; });
        inbox = gone.inbox();
    }
    EXPECT_TRUE(inbox->IsClosed());
    EXPECT_FALSE(inbox->Post([] {}));
}

// A type of its own, so the catch below proves that the exception keeps its exact type on the way
// to the awaiter.
struct ServiceError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Waiting on the gate first delays the throw until the test opens it, when the routine is already
// awaiting the task.
Task<void> Fails(TaskCompletionSource<void>& gate) {
    co_await gate.GetTask();
    throw ServiceError("lobby: not found");
}

TEST(Tasks, ExceptionsReachTheAwaiterAndUnobservedOnesAreLogged) {
    test::TestWorld t;
    TaskCompletionSource<void> gate;
    Task<void> failing = Fails(gate);
    std::string caught;
    auto* r = t.world().CreateObject("R")->AddComponent<Runner>();
    r->StartRoutine([](Task<void> task, std::string* out) -> Routine {
        try {
            co_await task;
        } catch (const ServiceError& e) {
            *out = e.what();
        }
    }(failing, &caught));
    gate.SetResult();
    t.Step(3);
    EXPECT_EQ(caught, "lobby: not found");

    {
        TaskCompletionSource<void> g2;
        // The returned task is dropped at once, so the exception has no one to go to and must show
        // up in the log.
        Fails(g2);  // nobody keeps or awaits it
        g2.SetResult();
        t.Step(2);
    }
    EXPECT_TRUE(Log::Contains("Unobserved task exception: lobby: not found"));
}

TEST(Tasks, DelayCompletesAfterGameTime) {
    test::TestWorld t(0.1f);
    Task<void> d = t.world().Delay(0.35f);
    // Three frames make 0.3 s, less than 0.35; two more make 0.5, well past it.
    t.Step(3);
    EXPECT_FALSE(d.IsDone());
    t.Step(2);
    EXPECT_TRUE(d.IsDone());
}

}  // namespace
}  // namespace boleia
