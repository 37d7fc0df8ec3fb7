// The minimap on screen: which camera's picture the corner shows, and the copy into UI images.
#include "platform/minimap/minimap_renderer.h"

#include <string>

#include "platform/minimap/minimap_camera.h"
#include "platform/render/gl.h"
#include "platform/render/image.h"
#include "platform/render/render_texture.h"
#include "platform/render/texture.h"

namespace boleia {

// [SECTION] MiniMapPicture
void MiniMapPicture::LateUpdate() {
    Image* image = GetComponent<Image>();
    if (!image) return;
    if (!source) {
        image->texture.reset();
        return;
    }
    // Only a picture the renderer has drawn (a window exists) can be read back.
    if (render::gl::ContextGeneration() == 0 || !source->IsCreated()) return;
    int64_t frame = time().frameCount;
    if (lastCopy_ >= 0 && frame - lastCopy_ < std::max(everyFrames, 1)) return;
    lastCopy_ = frame;
    render::Image pixels;
    std::string error;
    if (!source->ReadPixels(&pixels, &error)) return;
    if (image->texture && image->texture->Update(pixels.width, pixels.height, pixels.rgba, &error))
        return;
    image->texture = render::Texture::FromImage(pixels, &error);
}

void ShowPictureIn(Image& image, std::shared_ptr<RenderTexture> picture) {
    auto* copy = image.GetComponent<MiniMapPicture>();
    if (!copy) copy = image.gameObject().AddComponent<MiniMapPicture>();
    copy->source = std::move(picture);
    if (!copy->source) image.texture.reset();
}

// [SECTION] MiniMapRenderer
void MiniMapRenderer::SetCamera(MiniMapCamera* camera) {
    cameraToShow = camera;
    Show(isActiveAndEnabled());
}

std::shared_ptr<RenderTexture> MiniMapRenderer::output() const {
    MiniMapCamera* cam = cameraToShow.get();
    return cam ? cam->picture() : nullptr;
}

MiniMapRenderer* MiniMapRenderer::Find(const World& world) {
    for (GameObject* o : world.FindGameObjectsWithTag(kMiniMapRenderTag))
        if (auto* r = o->GetComponent<MiniMapRenderer>()) return r;
    return nullptr;
}

void MiniMapRenderer::OnEnable() {
    Show(true);
}

void MiniMapRenderer::OnDisable() {
    Show(false);
}

void MiniMapRenderer::Update() {
    // The camera may be replaced or destroyed with its vehicle.
    Image* image = display.get();
    if (!image) return;
    auto* copy = image->GetComponent<MiniMapPicture>();
    if (!copy || copy->source != output()) Show(true);
}

void MiniMapRenderer::Show(bool on) {
    Image* image = display.get();
    if (!image) return;
    const bool shown = on && output();
    ShowPictureIn(*image, shown ? output() : nullptr);
    // Until there is a picture (no vehicle yet, or the renderer switched off) the corner shows
    // nothing at all: not the picture, nor its frame and buttons, which would read as a black
    // map. The renderer's own object stays active so that it notices the camera arriving.
    if (&image->gameObject() != &gameObject()) image->gameObject().SetActive(shown);
    for (Transform* child : transform().children())
        if (child->gameObject().activeSelf() != shown) child->gameObject().SetActive(shown);
}

}  // namespace boleia
