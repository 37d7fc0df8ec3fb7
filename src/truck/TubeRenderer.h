// TubeRenderer: the mesh of a cable or hose, a closed tube of `_sides` around a path of
// points: a ring of radius `_radiusOne` around each point, across the path's direction there,
// with texture coordinates along it (MeshBuilder::BuildTube). The points are world positions,
// carried into this object's space when the mesh is rebuilt; the mesh is this object's own.
#pragma once

#include <memory>
#include <vector>

#include "platform/core/world.h"
#include "platform/render/mesh_renderer.h"

namespace boleia {

class TubeRenderer : public Behaviour {
public:
    std::vector<Vector3> _positions;  // the path, world space
    int _sides = 3;
    float _radiusOne = 0.02f;  // m
    std::shared_ptr<Mesh> mesh;
    Ref<MeshFilter> meshFilter;
    Ref<MeshRenderer> meshRenderer;

    void SetPositions(std::vector<Vector3> positions) { _positions = std::move(positions); }
    void Rebuild();

    void Awake() override;

    BOLEIA_FIELDS(TubeRenderer, _positions, _sides, _radiusOne, meshFilter, meshRenderer)

private:
    std::vector<Vector3> local_;
};

}  // namespace boleia
