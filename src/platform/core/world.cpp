// World: object lifecycle, scenes, routines and the one frame loop.
#include "platform/core/world.h"

#include <algorithm>
#include <cctype>

#include "platform/core/log.h"

namespace boleia {

namespace {
thread_local World* g_currentWorld = nullptr;
}

namespace detail {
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

bool SceneNameEquals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// [SECTION] Life
World::World() {
    MakeCurrent();
}

World::~World() {
    MakeCurrent();
    // Everything goes, kept objects included, with OnDisable/OnDestroy as on quit.
    for (auto& object : objects_)
        if (!object->transform().parent()) destroyQueue_.push_back(object.get());
    FlushDestroyed();
    for (auto& entry : routines_)
        if (entry.handle) entry.handle.destroy();
    routines_.clear();
    objects_.clear();
    systems_.clear();
    if (g_currentWorld == this) {
        g_currentWorld = nullptr;
        SetCurrentDispatcher(nullptr);
    }
}

World* World::Current() {
    return g_currentWorld;
}

void World::MakeCurrent() {
    g_currentWorld = this;
    SetCurrentDispatcher(&dispatcher_);
}

// [SECTION] Frame loop
void World::Frame(float realDeltaSeconds) {
    MakeCurrent();
    float unscaled = std::clamp(realDeltaSeconds, 0.f, time_.maximumDeltaTime);
    time_.unscaledDeltaTime = unscaled;
    time_.unscaledTime += unscaled;
    time_.deltaTime = unscaled * time_.timeScale;
    time_.time += time_.deltaTime;
    ++time_.frameCount;

    ForEachSystem([&](WorldSystem& s) { s.BeginFrame(*this); });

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
    TickDelays();
    ResumeRoutines(Phase::Update);
    dispatcher_.Drain();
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

// [SECTION] Objects
GameObject* World::CreateObject(std::string name, Transform* parent) {
    auto object = std::make_unique<GameObject>(*this, std::move(name));
    GameObject* raw = object.get();
    raw->sceneHandle_ = activeScene_.handle;
    objects_.push_back(std::move(object));
    hooksChanged_ = startPending_ = true;
    if (parent) raw->transform().SetParent(parent, false);
    raw->transform().awoken_ = true;
    if (building()) pendingAwake_.push_back(raw);
    return raw;
}

GameObject* World::Instantiate(const Prefab& prefab, Transform* parent) {
    BeginBuild();
    GameObject* root = CreateObject(prefab.name + "(Clone)", parent);
    if (prefab.build) prefab.build(*root);
    EndBuild();
    return root;
}

GameObject* World::Instantiate(const Prefab& prefab, const Vector3& position,
                               const Quaternion& rotation, Transform* parent) {
    BeginBuild();
    GameObject* root = CreateObject(prefab.name + "(Clone)", parent);
    root->transform().SetPosition(position);
    root->transform().SetRotation(rotation);
    if (prefab.build) prefab.build(*root);
    EndBuild();
    return root;
}

void World::BeginBuild() {
    ++buildDepth_;
}

void World::EndBuild() {
    if (buildDepth_ <= 0) {
        Log::Error("World::EndBuild without BeginBuild");
        return;
    }
    if (--buildDepth_ > 0) return;
    // Awake and OnEnable, object by object in creation order, for what is active now.
    std::vector<GameObject*> pending;
    pending.swap(pendingAwake_);
    for (GameObject* object : pending)
        if (object->IsAlive() && !object->pendingDestroy_ && object->activeInHierarchy())
            ActivateHooks(*object);
}

void World::ActivateHooks(GameObject& object) {
    startPending_ = true;
    // Index loop: Awake may add components to this object.
    for (size_t i = 0; i < object.components_.size(); ++i) {
        Component* c = object.components_[i].get();
        if (c->pendingDestroy_) continue;
        if (!c->awoken_) {
            c->awoken_ = true;
            c->Awake();
            if (!object.activeInHierarchy()) return;  // Awake deactivated its own object
        }
        if (c->enabled_ && !c->enabledCalled_ && !c->pendingDestroy_) {
            c->enabledCalled_ = true;
            c->OnEnable();
            if (!object.activeInHierarchy()) return;
        }
    }
}

void World::DeactivateHooks(GameObject& object) {
    for (auto& c : object.components_) {
        if (c->enabledCalled_) {
            c->enabledCalled_ = false;
            c->OnDisable();
        }
        StopRoutinesOf(c.get());
    }
}

void World::OnObjectActivated(GameObject& object) {
    startPending_ = true;
    if (building()) {
        pendingAwake_.push_back(&object);
        for (Transform* child : object.transform().children())
            if (child->gameObject().activeSelf()) OnObjectActivated(child->gameObject());
        return;
    }
    ActivateHooks(object);
    std::vector<Transform*> children = object.transform().children();
    for (Transform* child : children)
        if (child->gameObject().activeInHierarchy()) OnObjectActivated(child->gameObject());
}

void World::OnObjectDeactivated(GameObject& object) {
    std::vector<Transform*> children = object.transform().children();
    for (Transform* child : children)
        if (child->gameObject().activeSelf()) OnObjectDeactivated(child->gameObject());
    DeactivateHooks(object);
}

void World::OnComponentAdded(Component& c) {
    hooksChanged_ = startPending_ = true;
    GameObject& object = c.gameObject();
    if (building() || !object.activeInHierarchy()) {
        if (building()) pendingAwake_.push_back(&object);
        return;
    }
    c.awoken_ = true;
    c.Awake();
    if (c.enabled_ && !c.enabledCalled_ && !c.pendingDestroy_ && object.activeInHierarchy()) {
        c.enabledCalled_ = true;
        c.OnEnable();
    }
}

void World::OnComponentEnabledChanged(Component& c) {
    startPending_ = true;
    if (!c.gameObject().activeInHierarchy() || building() || !c.awoken_) return;
    if (c.enabled_ && !c.enabledCalled_) {
        c.enabledCalled_ = true;
        c.OnEnable();
    } else if (!c.enabled_ && c.enabledCalled_) {
        c.enabledCalled_ = false;
        c.OnDisable();
    }
}

void World::Destroy(GameObject* object) {
    if (!object || object->pendingDestroy_) return;
    object->pendingDestroy_ = true;
    destroyQueue_.push_back(object);
}

void World::Destroy(Component* component) {
    if (!component || component->pendingDestroy_) return;
    if (dynamic_cast<Transform*>(component)) {
        Log::Error("Destroying a Transform is not allowed; destroy the GameObject instead");
        return;
    }
    component->pendingDestroy_ = true;
    destroyComponentQueue_.push_back(component);
}

void World::DontDestroyOnLoad(GameObject* object) {
    if (!object) return;
    if (object->transform().parent()) {
        Log::Warning("DontDestroyOnLoad only works for root GameObjects");
        return;
    }
    object->sceneHandle_ = kDontDestroyOnLoadHandle;
}

void World::FlushDestroyed() {
    // Destruction may queue more (OnDestroy destroying others): repeat until quiet.
    for (int pass = 0; pass < 16 && (!destroyQueue_.empty() || !destroyComponentQueue_.empty());
         ++pass) {
        std::vector<Component*> components;
        components.swap(destroyComponentQueue_);
        for (Component* c : components)
            if (c->IsAlive()) DestroyComponentNow(c);
        std::vector<GameObject*> objects;
        objects.swap(destroyQueue_);
        for (GameObject* o : objects)
            if (o->IsAlive()) DestroyNow(o);
    }
    std::erase_if(objects_, [](const std::unique_ptr<GameObject>& o) { return o->destroyed_; });
}

void World::DestroyComponentNow(Component* c) {
    hooksChanged_ = true;
    StopRoutinesOf(c);
    if (c->enabledCalled_) {
        c->enabledCalled_ = false;
        c->OnDisable();
    }
    if (c->awoken_) c->OnDestroy();
    ForEachSystem([&](WorldSystem& s) { s.OnComponentDestroyed(*c); });
    GameObject& owner = c->gameObject();
    c->MarkDead();
    auto& list = owner.components_;
    auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == c; });
    if (it != list.end()) list.erase(it);
}

void World::DestroyNow(GameObject* object) {
    hooksChanged_ = true;
    // The whole subtree: OnDisable first, then OnDestroy, children before parents.
    std::vector<GameObject*> subtree;
    std::vector<GameObject*> stack{object};
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        subtree.push_back(o);
        for (Transform* child : o->transform().children()) stack.push_back(&child->gameObject());
    }
    for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) {
        GameObject* o = *it;
        o->pendingDestroy_ = true;
        for (auto& c : o->components_) {
            StopRoutinesOf(c.get());
            if (c->enabledCalled_) {
                c->enabledCalled_ = false;
                c->OnDisable();
            }
        }
    }
    for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) {
        GameObject* o = *it;
        for (auto& c : o->components_) {
            if (c->awoken_ && !dynamic_cast<Transform*>(c.get())) c->OnDestroy();
            ForEachSystem([&](WorldSystem& s) { s.OnComponentDestroyed(*c); });
        }
    }
    if (Transform* parent = object->transform().parent())
        std::erase(parent->children_, &object->transform());
    object->transform().parent_ = nullptr;
    for (GameObject* o : subtree) {
        for (auto& c : o->components_) c->MarkDead();
        o->MarkDead();
    }
}

