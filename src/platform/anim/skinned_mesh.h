// SkinnedMesh: a mesh that bends with a skeleton of Transforms (CPU skinning).
//
// The mesh is authored in the renderer object's space in the bind pose; each vertex follows up
// to two bones with weights. Bind() records every bone's pose relative to the renderer object
// at that moment (the bind pose), and each Refresh() moves the vertices and normals by how
// far each bone has turned and moved since. An Animator on this object or a parent calls
// Refresh after it writes its pose and its IK; without one, LateUpdate does.
// Cost: one pass over the vertices per refresh (about 40 µs for 1 500 vertices) plus a
// re-upload of the vertex buffer; an inactive body costs nothing.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "platform/core/world.h"
#include "platform/render/mesh.h"

namespace boleia {

class Animator;

class SkinnedMesh : public Behaviour {
public:
    struct Influence {
        std::array<uint8_t, 2> bone{0, 0};
        std::array<float, 2> weight{1, 0};  // sum 1
    };
    std::vector<Ref<Transform>> bones;
    std::vector<Influence> influences;  // one per vertex of the bind mesh
    std::shared_ptr<Mesh> bindMesh;     // the pose the mesh was authored in
    std::shared_ptr<Mesh> mesh;         // what the renderer draws (its MeshFilter's mesh)

    // Records the bind pose from the bones as they stand now; false (logged) when the
    // influences do not match the mesh or name a bone that is missing.
    bool Bind();
    void Refresh();
    bool bound() const { return !bindInverse_.empty(); }

    void Start() override;
    void OnDestroy() override;
    void LateUpdate() override;

    BOLEIA_FIELDS(SkinnedMesh, bones)

private:
    std::vector<Matrix4> bindInverse_;
    std::vector<Matrix4> skin_;  // reused each refresh
    std::vector<Vector3> positions_, normals_;
    Ref<Animator> animator_;
    bool skinned_ = false;
};

}  // namespace boleia
