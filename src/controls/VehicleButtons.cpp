// VehicleButtons: lamps, indicators, engine and trailer switches on the driving screen.
#include "controls/VehicleButtons.h"

#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle/vehicle_trailer.h"

namespace boleia {

// Turns button presses into actions on the active player vehicle, which is looked up again at each
// use, so a change of truck needs no rebinding. Lamps, indicators and engine are direct calls on
// the controller. Uncoupling only raises a request flag on the trailer, and Update keeps that
// button's state in step with the coupling.
VehicleController* VehicleButtons::Vehicle() const {
    return VehicleController::ActivePlayerVehicle(world());
}

void VehicleButtons::CycleLights() {
    if (VehicleController* v = Vehicle()) v->CycleLights();
}

void VehicleButtons::ToggleIndicatorsLeft() {
    if (VehicleController* v = Vehicle()) v->ToggleIndicators(IndicatorsOn::Left);
}

void VehicleButtons::ToggleIndicatorsRight() {
    if (VehicleController* v = Vehicle()) v->ToggleIndicators(IndicatorsOn::Right);
}

void VehicleButtons::ToggleIndicatorsAll() {
    if (VehicleController* v = Vehicle()) v->ToggleIndicators(IndicatorsOn::All);
}

void VehicleButtons::ToggleEngine() {
    VehicleController* v = Vehicle();
    if (!v) return;
    if (v->engineRunning)
        v->KillEngine();
    else
        v->StartEngine();  // refused with an empty tank
}

void VehicleButtons::DetachTrailer() {
    VehicleController* v = Vehicle();
    VehicleTrailer* trailer = v ? v->attachedTrailer.get() : nullptr;
    // A second press before the trailer reacts merely sets the same flag again.
    if (trailer && trailer->attached) trailer->detachRequested = true;
}

void VehicleButtons::Update() {
    if (Button* b = detachTrailerButton.get()) {
        VehicleController* v = Vehicle();
        VehicleTrailer* trailer = v ? v->attachedTrailer.get() : nullptr;
        // Off without a vehicle, without a trailer, or when the trailer is no longer attached.
        b->interactable = trailer && trailer->attached;
    }
}

}  // namespace boleia
