// Mesh: triangles in the object's local space, kept in memory and uploaded to the GPU the
// first time the renderer draws them (and again after a change). Headless runs only ever hold
// the memory side, so builders and behaviours that reshape meshes work without a window.
//
// Submeshes split the index list into ranges; a renderer's material i paints submesh i.
// Winding: front faces are clockwise seen from outside, the engine's left-handed convention.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/math.h"

namespace boleia {

// An axis-aligned box in some space: centre and half size (extents).
struct Bounds {
    Vector3 center{0};
    Vector3 extents{0};
    Vector3 min() const { return center - extents; }
    Vector3 max() const { return center + extents; }
    static Bounds FromMinMax(const Vector3& lo, const Vector3& hi) {
        return {(lo + hi) * 0.5f, (hi - lo) * 0.5f};
    }
    // The box around this one carried through `m` (rotation, scale, translation).
    Bounds Transformed(const Matrix4& m) const;
};

class Mesh {
public:
    struct SubMesh {
        int firstIndex = 0;
        int indexCount = 0;
    };

    std::string name;

    Mesh();
    ~Mesh();
    Mesh(const Mesh& other);  // copies the data; the copy uploads its own buffers
    Mesh& operator=(const Mesh&) = delete;

    // Vertex data. Normals and uv may be empty (then flat-shaded up normals and zero uv are
    // uploaded); otherwise each must match the vertex count, or the mesh will not draw.
    const std::vector<Vector3>& vertices() const { return Settled().vertices_; }
    const std::vector<Vector3>& normals() const { return Settled().normals_; }
    const std::vector<Vector2>& uv() const { return Settled().uv_; }
    const std::vector<uint32_t>& indices() const { return Settled().indices_; }
    const std::vector<SubMesh>& subMeshes() const { return Settled().subMeshes_; }
    int subMeshCount() const { return int(Settled().subMeshes_.size()); }
    int vertexCount() const { return int(Settled().vertices_.size()); }
    int triangleCount() const { return int(Settled().indices_.size() / 3); }
    const Bounds& bounds() const { return Settled().bounds_; }

    void SetVertices(std::vector<Vector3> vertices);  // bounds follow
    void SetNormals(std::vector<Vector3> normals);
    void SetUV(std::vector<Vector2> uv);
    // One submesh holding all triangles; indices must stay below the vertex count.
    void SetTriangles(std::vector<uint32_t> indices);
    // Several submeshes, one index list each, concatenated in order.
    void SetSubMeshes(const std::vector<std::vector<uint32_t>>& lists);
    void Clear();
    void RecalculateNormals();  // smooth normals from the triangles, area-weighted
    void RecalculateBounds();

    // A change computed only when something first reads or changes the mesh (a skinned body
    // bends its vertices once per pose that is looked at, not once per frame). A later
    // deferred change replaces one that has not run yet; nullptr drops it.
    void SetDeferredUpdate(std::function<void(Mesh&)> update) { deferred_ = std::move(update); }
    bool hasDeferredUpdate() const { return bool(deferred_); }

    // False when the data cannot be drawn (mismatched counts, an index out of range); the
    // reason goes to *error. The renderer skips such a mesh and logs it once.
    bool Validate(std::string* error) const;

    // [SECTION] GPU side (the renderer's business)
    // Uploads when the data changed since the last upload or the context is new. Needs the
    // window's context current. Returns the vertex array name, 0 when the mesh is not drawable.
    uint32_t Upload();
    uint64_t version() const { return Settled().version_; }  // bumps on every change

private:
    void Touch() { ++version_; }
    // Runs the deferred change first, if one waits.
    const Mesh& Settled() const {
        if (deferred_) const_cast<Mesh*>(this)->RunDeferred();
        return *this;
    }
    void RunDeferred();
    void ReleaseGpu();

    std::vector<Vector3> vertices_;
    std::vector<Vector3> normals_;
    std::vector<Vector2> uv_;
    std::vector<uint32_t> indices_;
    std::vector<SubMesh> subMeshes_;
    Bounds bounds_;
    uint64_t version_ = 1;

    uint32_t vao_ = 0, vbo_ = 0, ibo_ = 0;
    uint64_t uploadedVersion_ = 0;
    uint64_t context_ = 0;  // generation of the context that owns the buffers
    bool reportedInvalid_ = false;
    std::function<void(Mesh&)> deferred_;
};

}  // namespace boleia
