// Touchpad: a screen area whose presses let the cameras read drags and taps.
#pragma once

#include "platform/ui/ui.h"

namespace boleia {

class Touchpad : public PointerHandler {
public:
    float input = 0;
    bool pressing = false;

    void OnPointerDown(const PointerEventData&) override { pressing = true; }
    void OnPointerUp(const PointerEventData&) override { pressing = false; }
    void OnPress(bool value) { pressing = value; }
    void OnDisable() override;
    bool WantsDrag() const override { return true; }  // a drag on the pad is the pad's

    BOLEIA_FIELDS(Touchpad, input, pressing)
};

}  // namespace boleia
