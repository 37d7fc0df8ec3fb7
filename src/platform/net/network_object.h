// NetworkObject: makes an object known to every process of the session. The server spawns
// it (owned by the server, by a client, or as a client's player object) and despawns it;
// clients build their copy from the same registered template (NetworkPrefabs), found by the
// object's name without "(Clone)" unless `prefabName` says otherwise. Objects built by a
// scene are matched by their place in the scene and spawned by the server with the scene.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/object.h"

namespace boleia::net {

class NetworkBehaviour;
class NetworkManager;

class NetworkObject : public Component {
public:
    std::string prefabName;             // template name; "" = the object's name sans "(Clone)"
    bool DontDestroyWithOwner = false;  // keep it when its owner disconnects

    uint64_t NetworkObjectId() const { return id_; }
    uint64_t OwnerClientId() const { return owner_; }
    bool IsOwner() const;
    bool IsSpawned() const { return spawned_; }
    bool IsPlayerObject() const { return playerObject_; }
    bool IsLocalPlayer() const { return playerObject_ && IsOwner(); }
    bool IsOwnedByServer() const { return owner_ == 0; }
    bool IsSceneObject() const { return sceneIndex_ >= 0; }
    bool DestroyWithScene() const { return destroyWithScene_; }
    NetworkManager* GetNetworkManager() const;

    // Server only. Each logs and does nothing when misused (not the server, already
    // spawned, template not registered).
    void Spawn(bool destroyWithScene = false);
    void SpawnWithOwnership(uint64_t clientId, bool destroyWithScene = false);
    void SpawnAsPlayerObject(uint64_t clientId, bool destroyWithScene = false);
    void Despawn(bool destroy = true);

    const std::vector<NetworkBehaviour*>& ChildNetworkBehaviours() const { return behaviours_; }
    std::string PrefabKey() const;

    void Awake() override;
    void OnDestroy() override;
    bool WantsFrameHooks() const override { return false; }
    const char* TypeName() const override { return "NetworkObject"; }

private:
    friend class NetworkManager;
    friend class NetSystem;
    void CollectBehaviours();

    NetworkManager* manager_ = nullptr;
    uint64_t id_ = 0;
    uint64_t owner_ = 0;
    bool spawned_ = false;
    bool playerObject_ = false;
    bool destroyWithScene_ = true;
    int sceneIndex_ = -1;  // position among the network objects its scene built; -1 = dynamic
    std::vector<NetworkBehaviour*> behaviours_;
    Vector3 tickPosition_{0};  // server: where it is this network tick
    bool placed_ = false;      // it has a replicated transform
};

}  // namespace boleia::net
