// World: the world's life, the current world, and application events. The frame loop is in
// frame_loop.cpp, objects in world_objects.cpp, scenes in world_scenes.cpp, routines in
// world_routines.cpp.
#include "platform/core/world.h"

namespace boleia {

namespace {
thread_local World* g_currentWorld = nullptr;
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
