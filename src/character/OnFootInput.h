// The on-foot screen controls: a joystick whose direction follows the finger inside its area,
// and a touch area that reports this frame's drag. Both are read by InputMobile and FreeCam.
#pragma once

#include "platform/ui/ui.h"

namespace boleia {

// While touched, the direction is the touch point relative to the area's centre divided by the
// area's size and doubled (up positive), scaled down to length 1 when longer; the knob is
// drawn at that direction times a third of the area's size. Released, both return to zero.
class Joystick : public PointerHandler {
public:
    Vector2 Direction{0};
    bool pressed = false;
    Ref<RectTransform> knob;

    void OnPointerDown(const PointerEventData& e) override;
    void OnDrag(const PointerEventData& e) override { Follow(e.position); }
    void OnPointerUp(const PointerEventData&) override;
    void OnDisable() override;
    bool WantsDrag() const override { return true; }
    // The direction for a point (canvas units) over an area of `size` centred at `centre`.
    static Vector2 DirectionFor(Vector2 point, Vector2 centre, Vector2 size);

    BOLEIA_FIELDS(Joystick, Direction, pressed, knob)

private:
    void Follow(Vector2 p);
    void Place();
};

// The finger's drag over the area this frame (canvas units, x right and y up) times
// `sensitivity`; zero in a frame without a drag, so releasing stops the look at once.
class TouchLookArea : public PointerHandler {
public:
    float sensitivity = 0.1f;
    bool Pressed = false;

    Vector2 TouchDist() const;
    void OnPointerDown(const PointerEventData&) override { Pressed = true; }
    void OnPointerUp(const PointerEventData&) override { Pressed = false; }
    void OnDrag(const PointerEventData& e) override;
    void OnDisable() override { Pressed = false; }
    bool WantsDrag() const override { return true; }
    // Adds a drag as the pointer would (tests, the automation driver).
    void AddDrag(Vector2 canvasDelta);

    BOLEIA_FIELDS(TouchLookArea, sensitivity, Pressed, TouchDist())

private:
    Vector2 drag_{0};
    int64_t frame_ = -1;
};

}  // namespace boleia
