// The online spawners: the server creates each player's vehicle as a network object owned by
// that player's client.
//   TruckSpawnerNetworked  the player picks a city; the truck appears at the city's transform.
//   SimpleTruckSpawner     the player picks one of the options' coordinates (buttons unlock
//                          0.6 s after this process is a connected client).
//   PlayerSpawner          the owner of its object asks at once, for a random "Spawner" point;
//                          the truck becomes the player's player object.
//   Spawner                the server gives every client a fixed template at the origin.
//   CubeSpawner            the server gives every connecting client a truck at the scene's
//                          points (random or in turn) or near the origin.
// The first three spawn the vehicle chosen in the shop (the index at "SHOP_SELECTED_INDEX",
// sent as stored and clamped into the catalog on the server; other indexes are clamped the
// same way). A client that already has a truck from one of them gets no second one, and a
// city's truck that would stand inside another player's is put a truck length behind it.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "economy/VehicleCatalog.h"
#include "platform/net/network_behaviour.h"
#include "platform/net/network_object.h"
#include "platform/ui/ui.h"

namespace boleia {

struct SpawnPointOption {
    std::string nome;
    Vector3 position{0};
    Vector3 rotation{0};  // Euler degrees
    Ref<Button> botao;
    BOLEIA_RECORD(nome, position, rotation, botao)
};

// Clamps `index` into 0 .. count-1 (0 when count is 0).
int ClampIndex(int index, size_t count);

class TruckSpawnerNetworked : public net::NetworkBehaviour {
public:
    struct CityOption {
        std::string nome;
        Ref<Transform> spawn;
        Ref<Button> botao;
        BOLEIA_RECORD(nome, spawn, botao)
    };

    Ref<GameObject> menuCanvas;
    Ref<GameObject> painelCidades;
    Ref<Text> txtStatus;
    Ref<Text> txtCode;
    std::vector<CityOption> cidades;
    std::shared_ptr<const VehicleCatalogSO> catalog;
    bool readyNet = false;

    net::ServerRpc<int, int> RequestSpawnServerRpc{this, &TruckSpawnerNetworked::OnRequestSpawn,
                                                   net::RequireOwnership::No};

    void SelecionarCidade(const CityOption* cidade);

    void Start() override;
    void OnNetworkSpawn() override;
    void OnDestroy() override;

    BOLEIA_FIELDS(TruckSpawnerNetworked, menuCanvas, painelCidades, txtStatus, txtCode, cidades,
                  catalog, readyNet)

private:
    void OnRequestSpawn(int truckIndex, int cityIndex, const net::ServerRpcParams& p);
    void SetStatus(const std::string& text);
    void ShowMenu(bool on);
};

class SimpleTruckSpawner : public net::NetworkBehaviour {
public:
    static constexpr float kUnlockDelay = 0.6f;

    std::shared_ptr<const VehicleCatalogSO> catalog;
    std::vector<SpawnPointOption> spawnOptions;
    Ref<Text> joinCodeText;
    bool _buttonsEnabled = false;

    net::ServerRpc<int, int> RequestSpawnServerRpc{this, &SimpleTruckSpawner::OnRequestSpawn,
                                                   net::RequireOwnership::No};

    void RequestSpawn(int spawnPointIndex);

    void Awake() override;
    void OnNetworkSpawn() override;
    void OnDestroy() override;

    BOLEIA_FIELDS(SimpleTruckSpawner, catalog, spawnOptions, joinCodeText, _buttonsEnabled)

private:
    void OnRequestSpawn(int vehicleIndex, int spawnPointIndex, const net::ServerRpcParams& p);
    void SetButtons(bool interactable);
    Routine UnlockWhenConnected();
    Routine ReleasePhysics(Ref<GameObject> instance);
};

class PlayerSpawner : public net::NetworkBehaviour {
public:
    std::shared_ptr<const VehicleCatalogSO> catalog;
    // Every object tagged "Spawner", shared by all instances, replaced each time one starts.
    static inline std::vector<Ref<GameObject>> spawners;

    net::ServerRpc<int, int> SpawnPlayerServerRpc{this, &PlayerSpawner::OnSpawnPlayer,
                                                  net::RequireOwnership::Yes};

    void Start() override;

    BOLEIA_FIELDS(PlayerSpawner, catalog, spawners)

private:
    void OnSpawnPlayer(int vehicleIndex, int spawnerIndex, const net::ServerRpcParams& p);
};

class Spawner : public net::NetworkBehaviour {
public:
    Prefab playerTemplate;
    std::map<uint64_t, Ref<net::NetworkObject>> spawnedPlayers;

    void SpawnPlayer(uint64_t clientId);

    void OnNetworkSpawn() override;
    void OnNetworkDespawn() override;

    BOLEIA_FIELDS(Spawner, playerTemplate, spawnedPlayers)

private:
    void OnClientDisconnected(uint64_t clientId);
};

class CubeSpawner : public net::NetworkBehaviour {
public:
    Prefab truckTemplate;
    std::vector<Ref<Transform>> spawnPoints;
    bool randomSpawn = true;
    std::map<uint64_t, Ref<net::NetworkObject>> _trucksByClient;
    bool _subscribed = false;

    void OnNetworkSpawn() override;
    void OnNetworkDespawn() override;
    // The server's handlers of the layer's client events.
    void OnClientConnected(uint64_t clientId);
    void OnClientDisconnected(uint64_t clientId);

    BOLEIA_FIELDS(CubeSpawner, truckTemplate, spawnPoints, randomSpawn, _trucksByClient,
                  _subscribed)
};

}  // namespace boleia
