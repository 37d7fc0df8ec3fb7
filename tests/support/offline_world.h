// The offline world with the first spawn point's vehicle (the tractor unit) placed: where the
// game's member tables and world tests start. Header only, for the game's tests (it needs the
// game library, which the engine's tests do not link).
#pragma once

#include "content/scenes/Scenes.h"
#include "platform/vehicle/vehicle_settings.h"
#include "replication/TruckSpawner.h"
#include "support/test_world.h"

namespace boleia::test {

// Loads OFFLINE and presses the first spawn button; the spawner, or null when the world has no
// spawner or its first button did nothing.
inline TruckSpawner* LoadOfflineWorldWithAVehicle(TestWorld& t) {
    VehicleSettings::Reset();
    World& w = t.world();
    RegisterGameScenes(w);
    w.LoadSceneNow("OFFLINE");
    t.Step(3);
    auto* spawner = w.FindObjectOfType<TruckSpawner>();
    if (!spawner || spawner->spawnPoints.empty() || !spawner->spawnPoints[0].botao ||
        !spawner->spawnPoints[0].botao->Press())
        return nullptr;
    t.Step(3);
    return spawner->spawned ? spawner : nullptr;
}

}  // namespace boleia::test
