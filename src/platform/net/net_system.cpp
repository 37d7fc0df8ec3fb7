// The world hook of the networked-object layer and the numbering of scene-built objects.
#include "platform/net/net_system.h"

#include "platform/net/network_manager.h"
#include "platform/net/network_object.h"

namespace boleia::net {

NetSystem::NetSystem(World& world) : world_(world) {
    world_.sceneLoaded.Subscribe(this, [this](const SceneInfo& s) { OnSceneLoaded(s); });
}

NetSystem::~NetSystem() {
    world_.sceneLoaded.UnsubscribeAll(this);
}

NetSystem& NetSystem::Of(World& world) {
    if (auto* s = world.GetSystem<NetSystem>()) return *s;
    return *world.AddSystem(std::make_unique<NetSystem>(world));
}

NetworkManager* NetSystem::FirstManager() const {
    for (NetworkManager* m : managers_)
        if (m->IsAlive()) return m;
    return nullptr;
}

void NetSystem::BeginFrame(World&) {
    // A scene's objects wake up and are numbered within one LoadScene; whatever woke up
    // since then was made at run time.
    awakened_.clear();
    std::vector<NetworkManager*> managers = managers_;
    for (NetworkManager* m : managers) m->BeginFrame();
}

void NetSystem::Render(World&) {
    std::vector<NetworkManager*> managers = managers_;
    for (NetworkManager* m : managers) m->EndFrame();
}

void NetSystem::OnSceneLoaded(const SceneInfo& scene) {
    sceneObjects_.clear();
    for (auto& ref : awakened_)
        if (NetworkObject* o = ref.get())
            if (o->gameObject().sceneHandle() == scene.handle && !o->IsSpawned()) {
                o->sceneIndex_ = int(sceneObjects_.size());
                sceneObjects_.push_back(ref);
            }
    awakened_.clear();
    std::vector<NetworkManager*> managers = managers_;
    for (NetworkManager* m : managers) m->OnSceneLoaded(scene);
}

}  // namespace boleia::net
