// NetSystem: the world's hook for the networked-object layer — it drives every manager of
// the world at the start and end of the frame and numbers the network objects each scene
// builds, so that all processes name a scene's objects alike. Private to src/platform/net.
#pragma once

#include <vector>

#include "platform/core/world.h"

namespace boleia::net {

class NetworkManager;
class NetworkObject;

class NetSystem : public WorldSystem {
public:
    explicit NetSystem(World& world);
    ~NetSystem() override;
    static NetSystem& Of(World& world);  // made on first use
    static NetSystem* Find(World& world) { return world.GetSystem<NetSystem>(); }

    NetworkManager* FirstManager() const;
    void AddManager(NetworkManager* m) { managers_.push_back(m); }
    void RemoveManager(NetworkManager* m) { std::erase(managers_, m); }
    void OnObjectAwake(NetworkObject* object) { awakened_.push_back(Ref<NetworkObject>(object)); }
    // The network objects the active scene built, by their place; entries may be gone.
    const std::vector<Ref<NetworkObject>>& SceneObjects() const { return sceneObjects_; }

    void BeginFrame(World&) override;
    void Render(World&) override;

private:
    void OnSceneLoaded(const SceneInfo& scene);
    World& world_;
    std::vector<NetworkManager*> managers_;
    std::vector<Ref<NetworkObject>> awakened_;
    std::vector<Ref<NetworkObject>> sceneObjects_;
};

}  // namespace boleia::net
