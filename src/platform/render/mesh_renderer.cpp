// MeshRenderer: the per-object material copy and world bounds.
#include "platform/render/mesh_renderer.h"

namespace boleia {

// Gives a renderer its own copy of its first material on request, and computes its world bounds
// from the mesh in the object's MeshFilter.
Material* MeshRenderer::material() {
    if (sharedMaterials.empty()) return nullptr;
    // Another material placed in the first slot since then also triggers a new copy, taken from
    // that one.
    if (!ownCopy_ || sharedMaterials.front() != ownCopy_) {
        ownCopy_ = Material::Copy(*sharedMaterials.front());
        sharedMaterials.front() = ownCopy_;
    }
    return ownCopy_.get();
}

Bounds MeshRenderer::worldBounds() const {
    auto* filter = GetComponent<MeshFilter>();
    if (!filter || !filter->mesh) return {transform().position(), Vector3(0)};
    return filter->mesh->bounds().Transformed(transform().localToWorldMatrix());
}

}  // namespace boleia
