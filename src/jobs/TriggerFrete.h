// TriggerFrete: the trigger on a freight marker — a depot's entry marker (asks about offers)
// or a job's destination marker (arrival). Only the local player's vehicle, tagged "Truck",
// counts; a vehicle touches a marker with several colliders, so entering and leaving are
// counted per vehicle: the first collider in is the entry, the last one out the exit.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "jobs/SistemaFrete.h"
#include "platform/physics/physics.h"

namespace boleia {

class TriggerFrete : public Behaviour {
public:
    Ref<SistemaFrete> sistema;
    bool ehDestino = false;
    std::shared_ptr<SistemaFrete::PontoFrete> ponto;  // depot markers only

    void Init(SistemaFrete* sistema, bool ehDestino,
              std::shared_ptr<SistemaFrete::PontoFrete> ponto);

    // The vehicle a collider belongs to when that vehicle is tagged "Truck", else null.
    static GameObject* VeiculoDoJogador(Collider& other);

    void OnTriggerEnter(Collider& other) override;
    void OnTriggerExit(Collider& other) override;
    bool WantsFrameHooks() const override { return false; }
    BOLEIA_FIELDS(TriggerFrete, sistema, ehDestino, ponto)

private:
    std::vector<std::pair<Ref<GameObject>, int>> dentro_;  // vehicle, colliders inside
};

}  // namespace boleia
