// Mesh: vertex data, bounds, normals, validation and the lazy GPU upload.
#include "platform/render/mesh.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "platform/core/log.h"
#include "platform/render/gl.h"

namespace boleia {
namespace gl = render::gl;

Bounds Bounds::Transformed(const Matrix4& m) const {
    // Arvo's method: the new extents are the absolute matrix applied to the old ones.
    Vector3 c = Vector3(m * Vector4(center, 1));
    Vector3 e(0);
    // The matrix is indexed column first. Extents (2, 1, 1) turned 90 degrees about z become (1,
    // 2, 1); without the absolute value the -1 in that rotation would give a negative half size.
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) e[row] += std::abs(m[col][row]) * extents[col];
    return {c, e};
}

Mesh::Mesh() = default;

Mesh::~Mesh() {
    ReleaseGpu();
}

// Members initialise in declaration order and name comes first, so settling there happens before
// any vertex data is copied. Buffer names and versions keep their defaults, so the copy never
// shares GL objects with the source.
Mesh::Mesh(const Mesh& other)
    : name((other.Settled(), other.name)),  // a deferred change is part of what is copied
      vertices_(other.vertices_),
      normals_(other.normals_),
      uv_(other.uv_),
      indices_(other.indices_),
      subMeshes_(other.subMeshes_),
      bounds_(other.bounds_) {}

void Mesh::SetVertices(std::vector<Vector3> vertices) {
    // A waiting change must run before new data goes in; left waiting, it would run at the next
    // read and could overwrite these vertices. The other setters settle first for the same reason.
    Settled();
    vertices_ = std::move(vertices);
    RecalculateBounds();
    Touch();
}

void Mesh::SetNormals(std::vector<Vector3> normals) {
    Settled();
    normals_ = std::move(normals);
    Touch();
}

void Mesh::SetUV(std::vector<Vector2> uv) {
    Settled();
    uv_ = std::move(uv);
    Touch();
}

void Mesh::SetTriangles(std::vector<uint32_t> indices) {
    Settled();
    indices_ = std::move(indices);
    subMeshes_ = {{0, int(indices_.size())}};
    Touch();
}

void Mesh::SetSubMeshes(const std::vector<std::vector<uint32_t>>& lists) {
    Settled();
    indices_.clear();
    subMeshes_.clear();
    for (const auto& list : lists) {
        // The start is taken before the append: lists of 6 and 3 indices give ranges {0, 6} and
        // {6, 3}. An empty list still gets a range, so later submeshes keep their material number.
        subMeshes_.push_back({int(indices_.size()), int(list.size())});
        indices_.insert(indices_.end(), list.begin(), list.end());
    }
    Touch();
}

void Mesh::Clear() {
    deferred_ = nullptr;  // nothing left for it to change
    vertices_.clear();
    normals_.clear();
    uv_.clear();
    indices_.clear();
    subMeshes_.clear();
    bounds_ = {};
    Touch();
}

void Mesh::RecalculateNormals() {
    Settled();
    std::vector<Vector3> n(vertices_.size(), Vector3(0));
    for (size_t i = 0; i + 2 < indices_.size(); i += 3) {
        uint32_t a = indices_[i], b = indices_[i + 1], c = indices_[i + 2];
        // Validate has not necessarily run yet, so a triangle with a bad index is skipped rather
        // than read out of bounds.
        if (a >= vertices_.size() || b >= vertices_.size() || c >= vertices_.size()) continue;
        // Front faces wind clockwise seen from outside in a left-handed space, which makes
        // this cross product point outwards; its length weights by area.
        Vector3 face = glm::cross(vertices_[b] - vertices_[a], vertices_[c] - vertices_[a]);
        n[a] += face, n[b] += face, n[c] += face;
    }
    for (Vector3& v : n) {
        float len = glm::length(v);
        // A vertex that no triangle uses, or whose faces cancel out, has no direction; it gets the
        // up vector instead of a division by zero.
        v = len > 1e-12f ? v / len : Vector3(0, 1, 0);
    }
    normals_ = std::move(n);
    Touch();
}

void Mesh::RunDeferred() {
    // The member is emptied before the call because the update works through setters and accessors
    // that call Settled, which would otherwise start it again without end. An update queued from
    // inside the call is kept for the next read.
    std::function<void(Mesh&)> update = std::move(deferred_);
    deferred_ = nullptr;
    update(*this);
}

void Mesh::RecalculateBounds() {
    Settled();
    // An empty mesh gets a zero box at the origin, and the first vertex read below needs at least
    // one to exist.
    if (vertices_.empty()) {
        bounds_ = {};
        return;
    }
    // Plain comparisons: skinned bodies come through here every pose.
    float lo[3] = {vertices_[0].x, vertices_[0].y, vertices_[0].z};
    float hi[3] = {lo[0], lo[1], lo[2]};
    for (const Vector3& v : vertices_) {
        const float p[3] = {v.x, v.y, v.z};
        for (int k = 0; k < 3; ++k) {
            if (p[k] < lo[k]) lo[k] = p[k];
            if (p[k] > hi[k]) hi[k] = p[k];
        }
    }
    bounds_ = Bounds::FromMinMax({lo[0], lo[1], lo[2]}, {hi[0], hi[1], hi[2]});
}

