// PlayerNameUI: the floating name tag over another player's vehicle or walker. It sits on a
// child of that object, at the height where the tag floats; every frame, after the cameras have
// moved, its label is put where that point appears on screen, so it always faces the viewer.
// It hides itself behind the camera and beyond `maxDistance`. The labels live on one
// screen-space canvas of the world ("EtiquetasNomes"), under the rest of the HUD.
#pragma once

#include <string>

#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/ui/ui.h"

namespace boleia {

class PlayerNameUI : public Behaviour {
public:
    static constexpr const char* kCanvasName = "EtiquetasNomes";

    Ref<Text> text;           // the name; made on the tag canvas when the tag wakes up
    float maxDistance = 250;  // m beyond which the tag is not drawn
    bool shown = false;       // PlayerIdentity shows it on other players' devices only

    void SetName(const std::string& name) {
        if (text) text->text = name;
    }
    void Show(bool on);

    void Awake() override;
    void OnDisable() override;  // the label goes with it (a hidden walker's tag)
    void OnDestroy() override;
    void LateUpdate() override;

    // Screen point (canvas units from the top-left) of a world point for a camera; false when
    // it lies behind the camera.
    static bool Project(const Camera& camera, const Vector3& world, Vector2 canvasSize,
                        Vector2* out);

    BOLEIA_FIELDS(PlayerNameUI, text, maxDistance, shown)

private:
    Ref<GameObject> label_;  // the tag's panel on the canvas
    Ref<Camera> camera_;
    double lookedForCamera_ = -1e9;
};

}  // namespace boleia
