// The full-screen map: opens the drawn chart over everything, fitted to the whole country.
#include "platform/minimap/minimap_full_view.h"

#include "platform/input/input.h"
#include "platform/minimap/minimap_camera.h"
#include "platform/minimap/minimap_chart.h"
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
    if (GameObject* p = panel.get()) p->SetActive(true);
    if (MiniMapChart* c = chart.get()) {
        MiniMapCamera* cam = ShownCamera();
        c->player = cam ? cam->followed() : nullptr;
        c->CollectMarkers();
        c->FitAll();
    }
    open_ = true;
}

void MiniMapFullView::Close() {
    if (GameObject* p = panel.get()) p->SetActive(false);
    open_ = false;
}

void MiniMapFullView::Start() {
    if (GameObject* p = panel.get(); p && !open_) p->SetActive(false);
}

void MiniMapFullView::Update() {
    if (Input* in = Input::Get(); in && !toggleKey.empty() && in->GetKeyDown(toggleKey)) Toggle();
    // A vehicle spawned (or replaced) while the map is open takes over the arrow.
    if (open_)
        if (MiniMapChart* c = chart.get()) {
            MiniMapCamera* cam = ShownCamera();
            Transform* followed = cam ? cam->followed() : nullptr;
            if (c->player.get() != followed) c->player = followed;
        }
}

void MiniMapFullView::OnDisable() {
    if (open_) Close();
}

}  // namespace boleia
