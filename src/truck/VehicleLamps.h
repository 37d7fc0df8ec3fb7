// VehicleLamps: makes a model's lamps follow its controller until the lights behaviour of the
// truck systems takes over: headlamps (spot lights: a wide low beam that lights the road some
// 60 m ahead, a narrower high beam aimed higher that reaches past 80 m), tail lamps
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
    // Each beam: reach (the light fades to nothing there), strength, full cone angle and how far
    // below level it is aimed, in degrees.
    float lowBeamRangeM = 140, highBeamRangeM = 220;
    float lowBeamIntensity = 5, highBeamIntensity = 6;
    float lowBeamSpotAngle = 80, highBeamSpotAngle = 45;
    float lowBeamPitchDeg = 2, highBeamPitchDeg = 0.5f;
    float blinkHz = 1.5f;

    void Awake() override;
    void LateUpdate() override;

    BOLEIA_FIELDS(VehicleLamps, carController, trailer, lowBeamRangeM, highBeamRangeM,
                  lowBeamIntensity, highBeamIntensity, lowBeamSpotAngle, highBeamSpotAngle,
                  lowBeamPitchDeg, highBeamPitchDeg, blinkHz)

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
