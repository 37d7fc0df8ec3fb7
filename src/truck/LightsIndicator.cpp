// LightsIndicator: dashboard icon colours from the player's vehicle.
#include "truck/LightsIndicator.h"

#include "platform/vehicle/vehicle_settings.h"

namespace boleia {

namespace {
// Repaints the icons each frame from the vehicle's state, skipping icons that are not set. Update
// first needs a vehicle, then advances one blink phase shared by both arrows, and only then picks
// the colours. The phase runs in every indicator mode, so an arrow switched on may begin in its
// dark half.
void Paint(Ref<Image>& image, const Color& c) {
    if (Image* i = image.get()) i->color = c;
}
}  // namespace

void LightsIndicator::Update() {
    if (!Car) Car = VehicleSceneManager::ActivePlayerVehicle(world());
    const VehicleController* car = Car.get();
    if (!car) return;
    blinkTimer += time().deltaTime;
    // The overshoot is dropped, so a half ends on the first frame at or past blinkSpeed: with 0.5
    // and frames of 0.2 s it lasts 0.6 s.
    if (blinkTimer >= blinkSpeed) {
        blinkTimer = 0;
        blinkState = !blinkState;
    }
    const Color blink = blinkState ? indicatorOn : indicatorOff;
    switch (car->indicatorsOn) {
        case IndicatorsOn::Right:
            Paint(indicatorLeft, indicatorOff);
            Paint(indicatorRight, blink);
            Paint(indicatorHazard, indicatorOff);
            break;
        case IndicatorsOn::Left:
            Paint(indicatorLeft, blink);
            Paint(indicatorRight, indicatorOff);
            Paint(indicatorHazard, indicatorOff);
            break;
        case IndicatorsOn::All:
            Paint(indicatorLeft, blink);
            Paint(indicatorRight, blink);
            Paint(indicatorHazard, HazardOn);
            break;
        case IndicatorsOn::Off:
            Paint(indicatorLeft, indicatorOff);
            Paint(indicatorRight, indicatorOff);
            Paint(indicatorHazard, indicatorOff);
            break;
    }
    // High beam is tested first, so it wins when both flags are set.
    Paint(indicatorLights, car->highBeamHeadLightsOn  ? lightsHigh
                           : car->lowBeamHeadLightsOn ? lightsLow
                                                      : lightsOff);
    Paint(indicatorEngine, car->engineRunning ? EngineOn : EngineOff);
}

}  // namespace boleia
