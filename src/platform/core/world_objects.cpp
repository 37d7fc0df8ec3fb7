// World: creating, instantiating, activating and destroying objects and components, and the
// look-ups over all objects.
#include "platform/core/world.h"

#include <algorithm>

#include "platform/core/log.h"

namespace boleia {

// [SECTION] Objects
GameObject* World::CreateObject(std::string name, Transform* parent) {
    auto object = std::make_unique<GameObject>(*this, std::move(name));
    GameObject* raw = object.get();
    // The new object joins the scene active at this moment, whatever scene its parent belongs to.
    raw->sceneHandle_ = activeScene_.handle;
    objects_.push_back(std::move(object));
    hooksChanged_ = startPending_ = rootsChanged_ = true;
    if (parent) raw->transform().SetParent(parent, false);
    // Marked by hand so that ActivateHooks never calls Awake on the Transform; DestroyNow leaves
    // out its OnDestroy to match.
    raw->transform().awoken_ = true;
    // Outside a build nothing is queued: OnComponentAdded wakes each component as it arrives.
    if (building()) pendingAwake_.push_back(raw);
    return raw;
}

// The build bracket holds back Awake until `prefab.build` has set its fields. Inside an outer
// build the EndBuild here only lowers the depth, so the hooks wait for the outer one.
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
    // The pose is set before `prefab.build` runs, so both the builder and every Awake already see
    // it.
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
    // A scene builder that instantiates a prefab goes 1, 2, then back to 1 here and returns; its
    // own EndBuild reaches 0 and runs the hooks.
    if (--buildDepth_ > 0) return;
    // Awake and OnEnable, object by object in creation order, for what is active now.
    std::vector<GameObject*> pending;
    // An Awake below may open and close a build of its own, which fills and drains pendingAwake_
    // again; the swap keeps this loop's list out of its reach. An object may be listed twice,
    // which the flags in ActivateHooks make harmless.
    pending.swap(pendingAwake_);
    for (GameObject* object : pending)
        if (object->IsAlive() && !object->pendingDestroy_ && object->activeInHierarchy())
            ActivateHooks(*object);
}

// Runs only the hooks still owed: awoken_ is set once for life, while enabledCalled_ pairs each
// OnEnable with one OnDisable. Both flags are set before their hook, so a nested call from inside
// the hook does not run it again.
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
        // Everything is tested after Awake, which may have disabled or destroyed its own
        // component. A disabled component still gets Awake, but no OnEnable until it is enabled.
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
        // Routines stop for disabled components too. Disabling a component alone, in
        // OnComponentEnabledChanged, leaves its routines running.
        StopRoutinesOf(c.get());
    }
}

void World::OnObjectActivated(GameObject& object) {
    startPending_ = true;
    if (building()) {
        // Queues the whole active subtree, parent first; EndBuild then tests again what is still
        // active.
        pendingAwake_.push_back(&object);
        for (Transform* child : object.transform().children())
            if (child->gameObject().activeSelf()) OnObjectActivated(child->gameObject());
        return;
    }
    ActivateHooks(object);
    // A copy, because the hooks may add, remove or reparent children while the loop runs.
    std::vector<Transform*> children = object.transform().children();
    for (Transform* child : children)
        if (child->gameObject().activeInHierarchy()) OnObjectActivated(child->gameObject());
}

// Children get OnDisable before their parent. The test is activeSelf because a child that was
// switched off itself was already inactive before this change.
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
        // An object gets one entry for each component added in a build. Added to an inactive
        // object outside a build, a component waits for OnObjectActivated instead.
        if (building()) pendingAwake_.push_back(&object);
        return;
    }
    c.awoken_ = true;
    c.Awake();
    // If Awake switched its own component off and on, OnComponentEnabledChanged has already run
    // OnEnable, and enabledCalled_ prevents a second one.
    if (c.enabled_ && !c.enabledCalled_ && !c.pendingDestroy_ && object.activeInHierarchy()) {
        c.enabledCalled_ = true;
        c.OnEnable();
    }
}

void World::OnComponentEnabledChanged(Component& c) {
    startPending_ = true;
    // A component that has not had Awake needs nothing now: ActivateHooks reads enabled_ when its
    // turn comes.
    if (!c.gameObject().activeInHierarchy() || building() || !c.awoken_) return;
    if (c.enabled_ && !c.enabledCalled_) {
        c.enabledCalled_ = true;
        c.OnEnable();
    } else if (!c.enabled_ && c.enabledCalled_) {
        c.enabledCalled_ = false;
        c.OnDisable();
    }
}

