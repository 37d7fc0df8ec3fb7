// World: one running game — its objects, scenes, time, routines and the frame loop.
//
// The frame, in order (Frame()):
//   systems' BeginFrame (input) ; fixed steps of 0.02 s each: Start of new components,
//   FixedUpdate, systems' FixedStep (physics, triggers), WaitFixedUpdate routines ;
//   Start of new components ; Update ; routine resumptions ; completions of asynchronous
//   work (the dispatcher) ; LateUpdate ; systems' Render ; EndOfFrame routines ;
//   deferred destruction ; a requested scene load.
// Tests may run several worlds in one process: each Frame makes its world current.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "platform/core/dispatcher.h"
#include "platform/core/event.h"
#include "platform/core/object.h"
#include "platform/core/random.h"
#include "platform/core/routine.h"

namespace boleia {

class Store;
class Settings;
class DataFolder;

struct Time {
    float deltaTime = 0;          // game seconds of this frame (fixed step inside FixedUpdate)
    float unscaledDeltaTime = 0;  // real seconds of this frame, capped
    double time = 0;              // game seconds since start (time scale applied)
    double unscaledTime = 0;      // real seconds since start
    double fixedTime = 0;
    float fixedDeltaTime = 0.02f;  // physics step
    float maximumDeltaTime = 0.333f;
    float timeScale = 1;
    int64_t frameCount = 0;
    bool inFixedStep = false;
};

struct SceneInfo {
    std::string name;
    int buildIndex = -1;
    int handle = 0;
    bool IsValid() const { return handle != 0; }
};

// Case-insensitive scene-name comparison ("MENU" names the scene "Menu").
bool SceneNameEquals(std::string_view a, std::string_view b);

using SceneBuilder = std::function<void(World&)>;

// Engine services that hook into the frame (input, physics, rendering, UI, audio).
class WorldSystem {
public:
    virtual ~WorldSystem() = default;
    virtual void BeginFrame(World&) {}
    virtual void FixedStep(World&, float /*dt*/) {}
    virtual void Render(World&) {}
    virtual void OnComponentDestroyed(Component&) {}
    // Systems run in ascending order of this number, equal ones in the order they were added.
    // The 3D view draws below the UI, so it runs first (negative); everything else keeps 0.
    virtual int renderOrder() const { return 0; }
};

class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    static World* Current();
    void MakeCurrent();

    // [SECTION] Frame loop
    void Frame(float realDeltaSeconds);
    Time& time() { return time_; }
    const Time& time() const { return time_; }
    Dispatcher& dispatcher() { return dispatcher_; }
    Random& random() { return random_; }

    // [SECTION] Objects
    GameObject* CreateObject(std::string name, Transform* parent = nullptr);
    GameObject* Instantiate(const Prefab& prefab, Transform* parent = nullptr);
    GameObject* Instantiate(const Prefab& prefab, const Vector3& position,
                            const Quaternion& rotation, Transform* parent = nullptr);
    void Destroy(GameObject* object);  // at the end of the frame
    void Destroy(Component* component);
    void DontDestroyOnLoad(GameObject* object);

    // While a build is open, Awake/OnEnable wait until the outermost build closes, so that
    // builders can set fields first (scene builders and templates run inside one).
    void BeginBuild();
    void EndBuild();

    const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }
    // Look-ups. Each one walks every object of the world (the by-type ones also cast every
    // component), so per-frame code keeps what it found in a Ref instead of asking again.
    // The first match in creation order; scans every object.
    template <class T>
    T* FindObjectOfType(bool includeInactive = false) const;
    // Scans every object and allocates the list.
    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const;
    // An active object by name, scanning every object; "a/b" scans the roots, then walks down.
    GameObject* Find(std::string_view name) const;
    GameObject* FindWithTag(std::string_view tag) const;  // scans every object
    // Scans every object and allocates the list.
    std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag) const;
    // Live roots in creation order; allocates the list. The candidates are kept between calls
    // and found again (a scan of every object) only after objects came, went or moved parent.
    std::vector<GameObject*> RootObjects() const;

    // [SECTION] Scenes
    void RegisterScene(std::string name, SceneBuilder builder);
    int sceneCountInBuildSettings() const { return int(buildList_.size()); }
    std::string SceneNameAt(int buildIndex) const;
    // Loads at the end of this frame, replacing all loaded scenes. False (and a log line)
    // when no such scene is in the build list.
    bool LoadScene(std::string_view name);
    bool LoadScene(int buildIndex);
    bool LoadSceneNow(std::string_view name);  // tests and boot: load immediately
    const SceneInfo& activeScene() const { return activeScene_; }
    bool IsSceneLoadPending() const { return pendingScene_ >= 0; }
    Event<const SceneInfo&> sceneLoaded;
    Event<const SceneInfo&> sceneUnloaded;
    static constexpr int kDontDestroyOnLoadHandle = -1;

    // [SECTION] Routines
    RoutineHandle StartRoutine(Component* owner, Routine routine);
    void StopRoutine(RoutineHandle handle);
    void StopRoutinesOf(const Component* owner);
    bool IsRoutineRunning(RoutineHandle handle) const;
    size_t RoutineCount() const;
    // A task that completes after the given game (or real) seconds.
    Task<void> Delay(float seconds, bool realtime = false);

    // [SECTION] Systems and process services
    // Walks the world's systems, a handful: cheap enough per frame.
    template <class T>
    T* GetSystem() const {
        for (auto& s : systems_)
            if (auto* t = dynamic_cast<T*>(s.get())) return t;
        return nullptr;
    }
    // Systems may be added at any time, also from inside a hook (a click that spawns the first
    // physics object): hooks run over a snapshot, so a new system starts with the next hook.
    template <class T>
    T* AddSystem(std::unique_ptr<T> system) {
        T* raw = system.get();
        auto at = std::upper_bound(systems_.begin(), systems_.end(), raw->renderOrder(),
                                   [](int order, const std::unique_ptr<WorldSystem>& s) {
                                       return order < s->renderOrder();
                                   });
        systems_.insert(at, std::move(system));
        return raw;
    }
    Store* store = nullptr;        // the key-value store of this run
    Settings* settings = nullptr;  // operator settings of this run
    DataFolder* dataFolder = nullptr;

    // Application events from the window; Quit asks the app loop to stop.
    void SendApplicationPause(bool paused);
    void SendApplicationFocus(bool focused);
    void SendApplicationQuit();
    void RequestQuit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }

    // [SECTION] Engine internals used by GameObject and Component
    void OnObjectActivated(GameObject& object);
    void OnObjectDeactivated(GameObject& object);
    void OnComponentAdded(Component& component);
    void OnComponentEnabledChanged(Component& component);
    void OnParentChanged() { rootsChanged_ = true; }
    bool building() const { return buildDepth_ > 0; }

