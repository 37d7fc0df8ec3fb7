// MiniMapRenderer: the minimap on screen. Lives on the object tagged "MiniMapRender" and shows
// the picture of the camera it is told to display (the player's vehicle's MiniMapCamera) in
// its corner image. MiniMapPicture puts a render texture into a UI image (the corner, a larger
// map screen).
#pragma once

#include <memory>

#include "platform/core/world.h"
#include "platform/minimap/minimap_camera.h"
#include "platform/ui/ui.h"

namespace boleia {

class RenderTexture;

constexpr const char* kMiniMapRenderTag = "MiniMapRender";

// Shows `source` in the Image on the same object. UI images take uploaded textures, so the
// picture is read back from the GPU every `everyFrames` frames (256x256: 256 KB a copy);
// headless nothing is drawn and the image keeps no texture.
class MiniMapPicture : public Behaviour {
public:
    std::shared_ptr<RenderTexture> source;
    int everyFrames = 1;

    void LateUpdate() override;
    BOLEIA_FIELDS(MiniMapPicture, everyFrames)

private:
    int64_t lastCopy_ = -1;
};

class MiniMapRenderer : public Behaviour {
public:
    Ref<MiniMapCamera> cameraToShow;  // the displayed camera
    Ref<Image> display;               // the corner image; gets a MiniMapPicture

    // Shows `camera` from now on (null shows nothing).
    void SetCamera(MiniMapCamera* camera);
    // The displayed camera's output picture; null without a camera.
    std::shared_ptr<RenderTexture> output() const;

    // The renderer on the object tagged "MiniMapRender", or null. Scans every object.
    static MiniMapRenderer* Find(const World& world);

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    BOLEIA_FIELDS(MiniMapRenderer, cameraToShow, display)

private:
    void Show(bool on);
};

// Points the Image's MiniMapPicture (added when missing) at `picture`; null clears it.
void ShowPictureIn(Image& image, std::shared_ptr<RenderTexture> picture);

}  // namespace boleia
