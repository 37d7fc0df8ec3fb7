// GPS route on and off between the player's vehicle and a job's target.
#include "jobs/SetMiniMap.h"

namespace boleia {

void SetMiniMap::AtivarRota(bool /*usaDireita*/, Transform* destino) {
    EncerrarRotas();
    MiniMapRoute* rota = Rota.get();
    if (!rota) return;
    rota->SetPoints(truck.get(), destino);
    rota->gameObject().SetActive(true);
}

void SetMiniMap::EncerrarRotas() {
    MiniMapRoute* rota = Rota.get();
    if (!rota) return;
    rota->ClearPoints();
    rota->gameObject().SetActive(false);
}

void SetMiniMap::Update() {
    MiniMapRoute* rota = Rota.get();
    if (!rota || !rota->gameObject().activeSelf() || !rota->destination) return;
    if (truck && rota->start != truck.get()) rota->start = truck;
}

}  // namespace boleia
