// The full-screen map: the minimap camera zoomed out, its picture over the whole screen.
#include "platform/minimap/minimap_full_view.h"

#include "platform/input/input.h"
#include "platform/minimap/minimap_camera.h"
#include "platform/minimap/minimap_renderer.h"

namespace boleia {

namespace {
MiniMapCamera* ShownCamera(const World& world) {
    MiniMapRenderer* r = MiniMapRenderer::Find(world);
    return r ? r->cameraToShow.get() : nullptr;
}
}  // namespace

void MiniMapFullView::Open() {
    MiniMapCamera* cam = ShownCamera(world());
    if (cam) cam->zoom = zoomOut;
    if (Image* i = image.get()) ShowPictureIn(*i, cam ? cam->picture() : nullptr);
    if (GameObject* p = panel.get()) p->SetActive(true);
    open_ = true;
}

void MiniMapFullView::Close() {
    if (MiniMapCamera* cam = ShownCamera(world())) cam->zoom = 1;
    if (Image* i = image.get()) ShowPictureIn(*i, nullptr);
    if (GameObject* p = panel.get()) p->SetActive(false);
    open_ = false;
}

void MiniMapFullView::Start() {
    if (GameObject* p = panel.get(); p && !open_) p->SetActive(false);
}

void MiniMapFullView::Update() {
    if (Input* in = Input::Get(); in && !toggleKey.empty() && in->GetKeyDown(toggleKey)) Toggle();
    // A vehicle spawned while the map is open takes over the picture.
    if (open_)
        if (Image* i = image.get()) {
            MiniMapCamera* cam = ShownCamera(world());
            auto* copy = i->GetComponent<MiniMapPicture>();
            if (cam && (!copy || copy->source != cam->picture())) Open();
        }
}

void MiniMapFullView::OnDisable() {
    if (open_) Close();
}

}  // namespace boleia