private:
    struct RoutineEntry {
        uint64_t id;
        Component* owner;
        Routine::Handle handle;
        bool running = false;
        bool stop = false;
    };
    enum class Phase { Fixed, Update, Async, EndOfFrame };

    void RunStart();
    void RefreshFrameSnapshot();
    void ResumeRoutines(Phase phase);
    bool RoutineReady(const Routine::promise_type& p, Phase phase) const;
    void ResumeEntry(size_t index);
    void FinishEntry(RoutineEntry& entry);
    void CompactRoutines();
    void FlushDestroyed();
    void DestroyNow(GameObject* object);
    void DestroyComponentNow(Component* component);
    void UnloadAllScenes();
    void LoadSceneImmediate(int buildIndex);
    void ActivateHooks(GameObject& object);
    void DeactivateHooks(GameObject& object);
    template <class F>
    void ForEachComponent(F&& fn);
    template <class F>
    void ForEachSystem(F&& fn) {
        // Systems are few: the snapshot lives on the stack, so a frame allocates nothing here.
        constexpr size_t kInline = 32;
        WorldSystem* inlineSnapshot[kInline];
        std::vector<WorldSystem*> spill;
        size_t n = systems_.size();
        WorldSystem** snapshot = inlineSnapshot;
        if (n > kInline) {
            spill.resize(n);
            snapshot = spill.data();
        }
        for (size_t i = 0; i < n; ++i) snapshot[i] = systems_[i].get();
        for (size_t i = 0; i < n; ++i) fn(*snapshot[i]);
    }
    void TickDelays();

    Time time_;
    Dispatcher dispatcher_;
    Random random_;
    std::vector<std::unique_ptr<GameObject>> objects_;
    std::vector<Component*> frameSnapshot_;  // components with frame hooks; see hooksChanged_
    mutable std::vector<GameObject*> rootCandidates_;  // objects without a parent; see below
    mutable bool rootsChanged_ = true;                 // objects came, went or changed parent
    bool hooksChanged_ = true;                         // components or objects came or went
    bool startPending_ = true;                         // something may be waiting for its Start
    std::vector<Component*> startSnapshot_;  // reused: an idle frame allocates nothing here
    std::vector<GameObject*> pendingAwake_;
    std::vector<GameObject*> destroyQueue_;
    std::vector<Component*> destroyComponentQueue_;
    int buildDepth_ = 0;
    double fixedAccumulator_ = 0;

    struct BuildEntry {
        std::string name;
        SceneBuilder builder;
    };
    std::vector<BuildEntry> buildList_;
    SceneInfo activeScene_;
    int nextSceneHandle_ = 1;
    int pendingScene_ = -1;

    std::vector<RoutineEntry> routines_;
    uint64_t nextRoutineId_ = 0;
    bool resuming_ = false;

    struct DelayEntry {
        double until;
        bool realtime;
        TaskCompletionSource<void> source;
    };
    std::vector<DelayEntry> delays_;

    std::vector<std::unique_ptr<WorldSystem>> systems_;
    bool quitRequested_ = false;
    World* previousCurrent_ = nullptr;
};

// [SECTION] Behaviour: a component with routines, and shortcuts to its world's time and look-ups.
class Behaviour : public Component {
public:
    RoutineHandle StartRoutine(Routine routine) {
        return world().StartRoutine(this, std::move(routine));
    }
    void StopRoutine(RoutineHandle& handle) {
        world().StopRoutine(handle);
        handle = {};
    }
    void StopAllRoutines() { world().StopRoutinesOf(this); }

    const Time& time() const { return world().time(); }
    void Destroy(GameObject* object) { world().Destroy(object); }
    void Destroy(Component* component) { world().Destroy(component); }
    // Scans every object of the world: look once (Awake, Start) and keep a Ref.
    template <class T>
    T* FindObjectOfType(bool includeInactive = false) const {
        return world().FindObjectOfType<T>(includeInactive);
    }
};

// [SECTION] inline templates
template <class F>
void World::ForEachComponent(F&& fn) {
    for (auto& object : objects_)
        for (auto& c : object->components_) fn(*c);
}

template <class T>
T* World::FindObjectOfType(bool includeInactive) const {
    for (auto& object : objects_) {
        if (object->pendingDestroy_ && !includeInactive) continue;
        if (!includeInactive && !object->activeInHierarchy()) continue;
        for (auto& c : object->components_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
    }
    return nullptr;
}

template <class T>
std::vector<T*> World::FindObjectsOfType(bool includeInactive) const {
    std::vector<T*> out;
    for (auto& object : objects_) {
        if (!includeInactive && !object->activeInHierarchy()) continue;
        for (auto& c : object->components_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    }
    return out;
}

}  // namespace boleia
