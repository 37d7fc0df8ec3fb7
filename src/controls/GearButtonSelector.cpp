// GearButtonSelector: the highlight follows the vehicle's gear direction; a pressed button
// shows at once, while its gear change runs.
#include "controls/GearButtonSelector.h"

#include "platform/vehicle/vehicle_controller.h"

namespace boleia {

void GearButtonSelector::Select(const GearButton& chosen) {
    for (GearButton* b : {&buttonR, &buttonN, &buttonD})
        if (Text* t = b->text.get()) t->color = colorNormal;
    if (Text* t = chosen.text.get()) t->color = colorSelected;
}

const GearButtonSelector::GearButton* GearButtonSelector::VehicleGear() const {
    VehicleController* vehicle = VehicleController::ActivePlayerVehicle(world());
    if (!vehicle) return nullptr;
    if (vehicle->NGear) return &buttonN;
    return vehicle->direction < 0 ? &buttonR : &buttonD;
}

void GearButtonSelector::Start() {
    Ref<GearButtonSelector> self = this;
    for (GearButton* b : {&buttonR, &buttonN, &buttonD}) {
        Button* button = b->button.get();
        if (!button) continue;
        // Its own slot, so the scene's gear operation on the same button stays bound.
        button->onClick.Subscribe(
            this,
            [self, b] {
                if (GearButtonSelector* s = self.get()) s->Select(*b);
            },
            int(b - &buttonR) + 1000);
    }
    const GearButton* gear = VehicleGear();
    Select(gear ? *gear : buttonR);
}

void GearButtonSelector::LateUpdate() {
    // While a shift runs the vehicle is between gears: keep what is shown (the button just
    // pressed) until it lands.
    VehicleController* vehicle = VehicleController::ActivePlayerVehicle(world());
    if (!vehicle || vehicle->changingGear) return;
    if (const GearButton* gear = VehicleGear()) Select(*gear);
}

void GearButtonSelector::OnDisable() {
    Select(buttonR);
}

}  // namespace boleia
