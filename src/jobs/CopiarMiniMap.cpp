// Copies the minimap renderer's picture into another image when enabled.
#include "jobs/CopiarMiniMap.h"

#include "platform/minimap/minimap_renderer.h"

namespace boleia {

void CopiarMiniMap::OnEnable() {
    GameObject* holder = world().FindWithTag(kMiniMapRenderTag);
    if (!holder) return;
    auto* renderer = holder->GetComponent<MiniMapRenderer>();
    Image* image = destino.get();
    if (!renderer || !image) return;
    ShowPictureIn(*image, renderer->output());
}

}  // namespace boleia