GameObject* World::Find(std::string_view name) const {
    size_t slash = name.find('/');
    if (slash != std::string_view::npos) {
        std::string_view head = name.substr(0, slash);
        for (GameObject* root : RootObjects())
            if (root->name == head && root->activeInHierarchy())
                if (Transform* t = root->transform().Find(name.substr(slash + 1)))
                    if (t->gameObject().activeInHierarchy()) return &t->gameObject();
        return nullptr;
    }
    for (auto& o : objects_)
        if (!o->destroyed_ && o->name == name && o->activeInHierarchy()) return o.get();
    return nullptr;
}

GameObject* World::FindWithTag(std::string_view tag) const {
    for (auto& o : objects_)
        if (!o->destroyed_ && o->tag == tag && o->activeInHierarchy()) return o.get();
    return nullptr;
}

std::vector<GameObject*> World::FindGameObjectsWithTag(std::string_view tag) const {
    std::vector<GameObject*> out;
    for (auto& o : objects_)
        if (!o->destroyed_ && o->tag == tag && o->activeInHierarchy()) out.push_back(o.get());
    return out;
}

std::vector<GameObject*> World::RootObjects() const {
    std::vector<GameObject*> out;
    for (auto& o : objects_)
        if (!o->destroyed_ && !o->transform().parent()) out.push_back(o.get());
    return out;
}

