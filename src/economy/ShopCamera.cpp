// ShopCamera: drag to turn, pinch (or wheel) to zoom, always inside its limits.
#include "economy/ShopCamera.h"

#include <algorithm>

#include "platform/input/input.h"

namespace boleia {

// [SECTION] ShopTouchField
bool ShopTouchField::Fresh() const {
    // Comparing frame numbers makes an old drag expire by itself, with no clearing step each
    // frame.
    return dragFrame_ == world().time().frameCount;
}

Vector2 ShopTouchField::drag() const {
    return Fresh() ? drag_ : Vector2(0);
}

float ShopTouchField::scroll() const {
    Input* in = Input::Get();
    return in && hovered_ && isActiveAndEnabled() ? in->mouseScrollDelta() : 0.f;
}

void ShopTouchField::Reset() {
    drag_ = Vector2(0);
    // No running frame has the number -1, so drag() reads zero until the next OnDrag.
    dragFrame_ = -1;
}

void ShopTouchField::OnDrag(const PointerEventData& e) {
    // The first event of a frame starts a new sum and later ones add to it. At scale 0.1, deltas
    // (30, -10) and (20, 0) give (3, 1) and then (5, 1).
    if (!Fresh()) {
        drag_ = Vector2(0);
        dragFrame_ = world().time().frameCount;
    }
    // Canvas y grows downwards; the camera wants "up" positive.
    drag_ += Vector2(e.delta.x, -e.delta.y) * dragScale;
}

void ShopTouchField::OnDisable() {
    Reset();
    // A field disabled under the pointer would otherwise still count as hovered when enabled
    // again.
    hovered_ = false;
}

// [SECTION] ShopCamera
void ShopCamera::OnEnable() {
    // rotacaoInicial holds pitch in x and yaw in y, hence the crossed assignment: the default (9,
    // 88) gives yaw 88 and pitch 9.
    rotX = rotacaoInicial.y;
    rotY = std::clamp(rotacaoInicial.x, limitesY.x, limitesY.y);
    if (ShopTouchField* field = touchField.get()) field->Reset();
    Place();
}

void ShopCamera::LateUpdate() {
    if (!pivot) return;
    Vector2 drag = touchField ? touchField->drag() : Vector2(0);
    rotX += drag.x * sensibilidadeRotacao;
    rotY += (inverterEixoY ? -drag.y : drag.y) * sensibilidadeRotacao;

    if (Input* in = Input::Get(); in && in->touchCount() == 2) {
        const Touch& a = *in->GetTouch(0);
        const Touch& b = *in->GetTouch(1);
        // Subtracting each finger's delta recovers its previous position. If the gap grows from
        // 200 to 300, the default sensitivity gives -100 * 0.5 * 0.02, so the camera comes 1 m
        // closer.
        float before = glm::length((a.position - a.deltaPosition) - (b.position - b.deltaPosition));
        float now = glm::length(a.position - b.position);
        distanciaAtual += (before - now) * sensibilidadeZoom * 0.02f;  // spreading comes closer
    }
    if (touchField) distanciaAtual -= touchField->scroll() * zoomRodaMouse;

    // Limits are applied after all input and before Place. This also bounds a distance that
    // VehicleShop wrote directly for a new preview; yaw has no limit.
    rotY = std::clamp(rotY, limitesY.x, limitesY.y);
    distanciaAtual = std::clamp(distanciaAtual, limitesZoom.x, limitesZoom.y);
    Place();
}

void ShopCamera::Place() {
    Transform* target = pivot.get();
    if (!target) return;
    // Pitch is applied first and yaw about the world's vertical axis second, which keeps the
    // horizon level.
    Quaternion rotation = glm::angleAxis(glm::radians(rotX), Vector3(0, 1, 0)) *
                          glm::angleAxis(glm::radians(rotY), Vector3(1, 0, 0));
    // Steps back from the raised pivot along the view direction: with both angles 0 and distance
    // 8, the camera sits 8 m behind it on z.
    Vector3 position = target->position() + Vector3(0, alturaOffset, 0) -
                       rotation * Vector3(0, 0, 1) * distanciaAtual;
    transform().SetPositionAndRotation(position, rotation);
}

}  // namespace boleia
