// TruckSpawner: binds the place buttons and spawns the selected vehicle at the chosen place.
#include "replication/TruckSpawner.h"

#include "core/GameNames.h"
#include "platform/core/log.h"
#include "replication/SelectedVehicle.h"

namespace boleia {

void TruckSpawner::Start() {
    for (size_t i = 0; i < spawnPoints.size(); ++i) {
        if (!spawnPoints[i].botao) continue;
        // By index: the list may grow after binding, which would move the records.
        spawnPoints[i].botao->onClick.Subscribe(
            this,
            [this, i] {
                if (i < spawnPoints.size()) SelecionarLocal(&spawnPoints[i]);
            },
            int(i));
    }
    if (painelLocais) painelLocais->SetActive(true);
}

void TruckSpawner::OnDestroy() {
    for (auto& p : spawnPoints)
        if (p.botao) p.botao->onClick.UnsubscribeAll(this);
}

void TruckSpawner::SelecionarLocal(const SpawnPointOption* s) {
    Prefab prefab = SelectedTemplate(catalog.get(), StoredSelectedIndex());
    if (!prefab) {
        Log::Warning(
            "[SPAWNER] Nenhum veículo válido selecionado para spawn (template ausente ou fora do "
            "catálogo).");
        return;
    }
    if (!s || !s->local) {
        Log::Warning("Local selecionado inválido!");
        return;
    }
    GameObject* vehicle = world().Instantiate(prefab, s->local->position(), s->local->rotation());
    vehicle->tag = std::string(names::kTruck);
    spawned = vehicle;
    Log::Info("Spawnado caminhão selecionado no menu em: " + s->nome);
    if (painelLocais) painelLocais->SetActive(false);
    if (esse) esse->SetActive(false);
}

}  // namespace boleia
