// VehicleLamps: makes a model's lamps follow its controller until the lights behaviour of the
// truck systems takes over: headlamps (spot lights, high beam reaching further), tail lamps
// with the lights or the brake, reverse lamps in reverse, indicators blinking at 1.5 Hz.
// Each vehicle gets its own copies of the lamp materials, so one truck's lamps never light
// another's.
#pragma once

#include <memory>
#include <vector>

#include "platform/core/world.h"
#include "platform/render/light.h"
#include "platform/render/material.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle/vehicle_trailer.h"

namespace boleia {

class VehicleLamps : public Behaviour {
public:
    Ref<VehicleController> carController;  // on a trailer: empty, the towing truck's is used
    Ref<VehicleTrailer> trailer;
    float lowBeamRangeM = 45, highBeamRangeM = 90;
    float blinkHz = 1.5f;

    void Awake() override;
    void LateUpdate() override;

    BOLEIA_FIELDS(VehicleLamps, carController, trailer, lowBeamRangeM, highBeamRangeM, blinkHz)

private:
    struct Group {
        std::shared_ptr<Material> material;  // this vehicle's own copy
        bool lit = false;
    };
    // Gives the lamps drawn with `materialName` (on the named side when `side` is set) the
    // group's own copy of that material.
    void Own(Group& g, const char* materialName, const char* side = nullptr);
    static void Set(Group& g, bool on);
    Group head_, tail_, reverse_, left_, right_;
    std::vector<Ref<Light>> beams_;
};

}  // namespace boleia
