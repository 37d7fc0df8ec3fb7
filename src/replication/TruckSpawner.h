// TruckSpawner: the offline place menu. Pressing a place's button puts the vehicle selected in
// the shop there, as a plain local object tagged "Truck", and closes the menu.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "economy/VehicleCatalog.h"
#include "platform/core/world.h"
#include "platform/ui/ui.h"

namespace boleia {

class TruckSpawner : public Behaviour {
public:
    struct SpawnPointOption {
        std::string nome;      // for the log line
        Ref<Transform> local;  // position and rotation of the spawn
        Ref<Button> botao;
        BOLEIA_RECORD(nome, local, botao)
    };

    std::shared_ptr<const VehicleCatalogSO> catalog;
    std::vector<SpawnPointOption> spawnPoints;
    Ref<GameObject> esse;          // the place menu's canvas object
    Ref<GameObject> painelLocais;  // the place panel

    Ref<GameObject> spawned;  // the last vehicle placed (empty until a place is chosen)

    void Start() override;
    void OnDestroy() override;
    // Bound to each place's button. Null or a place without `local`: warns and places nothing.
    void SelecionarLocal(const SpawnPointOption* s);

    BOLEIA_FIELDS(TruckSpawner, catalog, spawnPoints, esse, painelLocais, spawned)
};

}  // namespace boleia
