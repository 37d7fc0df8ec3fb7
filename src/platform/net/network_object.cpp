// Network objects and behaviours: flags, spawn calls, and the registration of values and calls.
#include "platform/net/network_object.h"
#include "platform/net/network_transform.h"

#include "platform/net/net_system.h"
#include "platform/net/network_behaviour.h"
#include "platform/net/network_manager.h"

namespace boleia::net {

namespace {
// Looks up the world's net system and takes its first manager. Returns null when the world has no
// net system, so callers must check the result.
NetworkManager* ManagerOf(const Component& c) {
    NetSystem* sys = NetSystem::Find(c.world());
    return sys ? sys->FirstManager() : nullptr;
}
}  // namespace

// [SECTION] NetworkObject
bool NetworkObject::IsOwner() const {
    // Ownership counts only while the object is spawned. owner_ starts at 0, so without the
    // spawned_ test an object that was never spawned would look owned wherever the local client id
    // is 0.
    return spawned_ && manager_ && owner_ == manager_->LocalClientId();
}

// Prefers the manager that spawned the object while it is alive, then falls back to the world's
// first one. The fallback is what lets Spawn() work on a new object, whose manager_ is still null.
NetworkManager* NetworkObject::GetNetworkManager() const {
    return manager_ && manager_->IsAlive() ? manager_ : ManagerOf(*this);
}

// A set prefabName is returned untouched; otherwise the key comes from the object's name. "Crate
// (Clone)" loses seven characters at position 6, leaving "Crate ", and the trim gives "Crate".
// Only the first "(Clone)" is removed. The result must match a registered template, or SpawnObject
// refuses the object.
std::string NetworkObject::PrefabKey() const {
    if (!prefabName.empty()) return prefabName;
    std::string name = gameObject().name;
    if (size_t at = name.find("(Clone)"); at != std::string::npos) name.erase(at, 7);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    while (!name.empty() && name.front() == ' ') name.erase(name.begin());
    return name;
}

void NetworkObject::Awake() {
    NetSystem::Of(world()).OnObjectAwake(this);
}

// Covers objects destroyed without a Despawn call. RemoveSpawned clears spawned_ before it
// destroys the object, so a normal despawn does not come back through here.
void NetworkObject::OnDestroy() {
    if (spawned_ && manager_ && manager_->IsAlive()) manager_->OnObjectDestroyed(*this);
}

// Runs again at each spawn. A behaviour's position in this list is its address in section tags and
// call headers, so every process must find the same behaviours in the same order. ApplySpawn
// compares the counts.
void NetworkObject::CollectBehaviours() {
    behaviours_ = gameObject().GetComponentsInChildren<NetworkBehaviour>(true);
    placed_ = false;
    for (size_t i = 0; i < behaviours_.size(); ++i) {
        placed_ = placed_ || dynamic_cast<NetworkTransform*>(behaviours_[i]) != nullptr;
        behaviours_[i]->object_ = this;
        behaviours_[i]->behaviourIndex_ = uint16_t(i);
    }
}

void NetworkObject::Spawn(bool destroyWithScene) {
    if (NetworkManager* m = GetNetworkManager())
        m->SpawnObject(*this, NetworkManager::ServerClientId, false, destroyWithScene);
    else
        Log::Error("[NET] Cannot spawn '" + gameObject().name + "': no network manager");
}

// Differs from Spawn only in the owner it passes. SpawnObject refuses a client id that is neither
// connected nor the server's.
void NetworkObject::SpawnWithOwnership(uint64_t clientId, bool destroyWithScene) {
    if (NetworkManager* m = GetNetworkManager())
        m->SpawnObject(*this, clientId, false, destroyWithScene);
    else
        Log::Error("[NET] Cannot spawn '" + gameObject().name + "': no network manager");
}

void NetworkObject::SpawnAsPlayerObject(uint64_t clientId, bool destroyWithScene) {
    if (NetworkManager* m = GetNetworkManager())
        m->SpawnObject(*this, clientId, true, destroyWithScene);
    else
        Log::Error("[NET] Cannot spawn '" + gameObject().name + "': no network manager");
}

void NetworkObject::Despawn(bool destroy) {
    if (NetworkManager* m = GetNetworkManager())
        m->DespawnObject(*this, destroy);
    else
        Log::Error("[NET] Cannot despawn '" + gameObject().name + "': no network manager");
}

// [SECTION] NetworkBehaviour
NetworkObject* NetworkBehaviour::GetNetworkObject() const {
    // CollectBehaviours normally fills this cache; the parent search runs only when it is empty or
    // its object is dead. Moving the behaviour under another NetworkObject does not refresh it
    // while the old one lives.
    if (!object_ || !object_->IsAlive())
        object_ = gameObject().GetComponentInParent<NetworkObject>();
    return object_;
}

NetworkManager* NetworkBehaviour::GetNetworkManager() const {
    NetworkObject* o = GetNetworkObject();
    return o ? o->GetNetworkManager() : ManagerOf(*this);
}

bool NetworkBehaviour::IsOwner() const {
    NetworkObject* o = GetNetworkObject();
    return o && o->IsOwner();
}
bool NetworkBehaviour::IsServer() const {
    NetworkManager* m = GetNetworkManager();
    return m && m->IsServer();
}
bool NetworkBehaviour::IsClient() const {
    NetworkManager* m = GetNetworkManager();
    return m && m->IsClient();
}
bool NetworkBehaviour::IsHost() const {
    NetworkManager* m = GetNetworkManager();
    return m && m->IsHost();
}
bool NetworkBehaviour::IsLocalPlayer() const {
    NetworkObject* o = GetNetworkObject();
    return o && o->IsLocalPlayer();
}
bool NetworkBehaviour::IsSpawned() const {
    NetworkObject* o = GetNetworkObject();
    return o && o->IsSpawned();
}
// Returns 0 without a network object, the same value that IsOwnedByServer() reads as the server,
// so test IsSpawned() first where the difference matters.
uint64_t NetworkBehaviour::OwnerClientId() const {
    NetworkObject* o = GetNetworkObject();
    return o ? o->OwnerClientId() : 0;
}
uint64_t NetworkBehaviour::NetworkObjectId() const {
    NetworkObject* o = GetNetworkObject();
    return o ? o->NetworkObjectId() : 0;
}

// [SECTION] Values
NetworkVariableBase::NetworkVariableBase(NetworkBehaviour* owner,
                                         NetworkVariableReadPermission read,
                                         NetworkVariableWritePermission write)
    : behaviour_(owner), read_(read), write_(write) {
    // Registration order sets the value's bit in the replication mask, so all processes must
    // construct a behaviour's values in the same order. Only the first 64 are replicated.
    owner->variables_.push_back(this);
}

bool NetworkVariableBase::CanClientRead(uint64_t clientId) const {
    if (read_ == NetworkVariableReadPermission::Everyone) return true;
    return clientId == NetworkManager::ServerClientId || clientId == behaviour_->OwnerClientId();
}

// With owner permission only the owner passes, so the server is refused too unless it owns the
// object.
bool NetworkVariableBase::CanClientWrite(uint64_t clientId) const {
    if (write_ == NetworkVariableWritePermission::Server)
        return clientId == NetworkManager::ServerClientId;
    return clientId == behaviour_->OwnerClientId();
}

bool NetworkVariableBase::CheckWrite() const {
    NetworkObject* o = behaviour_->GetNetworkObject();
    if (!o || !o->IsSpawned()) return true;  // initial values, before the spawn
    NetworkManager* m = o->GetNetworkManager();
    // Judges the local process, while CanClientWrite judges a remote sender. A missing manager
    // refuses server-written values without a log line.
    bool ok = write_ == NetworkVariableWritePermission::Server ? m && m->IsServer() : o->IsOwner();
    if (!ok && m)
        m->LogAt(NetworkLogLevel::Normal, LogLevel::Error,
                 std::string("[NET] Client is not allowed to write to this NetworkVariable (") +
                     behaviour_->TypeName() + " on '" + behaviour_->gameObject().name + "')");
    return ok;
}

void NetworkVariableBase::MarkDirty() {
    dirty_ = true;
    NetworkObject* o = behaviour_->GetNetworkObject();
    NetworkManager* m = o ? o->GetNetworkManager() : nullptr;
    // VariablesMask skips the client named here. If the server overwrites a value client 3 has
    // just sent, this replaces 3 with the server's own id, so client 3 hears the new value.
    lastWriter = m ? m->LocalClientId() : 0;
}

// [SECTION] Calls
RpcBase::RpcBase(NetworkBehaviour* owner, Kind kind, RequireOwnership ownership,
                 RpcDelivery delivery)
    : behaviour_(owner), kind_(kind), ownership_(ownership), delivery_(delivery) {
    // Taken before the push, so the third call registered gets index 2. The index travels in the
    // call header, which makes registration order part of the protocol.
    index_ = uint16_t(owner->rpcs_.size());
    owner->rpcs_.push_back(this);
}

void RpcBase::SendServer(const Bytes& args) {
    NetworkManager* m = behaviour_->GetNetworkManager();
    if (!m) return Log::Error("[NET] Server call without a network manager; dropped");
    m->SendServerRpc(*behaviour_, *this, args);
}

void RpcBase::SendClient(const Bytes& args, const ClientRpcParams* params) {
    NetworkManager* m = behaviour_->GetNetworkManager();
    if (!m) return Log::Error("[NET] Client call without a network manager; dropped");
    // Null targets mean every client, while a list that is present but empty reaches nobody. The
    // pointer borrows from params and is needed only during this call.
    const std::vector<uint64_t>* targets =
        params && params->Send.TargetClientIds ? &*params->Send.TargetClientIds : nullptr;
    m->SendClientRpc(*behaviour_, *this, args, targets);
}

}  // namespace boleia::net
