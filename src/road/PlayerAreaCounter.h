// PlayerAreaCounter: counts the vehicles (vehicle controllers) inside its trigger and shows the
// number. A vehicle with several colliders counts once.
#pragma once

#include <vector>

#include "platform/core/world.h"
#include "platform/physics/physics.h"
#include "platform/ui/ui.h"
#include "platform/vehicle/vehicle_controller.h"

namespace boleia {

class PlayerAreaCounter : public Behaviour {
public:
    Ref<Text> textUI;
    std::vector<Ref<VehicleController>> playersInside;  // a set: each controller once

    int GetCount() const;

    void OnTriggerEnter(Collider& other) override;
    void OnTriggerExit(Collider& other) override;
    bool WantsFrameHooks() const override { return false; }

    BOLEIA_FIELDS(PlayerAreaCounter, textUI, playersInside, GetCount())

private:
    void Show();
    void Prune();  // forgets vehicles that no longer exist
};

}  // namespace boleia