// [SECTION] Scenes
void World::RegisterScene(std::string name, SceneBuilder builder) {
    buildList_.push_back({std::move(name), std::move(builder)});
}

std::string World::SceneNameAt(int buildIndex) const {
    if (buildIndex < 0 || buildIndex >= int(buildList_.size())) return {};
    return buildList_[size_t(buildIndex)].name;
}

bool World::LoadScene(std::string_view name) {
    for (size_t i = 0; i < buildList_.size(); ++i)
        if (SceneNameEquals(buildList_[i].name, name)) return LoadScene(int(i));
    Log::Error("Scene '" + std::string(name) +
               "' couldn't be loaded because it has not been added to the build list");
    return false;
}

bool World::LoadScene(int buildIndex) {
    if (buildIndex < 0 || buildIndex >= int(buildList_.size())) {
        Log::Error("Cannot load scene: build index " + std::to_string(buildIndex) +
                   " is out of range");
        return false;
    }
    pendingScene_ = buildIndex;
    return true;
}

bool World::LoadSceneNow(std::string_view name) {
    for (size_t i = 0; i < buildList_.size(); ++i)
        if (SceneNameEquals(buildList_[i].name, name)) {
            LoadSceneImmediate(int(i));
            return true;
        }
    Log::Error("Scene '" + std::string(name) + "' is not in the build list");
    return false;
}

