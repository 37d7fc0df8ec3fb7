// SistemaFrete, online: the host spawns each player's job trailer as a network object owned by
// that player (one per player) and removes it on delivery; clients ask through server calls.
#include "jobs/SistemaFrete.h"
#include "platform/core/log.h"
#include "platform/format/format.h"
#include "platform/net/network_manager.h"

namespace boleia {

// Null stands both for offline play and for an online session that is not listening yet, so
// callers need a single test. The object's own manager comes first, and the singleton is the
// fallback when it has none.
net::NetworkManager* SistemaFrete::GerenteOnline() const {
    if (!modoOnline) return nullptr;
    net::NetworkManager* nm = GetNetworkManager();
    if (!nm) nm = net::NetworkManager::Singleton();
    return nm && nm->IsListening() ? nm : nullptr;
}

void SistemaFrete::DespawnTrailerDe(uint64_t clientId) {
    auto it = trailerPorCliente.find(clientId);
    if (it == trailerPorCliente.end()) return;
    // The trailer may already be gone or despawned, and then only the map entry is left to erase.
    // A second call for the same client finds no entry and returns.
    if (net::NetworkObject* trailer = it->second.get(); trailer && trailer->IsSpawned())
        trailer->Despawn(true);
    trailerPorCliente.erase(it);
}

void SistemaFrete::SpawnTrailerNetwork_Server(const std::shared_ptr<CargaInfo>& carga,
                                              const Vector3& position, const Quaternion& rotation,
                                              uint64_t clientId) {
    net::NetworkManager* nm = GerenteOnline();
    if (!nm || !nm->IsServer() || !carga) return;
    DespawnTrailerDe(clientId);  // one job trailer per player
    // The player's previous trailer is already removed at this point, so a load with no trailer
    // model leaves that player with none.
    if (!carga->modeloReboque) {
        Log::Error("Carga " + carga->nome + ": sem modelo de reboque");
        return;
    }
    GameObject* trailer = world().Instantiate(carga->modeloReboque, position, rotation);
    auto* objeto = trailer->GetComponent<net::NetworkObject>();
    if (!objeto) {
        Log::Error("O modelo de reboque da carga " + carga->nome +
                   " não tem o componente NetworkObject");
        // Until it is spawned the copy exists only in the host's world. Without a NetworkObject it
        // can't be spawned, so it is destroyed here instead of staying behind.
        world().Destroy(trailer);
        return;
    }
    objeto->SpawnWithOwnership(clientId, true);
    // Stored under the owner's id, the key DespawnTrailerDe looks up on delivery or before the
    // next spawn.
    trailerPorCliente[clientId] = objeto;
}

void SistemaFrete::OnSpawnTrailerServerRpc(int cargaIndex, Vector3 spawnPos, Quaternion spawnRot,
                                           const net::ServerRpcParams& params) {
    if (!IsSpawned()) return;
    // With three loads in the list, 0 to 2 pass while 3 and -1 are refused; -1 is what
    // IndiceDaCarga returns for a load it can't find.
    if (cargaIndex < 0 || cargaIndex >= int(cargas.size())) {
        Log::Warning(Format("Carga index inválido: {0}", cargaIndex));
        return;
    }
    const std::shared_ptr<CargaInfo>& carga = cargas[size_t(cargaIndex)];
    if (!carga) {
        Log::Warning("Carga não encontrada!");
        return;
    }
    SpawnTrailerNetwork_Server(carga, spawnPos, spawnRot, params.Receive.SenderClientId);
}

void SistemaFrete::OnDespawnTrailerServerRpc(const net::ServerRpcParams& params) {
    DespawnTrailerDe(params.Receive.SenderClientId);
}

void SistemaFrete::RemoverTrailer() {
    // The host removes its own trailer directly and a client asks the server. Either way the
    // method ends here, because online trailers are tracked in trailerPorCliente and not in
    // trailerInstanciado.
    if (net::NetworkManager* nm = GerenteOnline()) {
        if (nm->IsServer())
            DespawnTrailerDe(nm->LocalClientId());
        else if (IsSpawned())
            DespawnTrailerServerRpc();
        return;
    }
    if (GameObject* trailer = trailerInstanciado.get()) world().Destroy(trailer);
    trailerInstanciado.reset();
}

}  // namespace boleia
