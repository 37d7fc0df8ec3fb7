// The full-screen map: the minimap camera zoomed out, its picture over the whole screen.
#include "platform/minimap/minimap_full_view.h"

#include "platform/input/input.h"
#include "platform/minimap/minimap_camera.h"
#include "platform/minimap/minimap_renderer.h"

namespace boleia {

// The renderer is looked up (a walk over every object) only when the one kept is gone, hidden
// or no longer tagged, so the open map's per-frame check costs no search.
MiniMapCamera* MiniMapFullView::ShownCamera() {
    MiniMapRenderer* r = renderer_.get();
    if (!r || !r->gameObject().activeInHierarchy() || !r->CompareTag(kMiniMapRenderTag)) {
        r = MiniMapRenderer::Find(world());
        renderer_ = r;
    }
    return r ? r->cameraToShow.get() : nullptr;
}

void MiniMapFullView::Open() {
    MiniMapCamera* cam = ShownCamera();
    if (cam) cam->zoom = zoomOut;
    if (Image* i = image.get()) ShowPictureIn(*i, cam ? cam->picture() : nullptr);
    if (GameObject* p = panel.get()) p->SetActive(true);
    open_ = true;
}

void MiniMapFullView::Close() {
    if (MiniMapCamera* cam = ShownCamera()) cam->zoom = 1;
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
            MiniMapCamera* cam = ShownCamera();
            auto* copy = i->GetComponent<MiniMapPicture>();
            if (cam && (!copy || copy->source != cam->picture())) Open();
        }
}

void MiniMapFullView::OnDisable() {
    if (open_) Close();
}

}  // namespace boleia
