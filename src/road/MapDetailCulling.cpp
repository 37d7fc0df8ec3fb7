// MapDetailCulling: distance culling and level of detail for the map's prop groups.
#include "road/MapDetailCulling.h"

#include "platform/render/mesh_renderer.h"

namespace boleia {

namespace {

Camera* MainCamera(World& world) {
    for (GameObject* go : world.FindGameObjectsWithTag("MainCamera"))
        if (auto* cam = go->GetComponent<Camera>(); cam && cam->enabled()) return cam;
    return nullptr;
}

}  // namespace

void MapDetailCulling::Update() {
    // Looking the camera up walks every object: do it twice a second at most while there is none.
    if ((!viewer || !viewer->isActiveAndEnabled()) && world().time().frameCount >= nextLookup_) {
        viewer = MainCamera(world());
        nextLookup_ = world().time().frameCount + 30;
    }
    if (Camera* cam = viewer.get()) Apply(cam->transform().position());
}

void MapDetailCulling::Apply(const Vector3& eye) {
    for (Group& g : groups) {
        GameObject* go = g.object.get();
        if (!go) continue;
        const float d = std::max(0.f, glm::length(g.center - eye) - g.radiusM);
        const int want = d > g.drawDistanceM ? 0 : d > detailDistanceM ? 1 : 2;
        if (want == g.state) continue;
        if (want > 0 && !lods.empty())
            for (MeshFilter* f : go->GetComponentsInChildren<MeshFilter>(true))
                for (const LodPair& lod : lods) {
                    if (want == 2 && f->mesh == lod.simple) f->mesh = lod.detailed;
                    if (want == 1 && f->mesh == lod.detailed) f->mesh = lod.simple;
                }
        go->SetActive(want > 0);
        g.state = want;
    }
}

int MapDetailCulling::shownGroups() const {
    int n = 0;
    for (const Group& g : groups) n += g.state > 0 ? 1 : 0;
    return n;
}

}  // namespace boleia
