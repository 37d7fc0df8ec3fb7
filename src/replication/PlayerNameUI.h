// PlayerNameUI: the floating name tag over another player's vehicle or walker. It sits on a
// child of that object, at the height where the tag floats; every frame, after the cameras have
// moved, its label is put where that point appears on the screen's camera, so it always faces
// the viewer.
// It hides itself behind the camera and beyond `maxDistance`. The labels live on one
// screen-space canvas of the world ("EtiquetasNomes"), under the rest of the HUD.
//
// Distance shapes a tag the way perspective shapes the truck under it: full size up to
// `nearDistance`, then shrinking with 1 / distance down to `minScale` of it, and fading out
// from `fadeDistance` to `maxDistance`; a nearer tag is drawn over a farther one. A row of
// trucks seen from behind then shows a row of names, each over its own cab, instead of a pile
// of equal labels.
#pragma once

#include <string>

#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/ui/ui.h"

namespace boleia {

// On each tag's label: how far its tag was from the camera, so a nearer tag can be drawn over
// a farther one.
class NameTagDepth : public Component {
public:
    float distance = 0;  // m
    bool WantsFrameHooks() const override { return false; }
    BOLEIA_FIELDS(NameTagDepth, distance)
};

class PlayerNameUI : public Behaviour {
public:
    static constexpr const char* kCanvasName = "EtiquetasNomes";

    // How a tag looks from some distance: its size as a share of the full size, and its
    // opacity (1 opaque).
    struct Look {
        float scale = 1;
        float alpha = 1;
    };
    static constexpr Vector2 kFullSize{220, 40};  // canvas units, the label at full size
    static constexpr float kFullFontSize = 24;

    Ref<Text> text;            // the name; made on the tag canvas when the tag wakes up
    float maxDistance = 250;   // m beyond which the tag is not drawn
    float nearDistance = 15;   // m up to which the tag keeps its full size
    float minScale = 0.5f;     // the smallest share of the full size (12-point names)
    float fadeDistance = 150;  // m from which the tag fades out, gone at `maxDistance`
    bool shown = false;        // PlayerIdentity shows it on other players' devices only
    float distance = 0;        // m from the camera, at the last frame the tag was drawn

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
    // The camera whose picture is on the screen (see LateUpdate); null when none draws.
    static Camera* ScreenCamera(World& world);
    // The tag's size and opacity at `distanceM` from the camera.
    Look LookAt(float distanceM) const;

    BOLEIA_FIELDS(PlayerNameUI, text, maxDistance, nearDistance, minScale, fadeDistance, shown,
                  distance)

private:
    void ApplyLook(GameObject& label, const Look& look);
    void KeepNearerOnTop(GameObject& label);

    Ref<GameObject> label_;  // the tag's panel on the canvas
    Ref<Image> background_;
    Ref<NameTagDepth> depth_;
    Color backgroundColor_{0.05f, 0.07f, 0.1f, 0.7f};
    Color textColor_ = Color::White();
    float lastScale_ = -1, lastAlpha_ = -1;
    Ref<Camera> camera_;
    double lookedForCamera_ = -1e9;
};

}  // namespace boleia
