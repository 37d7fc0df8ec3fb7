// ShopCamera: the showroom's orbit camera, turned by dragging over the showroom and zoomed by
// pinching; ShopTouchField is the screen area that reports this frame's drag.
#pragma once

#include "platform/ui/ui.h"

namespace boleia {

// A transparent UI area over the 3D showroom. Drags on it are summed per frame, so a camera
// reading it in LateUpdate sees exactly this frame's movement (zero on frames without one).
// The mouse wheel over it is kept the same way (desktop zoom).
class ShopTouchField : public PointerHandler {
public:
    float dragScale = 0.1f;  // reported drag per canvas unit (a 100-unit swipe reads 10)

    // This frame's drag: x right positive, y up positive. Zero on any other frame.
    Vector2 drag() const;
    float x() const { return drag().x; }
    float y() const { return drag().y; }
    float scroll() const;  // wheel notches over the field this frame, away from the player +
    bool hovered() const { return hovered_; }
    void Reset();  // forgets the drag of this frame

    void OnDrag(const PointerEventData& e) override;
    void OnPointerEnter(const PointerEventData&) override { hovered_ = true; }
    void OnPointerExit(const PointerEventData&) override { hovered_ = false; }
    bool WantsDrag() const override { return true; }
    void OnDisable() override;

    BOLEIA_FIELDS(ShopTouchField, dragScale, x(), y(), hovered_)

private:
    bool Fresh() const;
    Vector2 drag_{0};
    int64_t dragFrame_ = -1;
    bool hovered_ = false;
};

class ShopCamera : public Behaviour {
public:
    Ref<Transform> pivot;  // what the camera orbits: the preview vehicle
    Ref<ShopTouchField> touchField;
    float sensibilidadeRotacao = 2;
    float sensibilidadeZoom = 0.5f;
    Vector2 limitesY{-20, 70};   // pitch limits, degrees
    Vector2 limitesZoom{3, 15};  // distance limits, m
    bool inverterEixoY = false;
    Vector2 rotacaoInicial{9, 88};  // pitch, yaw in degrees
    float zoomRodaMouse = 1;        // m per wheel notch over the touch field (desktop)

    float rotX = 0;  // yaw, degrees
    float rotY = 0;  // pitch, degrees
    float distanciaAtual = 8;
    float alturaOffset = 0;

    void OnEnable() override;
    void LateUpdate() override;
    // Puts the camera where the current angles, distance and height say.
    void Place();

    BOLEIA_FIELDS(ShopCamera, pivot, touchField, sensibilidadeRotacao, sensibilidadeZoom, limitesY,
                  limitesZoom, inverterEixoY, rotacaoInicial, zoomRodaMouse, rotX, rotY,
                  distanciaAtual, alturaOffset)
};

}  // namespace boleia
