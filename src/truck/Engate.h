// Engate: the coupling point of a trailer (isTrailer true, on its "Kingpin") or the hitch of a
// truck (isTrailer false). The trailer side snaps the trailer onto a hitch the moment the two
// triggers touch: lines it up, prepares the joint, hands it to the VehicleTrailer, damps both
// bodies for half a second and tells the orbit camera a trailer is in tow.
#pragma once

#include "controls/VehicleCameraController.h"
#include "platform/core/world.h"
#include "platform/physics/configurable_joint.h"
#include "platform/physics/physics.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle/vehicle_trailer.h"

namespace boleia {

class Engate : public Behaviour {
public:
    bool isTrailer = false;                      // true on the trailer's coupling point
    Ref<ConfigurableJoint> cjTrailer;            // trailer side: the joint bound to the truck
    Ref<VehicleTrailer> truckTrailer;            // trailer side: the trailer moved and attached
    Ref<VehicleCameraController> vehicleCamera;  // trailer side: found at Start

    static constexpr float kSnapDrag = 100;           // linear drag of both bodies during the snap
    static constexpr float kDragResetSeconds = 0.5f;  // game time before the drag goes to 0

    // No trailer in tow any more, as far as the orbit camera knows.
    void CameraTruck();
    // The snap onto `hitch` (a transform under `truck`), run by the trigger contact. Public so
    // that code placing a rig (templates, benches) couples exactly as a contact would. Trailer
    // side only; false, doing nothing, on a hitch-side component or without a trailer.
    bool Engatar(Transform& hitch, VehicleController& truck);

    void Awake() override;  // makes its own collider a trigger
    void Start() override;
    void OnTriggerEnter(Collider& other) override;
    void OnDestroy() override;

    BOLEIA_FIELDS(Engate, isTrailer, cjTrailer, truckTrailer, vehicleCamera)

private:
    Routine ResetarArrasto(Ref<Rigidbody> trailerBody, Ref<Rigidbody> truckBody);
};

}  // namespace boleia
