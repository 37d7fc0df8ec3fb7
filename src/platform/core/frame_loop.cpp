// World::Frame: the one frame loop, and the Start pass and hook list it runs on.
//
// The order: input; fixed steps (FixedUpdate, physics step, trigger callbacks); Start of new
// components; Update; routine resumptions; completions of asynchronous work; LateUpdate;
// render; end-of-frame resumptions; deferred destruction; then a requested scene load.
#include "platform/core/world.h"

#include <algorithm>

namespace boleia {

void World::Frame(float realDeltaSeconds) {
    MakeCurrent();
    float unscaled = std::clamp(realDeltaSeconds, 0.f, time_.maximumDeltaTime);
    time_.unscaledDeltaTime = unscaled;
    time_.unscaledTime += unscaled;
    time_.deltaTime = unscaled * time_.timeScale;
    time_.time += time_.deltaTime;
    ++time_.frameCount;

    ForEachSystem([&](WorldSystem& s) { s.BeginFrame(*this); });  // input, received messages

    // Fixed steps of fixedDeltaTime game seconds, as many as the frame's time holds.
    fixedAccumulator_ += time_.deltaTime;
    while (fixedAccumulator_ >= time_.fixedDeltaTime - 1e-7) {
        fixedAccumulator_ -= time_.fixedDeltaTime;
        time_.fixedTime += time_.fixedDeltaTime;
        time_.inFixedStep = true;
        float frameDelta = time_.deltaTime;
        time_.deltaTime = time_.fixedDeltaTime;
        RunStart();
        RefreshFrameSnapshot();
        for (Component* c : frameSnapshot_)
            if (c->started_ && c->isActiveAndEnabled()) c->FixedUpdate();
        ForEachSystem([&](WorldSystem& s) { s.FixedStep(*this, time_.fixedDeltaTime); });
        ResumeRoutines(Phase::Fixed);
        time_.deltaTime = frameDelta;
        time_.inFixedStep = false;
    }

    RunStart();
    RefreshFrameSnapshot();
    for (Component* c : frameSnapshot_)
        if (c->started_ && c->isActiveAndEnabled()) c->Update();
    TickDelays();  // elapsed delays complete first, so the routines awaiting them resume now
    ResumeRoutines(Phase::Update);
    dispatcher_.Drain();  // asynchronous work finished on other threads
    ResumeRoutines(Phase::Async);
    for (Component* c : frameSnapshot_)
        if (c->IsAlive() && c->started_ && c->isActiveAndEnabled()) c->LateUpdate();
    ForEachSystem([&](WorldSystem& s) { s.Render(*this); });
    ResumeRoutines(Phase::EndOfFrame);
    FlushDestroyed();
    if (pendingScene_ >= 0) {
        int index = pendingScene_;
        pendingScene_ = -1;
        LoadSceneImmediate(index);
    }
}

// The list of components with frame hooks, in object and component order. A big map holds
// many thousands of components that never change: the list is only rebuilt after components
// or objects came or went.
void World::RefreshFrameSnapshot() {
    if (!hooksChanged_) return;
    hooksChanged_ = false;
    frameSnapshot_.clear();
    ForEachComponent([&](Component& c) {
        if (c.WantsFrameHooks()) frameSnapshot_.push_back(&c);
    });
}

void World::RunStart() {
    // Only something awoken, enabled or activated since the last look can be waiting.
    if (!startPending_) return;
    startPending_ = false;
    // Start may create components that also need Start this frame: loop until none is new.
    for (int pass = 0; pass < 8; ++pass) {
        std::vector<Component*>& fresh = startSnapshot_;
        fresh.clear();
        ForEachComponent([&](Component& c) {
            if (!c.started_ && c.awoken_ && c.WantsFrameHooks() && c.isActiveAndEnabled())
                fresh.push_back(&c);
        });
        if (fresh.empty()) return;
        for (Component* c : fresh) {
            if (c->started_ || !c->isActiveAndEnabled()) continue;
            c->started_ = true;
            c->Start();
        }
    }
}

}  // namespace boleia
