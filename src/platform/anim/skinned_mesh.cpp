// SkinnedMesh: moves a bind-pose mesh with its bones every frame the body is shown.
#include "platform/anim/skinned_mesh.h"

#include <cmath>

#include <glm/gtx/quaternion.hpp>

#include "platform/anim/animator.h"
#include "platform/core/log.h"

namespace boleia {

namespace {

// A transform's own matrix: translation · rotation · scale, written out (the rotation's
// columns scaled, the position as the last column).
Matrix4 LocalMatrix(const Transform& t) {
    Matrix4 m = glm::toMat4(t.localRotation);
    m[0] *= t.localScale.x;
    m[1] *= t.localScale.y;
    m[2] *= t.localScale.z;
    m[3] = Vector4(t.localPosition, 1);
    return m;
}

bool IsAtOrBelow(const Transform* t, const Transform* above) {
    for (; t; t = t->parent())
        if (t == above) return true;
    return false;
}

}  // namespace

Transform* SkinnedMesh::Anchor() {
    for (Transform* a = &transform(); a; a = a->parent()) {
        bool holdsAll = true;
        for (const Ref<Transform>& b : bones)
            if (!IsAtOrBelow(b.get(), a)) {
                holdsAll = false;
                break;
            }
        if (holdsAll) return a;
    }
    return nullptr;  // no object holds them all: poses in world space
}

bool SkinnedMesh::BonePoses(std::vector<Matrix4>& out) {
    out.resize(bones.size());
    for (const Ref<Transform>& b : bones)
        if (!b) return false;
    // The pose of `t` in the anchor's space, multiplied from the anchor down (each step a
    // parent's pose times the child's own matrix); poses met on the way are kept for the
    // bones below them. False when the anchor is not above `t` (the hierarchy changed).
    chain_.clear();
    std::vector<const Transform*> path;
    auto inAnchor = [&](const Transform* t, Matrix4& m) {
        path.clear();
        const Matrix4* known = nullptr;
        for (const Transform* p = t; p != anchor_; p = p->parent()) {
            if (!p) return false;
            for (const auto& [at, pose] : chain_)
                if (at == p) known = &pose;
            if (known) break;
            path.push_back(p);
        }
        m = known ? *known : Matrix4(1);
        for (size_t i = path.size(); i-- > 0;) {
            m = known || i + 1 < path.size() ? m * LocalMatrix(*path[i]) : LocalMatrix(*path[i]);
            chain_.emplace_back(path[i], m);
        }
        return true;
    };
    Matrix4 renderer(1);
    bool ok = anchor_ && inAnchor(&transform(), renderer);
    for (size_t i = 0; ok && i < bones.size(); ++i) ok = inAnchor(bones[i].get(), out[i]);
    if (!ok) {
        Transform* anchor = Anchor();
        if (anchor && anchor != anchor_) {
            anchor_ = anchor;
            return BonePoses(out);
        }
        // Nothing holds the renderer and the bones together: world space.
        anchor_ = nullptr;
        Matrix4 toLocal = transform().worldToLocalMatrix();
        for (size_t i = 0; i < bones.size(); ++i) out[i] = toLocal * bones[i]->localToWorldMatrix();
        return true;
    }
    if (&transform() == anchor_) return true;
    const Matrix4 toLocal = glm::inverse(renderer);
    for (Matrix4& m : out) m = toLocal * m;
    return true;
}

bool SkinnedMesh::Bind() {
    bindInverse_.clear();
    if (!bindMesh || influences.size() != size_t(bindMesh->vertexCount())) {
        Log::Error("SkinnedMesh: " + gameObject().name +
                   " needs one influence per vertex of its bind mesh");
        return false;
    }
    for (const Influence& in : influences)
        for (uint8_t b : in.bone)
            if (b >= bones.size() || !bones[b]) {
                Log::Error("SkinnedMesh: " + gameObject().name + " names a missing bone");
                return false;
            }
    anchor_ = Anchor();
    std::vector<Matrix4> poses;
    BonePoses(poses);
    for (const Matrix4& m : poses) bindInverse_.push_back(glm::inverse(m));
    skin_.resize(bones.size());
    return true;
}

void SkinnedMesh::Refresh() {
    if (!bound() || !mesh) return;
    if (!BonePoses(poses_)) return;  // a bone went away: keep the last pose
    bool changed = !skinned_;
    for (size_t i = 0; i < bones.size(); ++i) {
        Matrix4 m = poses_[i] * bindInverse_[i];
        if (m != skin_[i]) changed = true;
        skin_[i] = m;
    }
    // A pose that did not change (a seated driver, a body at rest) costs no vertex pass; a
    // changed one is bent when the mesh is next read (drawn, measured), once however many
    // poses came in between.
    if (!changed) return;
    skinned_ = true;
    std::weak_ptr<int> alive = alive_;
    mesh->SetDeferredUpdate([this, alive](Mesh& live) {
        if (alive.lock()) Skin(live);
    });
}

void SkinnedMesh::Skin(Mesh& live) {
    if (!bindMesh || influences.size() != size_t(bindMesh->vertexCount())) return;
    const auto& v = bindMesh->vertices();
    const auto& n = bindMesh->normals();
    positions_.resize(v.size());
    normals_.resize(n.size());
    // Plain arithmetic on the columns (x, y, z of each; the bottom row of a pose is 0 0 0 1):
    // this loop runs over every vertex of every changed body.
    float blend[16];
    const size_t normalCount = n.size();
    for (size_t i = 0; i < v.size(); ++i) {
        const Influence& in = influences[i];
        const float* a = &skin_[in.bone[0]][0][0];
        const float* m = a;
        const float w0 = in.weight[0], w1 = in.weight[1];
        if (w1 > 0) {
            const float* b = &skin_[in.bone[1]][0][0];
            for (int k = 0; k < 16; ++k) blend[k] = a[k] * w0 + b[k] * w1;
            m = blend;
        } else if (w0 != 1) {
            for (int k = 0; k < 16; ++k) blend[k] = a[k] * w0;
            m = blend;
        }
        const float x = v[i].x, y = v[i].y, z = v[i].z;
        positions_[i] = Vector3((m[0] * x + m[4] * y) + (m[8] * z + m[12]),
                                (m[1] * x + m[5] * y) + (m[9] * z + m[13]),
                                (m[2] * x + m[6] * y) + (m[10] * z + m[14]));
        if (i < normalCount) {
            const float nx = n[i].x, ny = n[i].y, nz = n[i].z;
            const float ox = m[0] * nx + m[4] * ny + m[8] * nz;
            const float oy = m[1] * nx + m[5] * ny + m[9] * nz;
            const float oz = m[2] * nx + m[6] * ny + m[10] * nz;
            const float len = std::sqrt(ox * ox + oy * oy + oz * oz);
            normals_[i] = len > 1e-6f ? Vector3(ox / len, oy / len, oz / len) : n[i];
        }
    }
    live.SetVertices(positions_);
    if (!normals_.empty()) live.SetNormals(normals_);
}

void SkinnedMesh::Start() {
    if (!bound()) Bind();
    if (Animator* a = gameObject().GetComponentInParent<Animator>()) {
        animator_ = a;
        a->onPoseApplied.Subscribe(this, [this](Animator&) {
            if (gameObject().activeInHierarchy()) Refresh();
        });
    }
    Refresh();
}

void SkinnedMesh::OnDestroy() {
    if (Animator* a = animator_.get()) a->onPoseApplied.Unsubscribe(this);
    // The mesh may outlive this component: it keeps the last pose, bent now.
    if (mesh && mesh->hasDeferredUpdate()) mesh->vertexCount();
}

void SkinnedMesh::LateUpdate() {
    if (!animator_) Refresh();
}

}  // namespace boleia
