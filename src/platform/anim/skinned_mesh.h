// SkinnedMesh: a mesh that bends with a skeleton of Transforms (CPU skinning).
//
// The mesh is authored in the renderer object's space in the bind pose; each vertex follows up
// to two bones with weights. Bind() records every bone's pose relative to the renderer object
// at that moment (the bind pose), and each Refresh() moves the vertices and normals by how
// far each bone has turned and moved since. An Animator on this object or a parent calls
// Refresh after it writes its pose and its IK; without one, LateUpdate does.
// Bone poses are taken relative to the nearest object that holds both the renderer and the
// bones, from local positions, rotations and scales only: a pose that did not change reads
// exactly the same however the whole body moves in the world (a seated driver in a moving
// cab), and then costs no vertex pass.
// Cost: the bone poses every refresh; one pass over the vertices (about 40 µs for 1 500
// vertices) plus a re-upload of the vertex buffer only when the pose changed and the mesh is
// then read (drawn, measured: a body nobody looks at bends nothing); an inactive body costs
// nothing.
#pragma once

#include <array>
#include <memory>
#include <utility>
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
    // Each bone's pose in the space of the renderer object, into skin_; false when a bone is
    // gone.
    bool BonePoses(std::vector<Matrix4>& out);
    Transform* Anchor();
    void Skin(Mesh& live);  // the vertex pass, run when the mesh is next read  // the nearest
                            // transform above (or at) the renderer and every bone

    std::vector<Matrix4> bindInverse_;
    std::vector<std::pair<const Transform*, Matrix4>> chain_;  // reused by BonePoses
    Transform* anchor_ = nullptr;
    std::vector<Matrix4> skin_, poses_;  // reused each refresh
    std::vector<Vector3> positions_, normals_;
    Ref<Animator> animator_;
    bool skinned_ = false;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);  // read by the deferred pass
};

}  // namespace boleia
