// PedagioCloseTrigger: the exit zone of a toll plaza; when the player's vehicle (tagged
// "Truck") leaves it, every barrier of the plaza closes.
#pragma once

#include "platform/physics/physics.h"
#include "road/Pedagio.h"
#include "road/ZoneVisitors.h"

namespace boleia {

class PedagioCloseTrigger : public Behaviour {
public:
    Ref<Pedagio> pedagio;

    void OnTriggerEnter(Collider& other) override;
    void OnTriggerExit(Collider& other) override;
    bool WantsFrameHooks() const override { return false; }
    BOLEIA_FIELDS(PedagioCloseTrigger, pedagio)

private:
    ZoneVisitors inside_;
};

}  // namespace boleia
