// TubeRenderer: rebuilds a tube mesh along its points.
#include "truck/TubeRenderer.h"

#include "platform/render/mesh_builder.h"

namespace boleia {

// Keeps a tube mesh on this object: Awake finds or adds the filter and renderer and hands over a
// new mesh, which Rebuild refills from the world-space path.
void TubeRenderer::Awake() {
    meshFilter = GetComponent<MeshFilter>();
    if (!meshFilter) meshFilter = gameObject().AddComponent<MeshFilter>();
    meshRenderer = GetComponent<MeshRenderer>();
    if (!meshRenderer) meshRenderer = gameObject().AddComponent<MeshRenderer>();
    mesh = std::make_shared<Mesh>();
    mesh->name = "Tube";
    meshFilter->mesh = mesh;
}

void TubeRenderer::Rebuild() {
    if (!mesh) Awake();
    local_.resize(_positions.size());
    const Matrix4 toLocal = transform().worldToLocalMatrix();
    // The w of 1 makes the matrix's translation act on the points.
    for (size_t i = 0; i < _positions.size(); ++i)
        local_[i] = Vector3(toLocal * Vector4(_positions[i], 1));
    MeshBuilder::BuildTube(*mesh, local_, _radiusOne, _sides);
}

}  // namespace boleia