bool Mesh::Validate(std::string* error) const {
    Settled();
    auto fail = [&](std::string why) {
        if (error) *error = "mesh '" + name + "': " + why;
        return false;
    };
    size_t n = vertices_.size();
    if (!normals_.empty() && normals_.size() != n)
        return fail(std::to_string(normals_.size()) + " normals for " + std::to_string(n) +
                    " vertices");
    if (!uv_.empty() && uv_.size() != n)
        return fail(std::to_string(uv_.size()) + " uv for " + std::to_string(n) + " vertices");
    if (indices_.size() % 3 != 0) return fail("index count is not a multiple of 3");
    for (uint32_t i : indices_)
        if (i >= n) return fail("index " + std::to_string(i) + " out of range");
    // A good total can hide a bad split: lists of 4 and 5 indices add up to 9, yet each cuts a
    // triangle apart.
    for (const SubMesh& s : subMeshes_)
        if (s.indexCount % 3 != 0) return fail("a submesh's index count is not a multiple of 3");
    return true;
}

// [SECTION] GPU side
namespace {
// Interleaved layout that the attribute pointers in Upload describe: position at byte 0, normal at
// 12, uv at 24, 32 bytes in all. Reordering fields also means changing the float counts and
// offsets there.
struct PackedVertex {
    float px, py, pz, nx, ny, nz, u, v;
};
}  // namespace

uint32_t Mesh::Upload() {
    Settled();
    if (gl::ContextGeneration() == 0 || vertices_.empty() || indices_.empty()) return 0;
    // Old names are forgotten, not deleted, since the new context may use the same numbers for
    // other objects. Version 0 never matches, as version_ starts at 1.
    if (context_ != gl::ContextGeneration()) {
        vao_ = vbo_ = ibo_ = 0;  // names of a context that is gone
        uploadedVersion_ = 0;
    }
    if (uploadedVersion_ == version_ && vao_) return vao_;
    std::string error;
    if (!Validate(&error)) {
        // Logged once per bad spell: the flag clears when the data validates again, so a later
        // breakage is reported anew.
        if (!reportedInvalid_) Log::Error("[RENDER] " + error);
        reportedInvalid_ = true;
        return 0;
    }
    reportedInvalid_ = false;
    if (!vao_) {
        context_ = gl::ContextGeneration();
        gl::api.GenVertexArrays(1, &vao_);
        gl::api.GenBuffers(1, &vbo_);
        gl::api.GenBuffers(1, &ibo_);
    }
    std::vector<PackedVertex> packed(vertices_.size());
    for (size_t i = 0; i < vertices_.size(); ++i) {
        Vector3 n = normals_.empty() ? Vector3(0, 1, 0) : normals_[i];
        Vector2 t = uv_.empty() ? Vector2(0) : uv_[i];
        packed[i] = {vertices_[i].x, vertices_[i].y, vertices_[i].z, n.x, n.y, n.z, t.x, t.y};
    }
    // The vertex array is bound first because it records the index buffer binding and the
    // attribute setup that follow.
    gl::api.BindVertexArray(vao_);
    gl::api.BindBuffer(GL_ARRAY_BUFFER, vbo_);
    gl::api.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(packed.size() * sizeof(PackedVertex)),
                       packed.data(), GL_STATIC_DRAW);
    gl::api.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    gl::api.BufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices_.size() * sizeof(uint32_t)),
                       indices_.data(), GL_STATIC_DRAW);
    const GLsizei stride = sizeof(PackedVertex);
    gl::api.EnableVertexAttribArray(0);
    gl::api.VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    gl::api.EnableVertexAttribArray(1);
    gl::api.VertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                                reinterpret_cast<void*>(offsetof(PackedVertex, nx)));
    gl::api.EnableVertexAttribArray(2);
    gl::api.VertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride,
                                reinterpret_cast<void*>(offsetof(PackedVertex, u)));
    gl::api.BindVertexArray(0);
    gl::api.BindBuffer(GL_ARRAY_BUFFER, 0);
    // Recorded last, so a mesh that failed validation is tried again on the next call.
    uploadedVersion_ = version_;
    return vao_;
}

void Mesh::ReleaseGpu() {
    // Deletes only in the context that made the names; in another they could belong to a different
    // object. Testing vao_ is enough, as all three are created together.
    if (vao_ && context_ == gl::ContextGeneration()) {
        gl::api.DeleteVertexArrays(1, &vao_);
        gl::api.DeleteBuffers(1, &vbo_);
        gl::api.DeleteBuffers(1, &ibo_);
    }
    vao_ = vbo_ = ibo_ = 0;
}

}  // namespace boleia
