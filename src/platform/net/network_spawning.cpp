// The network manager's spawned objects: spawning and despawning on the server, the spawn
// message every peer receives, and applying it on a client.
#include "platform/net/network_manager.h"

#include <algorithm>

#include "platform/net/net_system.h"
#include "platform/net/network_behaviour.h"
#include "platform/net/network_manager_internal.h"
#include "platform/net/network_object.h"
#include "platform/net/network_transform.h"

namespace boleia::net {

// Returns null for an id that is not spawned here, which includes objects already despawned.
NetworkObject* NetworkManager::GetSpawnedObject(uint64_t id) const {
    auto it = spawnedById_.find(id);
    return it == spawnedById_.end() ? nullptr : it->second;
}

// Returns a copy, so a caller can spawn or despawn objects while looping over it.
std::vector<NetworkObject*> NetworkManager::SpawnedObjectsList() const {
    return spawned_;
}

// The body is the header, the behaviour count, then each behaviour's values followed by its
// transform baseline, if it has one. ApplySpawn reads in exactly this order, so change both
// together. It is built per peer because the readable values differ from client to client.
void NetworkManager::SendSpawn(Peer& peer, NetworkObject& o) {
    proto::SpawnHeader h;
    h.objectId = o.id_;
    h.owner = o.owner_;
    h.flags = uint8_t((o.playerObject_ ? proto::SpawnHeader::kPlayer : 0) |
                      (o.destroyWithScene_ ? proto::SpawnHeader::kDestroyWithScene : 0) |
                      (o.IsSceneObject() ? proto::SpawnHeader::kSceneObject : 0));
    // A scene object already exists on the client and is found by its index; any other object is
    // built from the template named here.
    if (o.IsSceneObject())
        h.sceneIndex = uint32_t(o.sceneIndex_);
    else
        h.prefab = o.PrefabKey();
    h.position = o.transform().position();
    h.rotation = o.transform().rotation();
    Bytes body = proto::Encode(h);
    ByteWriter w(body);
    w.VarU64(o.behaviours_.size());
    for (NetworkBehaviour* b : o.behaviours_) {
        // Passing onlyDirty as false sends every value this client may read, not just recent
        // changes.
        WriteVariables(*b, w, peer.clientId, false, nullptr);
        if (auto* t = dynamic_cast<NetworkTransform*>(b)) t->WriteBaseline(w);
    }
    Queue(peer.transportId, NimbusTransport::kReliableChannel, TypeByte(MessageType::Spawn), body);
    // From here on values, calls and transform updates include this peer, and DespawnObject knows
    // to tell it. The spawn is queued first, so it precedes them on the reliable channel.
    peer.known.insert(o.id_);
    ++knownGeneration_;  // updates relayed from now on go to this peer too
}

// Returns false for a message that is malformed or does not fit the local object. A missing
// template or scene object is logged and returns true, leaving the rest of the message unread and
// the object absent here.
bool NetworkManager::ApplySpawn(ByteReader& r) {
    proto::SpawnHeader h;
    if (!proto::Decode(r, &h)) return false;
    if (spawnedById_.count(h.objectId)) return false;  // spawned twice
    NetworkObject* o = nullptr;
    if (h.flags & proto::SpawnHeader::kSceneObject) {
        NetSystem* sys = NetSystem::Find(world());
        // The index comes from the message, so it is checked against the local scene before use.
        if (sys && h.sceneIndex < sys->SceneObjects().size())
            o = sys->SceneObjects()[h.sceneIndex].get();
        if (!o || o->IsSpawned()) {
            LogAt(NetworkLogLevel::Error, LogLevel::Error,
                  "[NET] Scene object " + std::to_string(h.sceneIndex) +
                      " of the server's scene is not in this scene");
            return true;
        }
    } else {
        const Prefab* prefab = networkConfig.Prefabs.Find(h.prefab);
        if (!prefab) {
            LogAt(NetworkLogLevel::Error, LogLevel::Error,
                  "[NET] Failed to create object locally: template '" + h.prefab +
                      "' is not registered in NetworkPrefabs");
            return true;
        }
        GameObject* root = world().Instantiate(*prefab, h.position, glm::normalize(h.rotation));
        o = root->GetComponent<NetworkObject>();
        if (!o) {
            LogAt(NetworkLogLevel::Error, LogLevel::Error,
                  "[NET] Template '" + h.prefab + "' has no NetworkObject at its root");
            world().Destroy(root);
            return true;
        }
    }
    // Must come before the values are read, since it sets the list and order they are matched
    // against.
    o->CollectBehaviours();
    uint64_t count = r.VarU64();
    // With differing counts, the bytes of one behaviour would be read as another's.
    if (!r.ok() || count != o->behaviours_.size()) {
        // Only a copy built by this call is destroyed on failure; a scene object belongs to its
        // scene and stays. spawned_ is still false, so the destruction is not reported to the
        // manager.
        if (!o->IsSceneObject()) world().Destroy(&o->gameObject());
        return false;
    }
    o->manager_ = this;
    o->id_ = h.objectId;
    o->owner_ = h.owner;
    o->playerObject_ = h.flags & proto::SpawnHeader::kPlayer;
    o->destroyWithScene_ = h.flags & proto::SpawnHeader::kDestroyWithScene;
    for (NetworkBehaviour* b : o->behaviours_) {
        auto* t = dynamic_cast<NetworkTransform*>(b);
        if (ApplyVariables(*b, r, ServerClientId, true, false) < 0 || !r.ok() ||
            (t && !t->ReadBaseline(r))) {
            if (!o->IsSceneObject()) world().Destroy(&o->gameObject());
            return false;
        }
    }
    // Leftover bytes mean the two sides disagree about the layout, even if every read succeeded.
    if (!r.AtEnd()) {
        if (!o->IsSceneObject()) world().Destroy(&o->gameObject());
        return false;
    }
    // Set only after the whole message has been read, so a half-applied object never enters the
    // spawned lists.
    o->spawned_ = true;
    spawned_.push_back(o);
    spawnedById_[o->id_] = o;
    if (o->playerObject_ && o->owner_ == localClientId_) localClient_.PlayerObject = o;
    if (!o->destroyWithScene_ && !o->IsSceneObject() && !o->transform().parent())
        world().DontDestroyOnLoad(&o->gameObject());
    // Loops over a copy because a hook may despawn or respawn the object and so change the list.
    // The IsAlive test skips behaviours that an earlier hook destroyed.
    for (NetworkBehaviour* b : std::vector<NetworkBehaviour*>(o->behaviours_))
        if (b->IsAlive()) b->OnNetworkSpawn();
    return true;
}

// All checks come before the first change, so a refused spawn leaves the object as it was and uses
// up no id. After that the order matters: register, run the hooks, send to peers, clear the dirty
// state.
void NetworkManager::SpawnObject(NetworkObject& o, uint64_t owner, bool player,
                                 bool destroyWithScene) {
    if (!IsServer()) {
        LogAt(NetworkLogLevel::Error, LogLevel::Error,
              "[NET] Only the server can spawn NetworkObjects");
        return;
    }
    if (o.spawned_) {
        LogAt(NetworkLogLevel::Error, LogLevel::Error, "[NET] Object is already spawned");
        return;
    }
    // Scene objects need no template, as clients match them by index.
    if (!o.IsSceneObject() && !networkConfig.Prefabs.Contains(o.PrefabKey())) {
        LogAt(NetworkLogLevel::Error, LogLevel::Error,
              "[NET] Cannot spawn '" + o.gameObject().name + "': template '" + o.PrefabKey() +
                  "' is not registered in NetworkPrefabs");
        return;
    }
    if (std::find(connectedIds_.begin(), connectedIds_.end(), owner) == connectedIds_.end() &&
        owner != ServerClientId) {
        LogAt(NetworkLogLevel::Error, LogLevel::Error,
              "[NET] Cannot give an object to client " + std::to_string(owner) + ": not connected");
        return;
    }
    o.manager_ = this;
    o.CollectBehaviours();
    // Each spawn takes a fresh id, even for an object that was spawned before.
    o.id_ = nextObjectId_++;
    o.owner_ = owner;
    o.playerObject_ = player;
    o.destroyWithScene_ = destroyWithScene;
    o.spawned_ = true;
    spawned_.push_back(&o);
    spawnedById_[o.id_] = &o;
    if (player) {
        // A second player object for the same client takes over this entry; the earlier one stays
        // spawned.
        playerObjects_[owner] = &o;
        if (owner == localClientId_ && IsHost()) localClient_.PlayerObject = &o;
    }
    if (!destroyWithScene && !o.IsSceneObject() && !o.transform().parent())
        world().DontDestroyOnLoad(&o.gameObject());
    // The hooks run before anything is sent, so values they set are already part of the spawn
    // message.
    for (NetworkBehaviour* b : std::vector<NetworkBehaviour*>(o.behaviours_))
        if (b->IsAlive()) b->OnNetworkSpawn();
    if (!o.spawned_) return;  // despawned by its own spawn hook
    for (auto& [tid, peer] : peers_)
        if (peer.synced) SendSpawn(peer, o);
    // The spawn message carried the current values, so clearing them here avoids sending the same
    // ones again at the next tick.
    for (NetworkBehaviour* b : o.behaviours_)
        for (NetworkVariableBase* v : b->variables_) {
            v->ResetDirty();
            v->MarkSent();
        }
}

void NetworkManager::DespawnObject(NetworkObject& o, bool destroy) {
    if (!IsServer()) {
        LogAt(NetworkLogLevel::Error, LogLevel::Error,
              "[NET] Only the server can despawn NetworkObjects");
        return;
    }
    if (!o.spawned_) {
        LogAt(NetworkLogLevel::Normal, LogLevel::Warning, "[NET] Object is not spawned");
        return;
    }
    Bytes body = proto::Encode(proto::Despawn{o.id_, destroy});
    // erase returns 1 only for peers that had the object, so the others get no despawn for an id
    // they were never sent.
    for (auto& [tid, peer] : peers_)
        if (peer.known.erase(o.id_))
            Queue(tid, NimbusTransport::kReliableChannel, TypeByte(MessageType::Despawn), body);
    RemoveSpawned(o, destroy);
}

// Shared by server and client, and sends nothing itself. The hooks run while spawned_ is still
// true, so IsSpawned() and IsOwner() still answer normally inside OnNetworkDespawn.
void NetworkManager::RemoveSpawned(NetworkObject& o, bool destroy) {
    if (!o.spawned_) return;
    for (NetworkBehaviour* b : std::vector<NetworkBehaviour*>(o.behaviours_))
        if (b->IsAlive()) b->OnNetworkDespawn();
    o.spawned_ = false;
    ForgetCalls(o.id_);
    forwards_.erase(o.id_);
    // Shifting a key right by 16 gives its object id: 327682 is 5 * 65536 + 2 and yields 5, so
    // every key of object 5 goes, whatever its low bits.
    for (auto& [tid, peer] : peers_)
        for (auto* stale : {&peer.staleTransforms, &peer.staleValues})
            std::erase_if(*stale, [&](uint64_t key) { return key >> 16 == o.id_; });
    std::erase(spawned_, &o);
    spawnedById_.erase(o.id_);
    for (auto it = playerObjects_.begin(); it != playerObjects_.end();)
        it = it->second == &o ? playerObjects_.erase(it) : std::next(it);
    if (localClient_.PlayerObject == &o) localClient_.PlayerObject = nullptr;
    // Comes last, with spawned_ already false, so the OnDestroy that follows does not start a
    // second removal.
    if (destroy) world().Destroy(&o.gameObject());
}

// Reached from OnDestroy, when the object is already going away, so destroy is false to avoid
// asking for it again. The server also tells its peers; a client only cleans up its own records.
void NetworkManager::OnObjectDestroyed(NetworkObject& o) {
    if (!o.spawned_) return;
    if (IsServer()) {
        DespawnObject(o, false);
    } else {
        RemoveSpawned(o, false);
    }
}

}  // namespace boleia::net