// [SECTION] Destruction (at the end of the frame)
void World::Destroy(GameObject* object) {
    // The flag puts an object in the queue at most once. Only this object is marked here; its
    // descendants are marked when DestroyNow reaches them.
    if (!object || object->pendingDestroy_) return;
    object->pendingDestroy_ = true;
    destroyQueue_.push_back(object);
}

void World::Destroy(Component* component) {
    if (!component || component->pendingDestroy_) return;
    // The code here calls transform() on objects without a check, so an object has to keep its
    // Transform as long as it lives.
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
    // Objects die only in DestroyNow below: with none queued, the sweep over every object in
    // the world (tens of thousands on the map) is skipped.
    bool objectsDied = false;
    // Destruction may queue more (OnDestroy destroying others): repeat until quiet.
    for (int pass = 0; pass < 16 && (!destroyQueue_.empty() || !destroyComponentQueue_.empty());
         ++pass) {
        // Hooks push onto the member queues, so each pass works on swapped-out lists and new
        // entries wait for the next pass. Whatever is left after 16 passes stays queued for the
        // next flush.
        std::vector<Component*> components;
        components.swap(destroyComponentQueue_);
        for (Component* c : components)
            if (c->IsAlive()) DestroyComponentNow(c);
        std::vector<GameObject*> objects;
        objects.swap(destroyQueue_);
        // With a parent and its child both queued, the parent's DestroyNow takes the child along
        // and the child then fails IsAlive. That test can still read it because memory is freed
        // only by the erase after the loop.
        for (GameObject* o : objects)
            if (o->IsAlive()) DestroyNow(o), objectsDied = true;
    }
    if (!objectsDied) return;
    if (std::erase_if(objects_, [](const std::unique_ptr<GameObject>& o) { return o->destroyed_; }))
        rootsChanged_ = true;
}

void World::DestroyComponentNow(Component* c) {
    hooksChanged_ = true;
    StopRoutinesOf(c);
    if (c->enabledCalled_) {
        c->enabledCalled_ = false;
        c->OnDisable();
    }
    if (c->awoken_) c->OnDestroy();
    // Systems hear of the component while it is still whole, so they can let go of it before it is
    // freed below.
    ForEachSystem([&](WorldSystem& s) { s.OnComponentDestroyed(*c); });
    // Fetched before the erase, which frees `c`.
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
    // Each parent lands in the list before its children, so walking it backwards visits children
    // first. For A with children B and C, and D under C, the list is A, C, D, B and the walk is B,
    // D, C, A.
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
    // A second walk, so that every OnDisable in the subtree has run before the first OnDestroy.
    for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) {
        GameObject* o = *it;
        for (auto& c : o->components_) {
            if (c->awoken_ && !dynamic_cast<Transform*>(c.get())) c->OnDestroy();
            ForEachSystem([&](WorldSystem& s) { s.OnComponentDestroyed(*c); });
        }
    }
    // Only the top object is unlinked; the links inside the subtree go with it.
    if (Transform* parent = object->transform().parent())
        std::erase(parent->children_, &object->transform());
    object->transform().parent_ = nullptr;
    rootsChanged_ = true;
    for (GameObject* o : subtree) {
        for (auto& c : o->components_) c->MarkDead();
        o->MarkDead();
    }
}

// [SECTION] Look-ups: each scans every object
GameObject* World::Find(std::string_view name) const {
    size_t slash = name.find('/');
    if (slash != std::string_view::npos) {
        std::string_view head = name.substr(0, slash);
        // Roots may share a name: each is tried until one has the rest of the path. For "a/b/c"
        // the head is "a" and Transform::Find gets "b/c".
        for (GameObject* root : RootObjects())
            if (root->name == head && root->activeInHierarchy())
                if (Transform* t = root->transform().Find(name.substr(slash + 1)))
                    if (t->gameObject().activeInHierarchy()) return &t->gameObject();
        return nullptr;
    }
    // An object merely queued by Destroy is still found until the flush.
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
    if (rootsChanged_) {
        rootsChanged_ = false;
        rootCandidates_.clear();
        for (auto& o : objects_)
            if (!o->transform().parent()) rootCandidates_.push_back(o.get());
    }
    std::vector<GameObject*> out;
    out.reserve(rootCandidates_.size());
    // DestroyNow clears the parent of the object it destroys, which would make a dead child look
    // like a root; destroyed_ keeps it out. The caller gets a copy and may create or destroy
    // objects while walking it.
    for (GameObject* o : rootCandidates_)
        if (!o->destroyed_ && !o->transform().parent()) out.push_back(o);
    return out;
}

}  // namespace boleia
