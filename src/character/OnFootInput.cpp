// The on-foot joystick and touch look area.
#include "character/OnFootInput.h"

#include "platform/core/world.h"

namespace boleia {

// Joystick presses and drags run through Follow, which sets Direction and has Place draw the knob;
// release and disabling zero both. TouchLookArea stamps its summed drag with the frame number, so
// the value expires by itself.
Vector2 Joystick::DirectionFor(Vector2 point, Vector2 centre, Vector2 size) {
    if (size.x <= 0 || size.y <= 0) return Vector2(0);
    // On an area 200 wide, a touch 50 right of the centre gives 50 / 200 * 2 = 0.5, and the edge
    // gives 1.
    Vector2 d = (point - centre) / size * 2.f;
    d.y = -d.y;  // canvas y grows downwards; up on the stick is forward
    float len = glm::length(d);
    return len > 1 ? d / len : d;
}

void Joystick::OnPointerDown(const PointerEventData& e) {
    pressed = true;
    Follow(e.position);
}

void Joystick::Follow(Vector2 p) {
    RectTransform* area = GetComponent<RectTransform>();
    if (!area) return;
    UIRect r = area->rect();
    Vector2 size(r.w, r.h);
    Direction = DirectionFor(p, Vector2(r.x, r.y) + size * 0.5f, size);
    Place();
}

void Joystick::Place() {
    RectTransform* area = GetComponent<RectTransform>();
    if (RectTransform* k = knob.get(); k && area) {
        UIRect r = area->rect();
        // The y sign flips back, since Direction counts up and the canvas down.
        k->anchoredPosition = Vector2(Direction.x * r.w, -Direction.y * r.h) / 3.f;
    }
}

void Joystick::OnPointerUp(const PointerEventData&) {
    pressed = false;
    Direction = Vector2(0);
    Place();
}

void Joystick::OnDisable() {
    pressed = false;
    Direction = Vector2(0);
    Place();
}

void TouchLookArea::OnDrag(const PointerEventData& e) {
    AddDrag(e.delta);
}

void TouchLookArea::AddDrag(Vector2 d) {
    int64_t now = world().time().frameCount;
    // Several drags in one frame add up; the first of a new frame starts over.
    if (now != frame_) {
        drag_ = Vector2(0);
        frame_ = now;
    }
    drag_ += Vector2(d.x, -d.y);
}

Vector2 TouchLookArea::TouchDist() const {
    return frame_ == world().time().frameCount ? drag_ * sensitivity : Vector2(0);
}

}  // namespace boleia
