// VehicleButtons: the on-screen switches of the truck a phone player needs besides the pedals
// and the wheel: head lamps (off, low, high), left and right indicators, hazard lights, engine
// on / off and uncoupling the trailer. Each acts on the active player vehicle; with none it does
// nothing. The uncouple button takes touches only while a trailer is coupled. The dashboard
// icons (LightsIndicator) show what each switch did.
#pragma once

#include "platform/ui/ui.h"

namespace boleia {

class VehicleController;

class VehicleButtons : public Behaviour {
public:
    Ref<Button> cycleLightsButton, indicatorLeftButton, indicatorRightButton, hazardButton,
        engineButton, detachTrailerButton;

    void CycleLights();            // off → low beam → high beam → off
    void ToggleIndicatorsLeft();   // left indicator on, or off when it was on
    void ToggleIndicatorsRight();  // right indicator on, or off when it was on
    void ToggleIndicatorsAll();    // hazard lights on, or off when they were on
    void ToggleEngine();           // stops a running engine, starts a stopped one
    void DetachTrailer();          // lets the coupled trailer go (at the trailer's next frame)

    void Update() override;

    BOLEIA_FIELDS(VehicleButtons, cycleLightsButton, indicatorLeftButton, indicatorRightButton,
                  hazardButton, engineButton, detachTrailerButton)

private:
    VehicleController* Vehicle() const;
};

}  // namespace boleia
