// The online spawners: client requests, server-side checks and clamping, and the spawns.
#include "replication/OnlineSpawners.h"

#include <algorithm>

#include "core/GameNames.h"
#include "core/Prefs.h"
#include "online/SessionKeeper.h"
#include "platform/core/log.h"
#include "platform/net/network_manager.h"
#include "platform/net/network_transform.h"
#include "platform/physics/physics.h"
#include "platform/vehicle/vehicle_controller.h"
#include "replication/SelectedVehicle.h"

namespace boleia {

int ClampIndex(int index, size_t count) {
    // An empty list gives 0, which is no valid position in it, so callers check for emptiness
    // before they index. The early return also keeps std::clamp from an upper bound of -1, below
    // its lower one, which is undefined. With 3 entries, -1 becomes 0 and 7 becomes 2.
    if (count == 0) return 0;
    return std::clamp(index, 0, int(count) - 1);
}

namespace {

// Does the client already have a vehicle spawned for it? Requests are made once by the panels;
// this keeps a client that sends more from filling the world with trucks.
bool HasVehicle(net::NetworkManager* m, uint64_t clientId) {
    // Without a manager there is no list to search, so the client counts as having no vehicle and
    // the request goes on.
    if (!m) return false;
    for (net::NetworkObject* o : m->SpawnedObjectsList())
        if (o->OwnerClientId() == clientId && o->GetComponent<VehicleController>()) return true;
    return false;
}

// Returns true when the request must be dropped. The request handlers call it before they
// instantiate anything, so a refusal leaves nothing to undo.
bool RefuseSecondVehicle(net::NetworkManager* m, uint64_t clientId) {
    if (!HasVehicle(m, clientId)) return false;
    Log::Warning("[SPAWNER] O cliente " + std::to_string(clientId) +
                 " já tem um veículo; pedido ignorado.");
    return true;
}

// Where a vehicle spawned at `at` goes: there, or when another player's vehicle already stands
// there, one or more truck lengths behind it on the same line, so two never spawn inside
// each other.
Vector3 FreeSpot(net::NetworkManager* m, const Vector3& at, const Quaternion& rotation) {
    // The step is more than twice the clearance: a vehicle within 7 of one spot is more than 9
    // from the next, so it can block only one of them. If the first spot is taken, the next tries
    // are 16 and 32 behind it.
    constexpr float kClear = 7, kStep = 16;
    const Vector3 back = rotation * Vector3(0, 0, -1);
    Vector3 spot = at;
    for (int tries = 0; m && tries < 32; ++tries) {
        bool taken = false;
        for (net::NetworkObject* o : m->SpawnedObjectsList())
            if (o->GetComponent<VehicleController>() &&
                glm::length(o->transform().position() - spot) < kClear)
                taken = true;
        if (!taken) break;
        spot += back * kStep;
    }
    // After 32 taken spots the search ends and returns the one 512 behind the start without
    // testing it. Without a manager the loop does not run and `at` comes back unchanged.
    return spot;
}

bool Finite(const Vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

}  // namespace

// [SECTION] TruckSpawnerNetworked
void TruckSpawnerNetworked::Start() {
    for (size_t i = 0; i < cidades.size(); ++i)
        if (Button* b = cidades[i].botao.get())
            b->onClick.Subscribe(
                this,
                [this, i] {
                    // The handler keeps the position and not a pointer, and looks the city up at
                    // the click, so it still holds if the list has moved in memory or grown
                    // shorter since Start.
                    if (i < cidades.size()) SelecionarCidade(&cidades[i]);
                },
                int(i));
    // Hidden until the network spawn shows it (which may come first on a client's copy).
    if (!readyNet) ShowMenu(false);
}

void TruckSpawnerNetworked::OnDestroy() {
    // The handlers hold `this`, so they must go before the spawner does, or a later click would
    // call into a destroyed object.
    for (auto& c : cidades)
        if (Button* b = c.botao.get()) b->onClick.UnsubscribeAll(this);
}

void TruckSpawnerNetworked::ShowMenu(bool on) {
    if (GameObject* m = menuCanvas.get()) m->SetActive(on);
    if (GameObject* p = painelCidades.get()) p->SetActive(on);
}

void TruckSpawnerNetworked::SetStatus(const std::string& text) {
    if (Text* t = txtStatus.get()) t->text = text;
}

void TruckSpawnerNetworked::OnNetworkSpawn() {
    readyNet = true;
    ShowMenu(true);
    SessionKeeper* keeper = SessionKeeper::Instance.get();
    // Only the host's menu shows the code, and only when the session has one; otherwise the label
    // keeps its text.
    if (IsHost() && txtCode && keeper && !keeper->joinCode.empty())
        txtCode->text = "Código: " + keeper->joinCode;
}

// Finds the city's position by address, because the position is what the server can look up in its
// own list. The pointer must therefore be to an element of `cidades`: a copy of one matches
// nothing and is refused as invalid.
void TruckSpawnerNetworked::SelecionarCidade(const CityOption* cidade) {
    if (!readyNet) return SetStatus("Sincronizando...");
    if (!cidade) return SetStatus("Cidade inválida");
    if (!catalog || catalog->vehicles.empty()) return SetStatus("Catálogo vazio!");
    int index = -1;
    for (size_t i = 0; i < cidades.size(); ++i)
        if (&cidades[i] == cidade) index = int(i);
    if (index < 0) return SetStatus("Cidade inválida!");
    RequestSpawnServerRpc(StoredSelectedIndex(), index);
    ShowMenu(false);
}

// Runs on the server for the client that asked. Both numbers come from that client and only choose
// among the server's own entries; the owner is the sender id that came with the call, not
// something the client states in its arguments.
void TruckSpawnerNetworked::OnRequestSpawn(int truckIndex, int cityIndex,
                                           const net::ServerRpcParams& p) {
    if (!IsServer()) return;
    const uint64_t sender = p.Receive.SenderClientId;
    if (!catalog || catalog->vehicles.empty() || cidades.empty()) {
        Log::Error("[SPAWNER] Catálogo ou lista de cidades vazia no servidor.");
        return;
    }
    if (RefuseSecondVehicle(GetNetworkManager(), sender)) return;
    const VehicleEntry* entry = SelectedEntry(catalog.get(), truckIndex);
    // The list was found non-empty above, so the clamped position exists: with 5 cities, a request
    // for 9 gets the last one and -1 the first.
    const CityOption& city = cidades[size_t(ClampIndex(cityIndex, cidades.size()))];
    Transform* at = city.spawn.get();
    if (!entry || !entry->template_ || !at) return;
    // The city's point is shared by everyone who picks it, so FreeSpot moves a later truck back
    // along the point's own heading.
    GameObject* truck = world().Instantiate(
        entry->template_, FreeSpot(GetNetworkManager(), at->position(), at->rotation()),
        at->rotation());
    auto* object = truck ? truck->GetComponent<net::NetworkObject>() : nullptr;
    if (!object) {
        Log::Error("[SPAWNER] O template do caminhão '" + entry->template_.name +
                   "' não tem o componente NetworkObject.");
        // An instance without a network object cannot be spawned for the clients, so it is removed
        // rather than left standing on the server alone.
        if (truck) Destroy(truck);
        return;
    }
    object->SpawnWithOwnership(sender, false);
}

// [SECTION] SimpleTruckSpawner
void SimpleTruckSpawner::Awake() {
    // The buttons stay locked from the start until UnlockWhenConnected opens them, so nobody can
    // ask before the client is connected.
    SetButtons(false);
}

void SimpleTruckSpawner::OnDestroy() {
    for (auto& o : spawnOptions)
        if (Button* b = o.botao.get()) b->onClick.UnsubscribeAll(this);
}

void SimpleTruckSpawner::SetButtons(bool interactable) {
    for (auto& o : spawnOptions)
        if (Button* b = o.botao.get()) b->interactable = interactable;
}

void SimpleTruckSpawner::OnNetworkSpawn() {
    if (joinCodeText)
        if (SessionKeeper* keeper = SessionKeeper::Instance.get())
            joinCodeText->text = keeper->joinCode;
    for (size_t i = 0; i < spawnOptions.size(); ++i)
        if (Button* b = spawnOptions[i].botao.get()) {
            b->onClick.Clear();  // every listener: the option asks through this spawner only
            b->onClick.Subscribe(
                this, [this, i] { RequestSpawn(int(i)); }, int(i));
        }
    StartRoutine(UnlockWhenConnected());
}

Routine SimpleTruckSpawner::UnlockWhenConnected() {
    // The manager is looked up anew at each test, since it may not exist yet when the wait begins.
    co_await WaitUntil{[this] {
        net::NetworkManager* m = net::NetworkManager::Singleton();
        return m && m->IsConnectedClient();
    }};
    co_await WaitSeconds{kUnlockDelay};
    // The flag goes up before the buttons do, because RequestSpawn ignores a press while it is
    // false.
    _buttonsEnabled = true;
    SetButtons(true);
    Log::Info("[SPAWNER] Cliente pronto pra spawn.");
}

void SimpleTruckSpawner::RequestSpawn(int spawnPointIndex) {
    if (!_buttonsEnabled) return;
    const int vehicleIndex = StoredSelectedIndex();
    // `_buttonsEnabled` stays true after the unlock, so locking the buttons is what stops a second
    // press here; the server's own check backs it up.
    SetButtons(false);
    RequestSpawnServerRpc(vehicleIndex, spawnPointIndex);
}

void SimpleTruckSpawner::OnRequestSpawn(int vehicleIndex, int spawnPointIndex,
                                        const net::ServerRpcParams& p) {
    if (!IsServer()) return;
    if (!catalog || catalog->vehicles.empty()) {
        Log::Error("[SPAWNER] Catalogo inválido!");
        return;
    }
    if (spawnOptions.empty()) {
        Log::Error("[SPAWNER] SpawnOptions vazio!");
        return;
    }
    const uint64_t sender = p.Receive.SenderClientId;
    if (RefuseSecondVehicle(GetNetworkManager(), sender)) return;
    const SpawnPointOption& option =
        spawnOptions[size_t(ClampIndex(spawnPointIndex, spawnOptions.size()))];
    Vector3 position = option.position;
    // A squared length under 1e-10 means a point less than 1e-5 from the origin, taken as one that
    // was never filled in. Finite has to be asked as well: a comparison with NaN is false, so the
    // length test alone would let such a position through.
    if (!Finite(position) || glm::dot(position, position) < 1e-10f) {
        Log::Warning("[SPAWNER] Spawn inválido (0,0,0)! Usando fallback.");
        position = Vector3(0, 5, 0);
    }
    const VehicleEntry* entry = SelectedEntry(catalog.get(), vehicleIndex);
    if (!entry || !entry->template_) {
        Log::Error("[SPAWNER] Template do veículo ausente no catálogo.");
        return;
    }
    GameObject* truck = world().Instantiate(entry->template_, position, Quaternion(1, 0, 0, 0));
    if (!truck) return;
    truck->transform().SetEulerAngles(option.rotation);  // the game's own Euler order
    // The truck is held still before it is spawned: its transform sync is off and its body
    // kinematic, so gravity and contacts do not move it. ReleasePhysics undoes both, and a truck
    // that never reached it would stay frozen.
    if (auto* nt = truck->GetComponent<net::NetworkTransform>()) nt->SetEnabled(false);
    if (auto* body = truck->GetComponent<Rigidbody>()) body->isKinematic = true;
    if (auto* object = truck->GetComponent<net::NetworkObject>())
        object->SpawnWithOwnership(sender, false);
    StartRoutine(ReleasePhysics(truck));
}

// Gives the truck back its transform sync first and its physics a frame later. The truck can be
// destroyed during either wait, for instance when its owner leaves, so the reference is tested
// again after each one.
Routine SimpleTruckSpawner::ReleasePhysics(Ref<GameObject> instance) {
    co_await WaitSeconds{0.8f};
    if (!instance) co_return;
    if (auto* nt = instance->GetComponent<net::NetworkTransform>()) nt->SetEnabled(true);
    co_await EndOfFrame{};
    if (!instance) co_return;
    if (auto* body = instance->GetComponent<Rigidbody>()) {
        body->isKinematic = false;
        // The body starts from rest: both velocities are cleared after it turns dynamic, and it is
        // woken so that it is simulated at once instead of staying asleep where it was placed.
        body->SetVelocity(Vector3(0));
        body->SetAngularVelocity(Vector3(0));
        body->WakeUp();
    }
    Log::Info("[SPAWNER] Física e Transform sincronizados.");
}

// [SECTION] PlayerSpawner
void PlayerSpawner::Start() {
    // The list is built on each copy and not just the owner's, because the server's copy reads its
    // own list in OnSpawnPlayer. Clearing it first avoids duplicates.
    spawners.clear();
    for (GameObject* o : world().FindGameObjectsWithTag(names::kSpawner)) spawners.push_back(o);
    if (!IsOwner()) return;
    const int vehicleIndex = StoredSelectedIndex();
    // With no spawner found here the request still goes out with position 0, and the server
    // decides from its own list.
    const int spawnerIndex = spawners.empty() ? 0 : world().random().Range(0, int(spawners.size()));
    SpawnPlayerServerRpc(vehicleIndex, spawnerIndex);
}

void PlayerSpawner::OnSpawnPlayer(int vehicleIndex, int spawnerIndex,
                                  const net::ServerRpcParams& p) {
    if (!IsServer()) return;
    if (!catalog || catalog->vehicles.empty()) {
        Log::Error("[SPAWNER] Catalogo inválido!");
        return;
    }
    std::vector<GameObject*> points;
    // Keeps only points that still exist and belong to this world. The requested position then
    // counts within what is left: with four spawners and one gone, a request for 3 is clamped to
    // 2.
    for (const Ref<GameObject>& s : spawners)
        if (GameObject* o = s.get(); o && &o->world() == &world()) points.push_back(o);
    if (points.empty()) {
        Log::Error("[SPAWNER] Nenhum spawner encontrado!");
        return;
    }
    const uint64_t sender = p.Receive.SenderClientId;
    if (RefuseSecondVehicle(GetNetworkManager(), sender)) return;
    GameObject* point = points[size_t(ClampIndex(spawnerIndex, points.size()))];
    const VehicleEntry* entry = SelectedEntry(catalog.get(), vehicleIndex);
    if (!entry || !entry->template_) {
        Log::Error("[SPAWNER] Template ausente no catálogo.");
        return;
    }
    GameObject* truck = world().Instantiate(entry->template_, point->transform().position(),
                                            point->transform().rotation());
    auto* object = truck ? truck->GetComponent<net::NetworkObject>() : nullptr;
    if (!object) {
        Log::Error("[SPAWNER] O template '" + entry->template_.name +
                   "' não tem o componente NetworkObject.");
        return;
    }
    object->SpawnAsPlayerObject(sender, false);
}

// [SECTION] Spawner
void Spawner::OnNetworkSpawn() {
    if (!IsServer()) return;
    net::NetworkManager* m = GetNetworkManager();
    // Clients already connected raise no further connection event, so they are served here and
    // later ones through the callback. The loop runs over a copy of the ids, so it does not depend
    // on the manager's list staying unchanged while players are spawned.
    for (uint64_t id : std::vector<uint64_t>(m->ConnectedClientsIds())) SpawnPlayer(id);
    m->OnClientConnectedCallback.Subscribe(this, [this](uint64_t id) { SpawnPlayer(id); });
    m->OnClientDisconnectCallback.Subscribe(this,
                                            [this](uint64_t id) { OnClientDisconnected(id); });
}

void Spawner::OnNetworkDespawn() {
    if (net::NetworkManager* m = GetNetworkManager()) {
        m->OnClientConnectedCallback.Unsubscribe(this);
        m->OnClientDisconnectCallback.Unsubscribe(this);
    }
}

void Spawner::SpawnPlayer(uint64_t clientId) {
    // The map makes this safe to repeat: a client met both in the first loop and through the
    // callback still gets one player.
    if (!IsServer() || spawnedPlayers.count(clientId) || !playerTemplate) return;
    GameObject* player = world().Instantiate(playerTemplate, Vector3(0), Quaternion(1, 0, 0, 0));
    auto* object = player ? player->GetComponent<net::NetworkObject>() : nullptr;
    if (!object) {
        Log::Error("[SPAWNER] O template do jogador não tem o componente NetworkObject.");
        if (player) Destroy(player);
        return;
    }
    object->SpawnAsPlayerObject(clientId, true);
    // Recorded only after the spawn, so a failed attempt leaves no entry that would block another.
    spawnedPlayers[clientId] = object;
}

void Spawner::OnClientDisconnected(uint64_t clientId) {
    auto it = spawnedPlayers.find(clientId);
    if (it == spawnedPlayers.end()) return;
    // The object may already be destroyed or despawned when the disconnection is reported, so both
    // are tested. The entry is erased either way, which lets the same id be given a player again.
    if (net::NetworkObject* o = it->second.get(); o && o->IsSpawned()) o->Despawn(true);
    spawnedPlayers.erase(it);
}

// [SECTION] CubeSpawner
void CubeSpawner::OnNetworkSpawn() {
    net::NetworkManager* m = GetNetworkManager();
    if (!m) return;
    // Done on server and clients alike, before the server-only part, because a client needs the
    // template registered to build its copy of a spawned truck. Templates are matched by name, so
    // one already in the list is not added twice.
    if (truckTemplate) {
        bool known = false;
        for (const Prefab& p : m->networkConfig.Prefabs.Prefabs())
            if (p.name == truckTemplate.name) known = true;
        if (!known && m->AddNetworkPrefab(truckTemplate))
            Log::Info("[TruckSpawner] Template '" + truckTemplate.name +
                      "' registrado em tempo de execução.");
    }
    // The flag keeps a repeated network spawn from subscribing twice. It is raised only on the
    // server, so OnNetworkDespawn leaves a client's callbacks alone.
    if (IsServer() && !_subscribed) {
        _subscribed = true;
        m->OnClientConnectedCallback.Subscribe(this,
                                               [this](uint64_t id) { OnClientConnected(id); });
        m->OnClientDisconnectCallback.Subscribe(this,
                                                [this](uint64_t id) { OnClientDisconnected(id); });
    }
}

void CubeSpawner::OnNetworkDespawn() {
    net::NetworkManager* m = GetNetworkManager();
    if (_subscribed && m) {
        m->OnClientConnectedCallback.Unsubscribe(this);
        m->OnClientDisconnectCallback.Unsubscribe(this);
    }
    _subscribed = false;
}

void CubeSpawner::OnClientConnected(uint64_t clientId) {
    if (!IsServer() || _trucksByClient.count(clientId)) return;
    if (!truckTemplate) {
        Log::Error("[TruckSpawner] O template do caminhão está vazio.");
        return;
    }
    Vector3 position{0, 1, 0};
    Quaternion rotation(1, 0, 0, 0);
    std::vector<Transform*> points;
    // Empty references are dropped first, so the choice below counts usable points only and cannot
    // land on a missing one.
    for (const Ref<Transform>& t : spawnPoints)
        if (t) points.push_back(t.get());
    if (!points.empty()) {
        // Without `randomSpawn` the points are taken in turn by the number of trucks now recorded:
        // with 3 points and 4 trucks, 4 % 3 gives 1, the second point. The surrounding test keeps
        // the remainder from dividing by zero.
        const size_t i = randomSpawn ? size_t(world().random().Range(0, int(points.size())))
                                     : _trucksByClient.size() % points.size();
        position = points[i]->position();
        rotation = points[i]->rotation();
    } else {
        // With no usable point the truck goes to a random place within 5 of the origin on x and z,
        // at height 1 and unrotated.
        position.x = world().random().Range(-5.f, 5.f);
        position.z = world().random().Range(-5.f, 5.f);
    }
    GameObject* truck = world().Instantiate(truckTemplate, position, rotation);
    auto* object = truck ? truck->GetComponent<net::NetworkObject>() : nullptr;
    if (!object) {
        Log::Error("[TruckSpawner] O template precisa de um NetworkObject na raiz.");
        if (truck) Destroy(truck);
        return;
    }
    object->SpawnWithOwnership(clientId, true);
    // This entry is what refuses the client a second truck, what advances the turn among the
    // points, and how OnClientDisconnected finds the truck again.
    _trucksByClient[clientId] = object;
    const Vector3 at = truck->transform().position();
    Log::Info("✅ Caminhão do client " + std::to_string(clientId) + " spawnado em (" +
              std::to_string(at.x) + ", " + std::to_string(at.y) + ", " + std::to_string(at.z) +
              "). NetId=" + std::to_string(object->NetworkObjectId()));
}

void CubeSpawner::OnClientDisconnected(uint64_t clientId) {
    auto it = _trucksByClient.find(clientId);
    // A client can leave without a truck on record, for example when the template was empty as it
    // joined; there is then nothing to remove.
    if (it == _trucksByClient.end()) return;
    if (net::NetworkObject* o = it->second.get(); o && o->IsSpawned()) o->Despawn(true);
    _trucksByClient.erase(it);
}

}  // namespace boleia
