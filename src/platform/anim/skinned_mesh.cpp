// SkinnedMesh: moves a bind-pose mesh with its bones every frame the body is shown.
#include "platform/anim/skinned_mesh.h"

#include "platform/anim/animator.h"
#include "platform/core/log.h"

namespace boleia {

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
    Matrix4 toLocal = transform().worldToLocalMatrix();
    for (const Ref<Transform>& b : bones)
        bindInverse_.push_back(glm::inverse(toLocal * b->localToWorldMatrix()));
    skin_.resize(bones.size());
    return true;
}

void SkinnedMesh::Refresh() {
    if (!bound() || !mesh) return;
    Matrix4 toLocal = transform().worldToLocalMatrix();
    bool changed = !skinned_;
    for (size_t i = 0; i < bones.size(); ++i) {
        Transform* b = bones[i].get();
        if (!b) return;  // a bone went away: keep the last pose
        Matrix4 m = toLocal * b->localToWorldMatrix() * bindInverse_[i];
        if (m != skin_[i]) changed = true;
        skin_[i] = m;
    }
    // A pose that did not change (a seated driver, a body at rest) costs no vertex pass.
    if (!changed) return;
    skinned_ = true;
    const auto& v = bindMesh->vertices();
    const auto& n = bindMesh->normals();
    positions_.resize(v.size());
    normals_.resize(n.size());
    for (size_t i = 0; i < v.size(); ++i) {
        const Influence& in = influences[i];
        Matrix4 m = skin_[in.bone[0]] * in.weight[0];
        if (in.weight[1] > 0) m += skin_[in.bone[1]] * in.weight[1];
        positions_[i] = Vector3(m * Vector4(v[i], 1));
        if (i < n.size()) {
            Vector3 nn = glm::mat3(m) * n[i];
            float len = glm::length(nn);
            normals_[i] = len > 1e-6f ? nn / len : n[i];
        }
    }
    mesh->SetVertices(positions_);
    if (!normals_.empty()) mesh->SetNormals(normals_);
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
}

void SkinnedMesh::LateUpdate() {
    if (!animator_) Refresh();
}

}  // namespace boleia
