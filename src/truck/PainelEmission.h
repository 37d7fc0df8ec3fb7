// PainelEmission: the glow of the instrument panel's materials (dial faces, needles). Dark at
// start; AtivarEmission / DesativarEmission switch it, for scene events. With `carController`
// set, the panel lights up with the vehicle's lamps, as a cab's backlight does at night.
#pragma once

#include <memory>
#include <vector>

#include "platform/core/world.h"
#include "platform/render/material.h"
#include "platform/vehicle/vehicle_controller.h"

namespace boleia {

class PainelEmission : public Behaviour {
public:
    std::vector<std::shared_ptr<Material>> paineis;
    Ref<VehicleController> carController;  // optional: glow while low or high beam is on

    void AtivarEmission();
    void DesativarEmission();
    bool emissionOn() const { return on_; }

    void Start() override;
    void Update() override;

    BOLEIA_FIELDS(PainelEmission, paineis, carController, emissionOn())

private:
    bool on_ = false;
};

}  // namespace boleia