void World::UnloadAllScenes() {
    for (auto& o : objects_)
        if (!o->destroyed_ && !o->transform().parent() &&
            o->sceneHandle_ != kDontDestroyOnLoadHandle)
            destroyQueue_.push_back(o.get());
    FlushDestroyed();
}

void World::LoadSceneImmediate(int buildIndex) {
    MakeCurrent();
    SceneInfo old = activeScene_;
    UnloadAllScenes();
    if (old.IsValid()) sceneUnloaded.Invoke(old);
    activeScene_ = {buildList_[size_t(buildIndex)].name, buildIndex, nextSceneHandle_++};
    Log::Debug("Loading scene " + activeScene_.name);
    BeginBuild();
    if (buildList_[size_t(buildIndex)].builder) buildList_[size_t(buildIndex)].builder(*this);
    EndBuild();
    sceneLoaded.Invoke(activeScene_);
}

// [SECTION] Routines
RoutineHandle World::StartRoutine(Component* owner, Routine routine) {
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
    uint64_t id = nextRoutineId_;
    ResumeEntry(routines_.size() - 1);
    if (!resuming_) CompactRoutines();
    return {id};
}

void World::StopRoutine(RoutineHandle handle) {
    if (!handle) return;
    for (auto& entry : routines_)
        if (entry.id == handle.id && entry.handle) {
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
            return phase == Phase::EndOfFrame;
        case WaitKind::FixedUpdate:
            return phase == Phase::Fixed && laterFrame;
        case WaitKind::Task:
            return (phase == Phase::Update || phase == Phase::Async) && p.task && p.task->done;
        case WaitKind::Child:
            return phase == Phase::Update && (!p.child || p.child->done);
    }
    return false;
}

void World::ResumeRoutines(Phase phase) {
    bool outer = !resuming_;
    resuming_ = true;
    size_t count = routines_.size();  // routines started during this pass wait for the next
    for (size_t i = 0; i < count && i < routines_.size(); ++i) {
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
        if (h.done() || entry.stop) FinishEntry(entry);
        break;
    }
}

void World::FinishEntry(RoutineEntry& entry) {
    Routine::Handle h = entry.handle;
    entry.handle = {};
    auto& p = h.promise();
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
    auto shared = h.promise().shared;
    world->StartRoutine(owner, Routine(h));
    if (shared->done) return {true};
    Mark(WaitKind::Child);
    this->child = shared;
    return {};
}

// [SECTION] Application events
void World::SendApplicationPause(bool paused) {
    MakeCurrent();
    std::vector<Component*> all;
    ForEachComponent([&](Component& c) { all.push_back(&c); });
    for (Component* c : all)
        if (c->IsAlive() && c->isActiveAndEnabled()) c->OnApplicationPause(paused);
}

void World::SendApplicationFocus(bool focused) {
    MakeCurrent();
    std::vector<Component*> all;
    ForEachComponent([&](Component& c) { all.push_back(&c); });
    for (Component* c : all)
        if (c->IsAlive() && c->isActiveAndEnabled()) c->OnApplicationFocus(focused);
}

void World::SendApplicationQuit() {
    MakeCurrent();
    std::vector<Component*> all;
    ForEachComponent([&](Component& c) { all.push_back(&c); });
    for (Component* c : all)
        if (c->IsAlive()) c->OnApplicationQuit();
}

}  // namespace boleia
