// VehicleTrailer: a trailer pulled through its ConfigurableJoint. Attach binds the joint that
// the caller prepared (anchors set) to the truck's body; the trailer then brakes with the
// truck and the truck reports itself coupled. It detaches on its own key ("T") or on request.
#pragma once

#include <vector>

#include "platform/core/world.h"
#include "platform/physics/configurable_joint.h"
#include "platform/physics/wheel_collider.h"

namespace boleia {

class VehicleController;

struct TrailerWheel {
    Ref<WheelCollider> wheelCollider;
    Ref<Transform> wheelModel;  // optional visual
    BOLEIA_RECORD(wheelCollider, wheelModel)
};

class VehicleTrailer : public Behaviour {
public:
    Ref<ConfigurableJoint> joint;  // on this object; found at wake-up when empty
    Ref<GameObject> legs;          // support legs, shown while detached
    std::vector<TrailerWheel> wheels;
    Ref<VehicleController> carController;  // the truck while attached
    bool attached = false;
    bool detachRequested = false;      // set by a UI control: detach at the next frame
    float minCameraDistance = 14;      // m the chase camera keeps behind a coupled truck
    float brakeTorque = 9000;          // N·m per wheel at the truck's full brake
    float parkingBrakeTorque = 20000;  // N·m per wheel while detached
    // A detached trailer on its legs slower than these for this long is put to sleep.
    static constexpr float kParkedSpeedMs = 0.15f;
    static constexpr float kParkedTurnRadS = 0.05f;
    static constexpr float kParkedSettleSeconds = 1;
    float aeroDragArea = 2;  // m², added to the truck's while towed
    float rollingResistance = 0.007f;

    void AttachTrailer(VehicleController& controller);
    void DetachTrailer();
    void SetLegsDown(bool down);
    bool legsDown() const { return legsDown_; }

    void Awake() override;
    void Update() override;
    void FixedUpdate() override;
    void LateUpdate() override;  // wheel models follow their colliders' poses

    BOLEIA_FIELDS(VehicleTrailer, joint, legs, wheels, carController, attached, minCameraDistance)

private:
    bool legsDown_ = true;
    float parkedSeconds_ = 0;  // standing still, detached, on its legs
};

}  // namespace boleia
