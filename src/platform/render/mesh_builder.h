// MeshBuilder: procedural meshes for props, vehicles built from primitives, roads and cables.
// All sizes in metres; every mesh gets normals and uv, and front faces wind clockwise seen
// from outside (the engine's convention), so lighting and culling work without extra steps.
#pragma once

#include <memory>
#include <span>

#include "platform/render/mesh.h"

namespace boleia::MeshBuilder {

// A box of `size` centred on `center`; each face has its own four vertices and 0..1 uv.
std::shared_ptr<Mesh> Box(Vector3 size, Vector3 center = Vector3(0));
// An upright (Y axis) cylinder centred on the origin, with caps. segments >= 3.
std::shared_ptr<Mesh> Cylinder(float radius, float height, int segments = 24);
// A wheel rolling about the X axis, centred on the origin, `width` across. Two submeshes:
// 0 the tyre (tread and sidewalls), 1 the rim discs (hubRatio of the radius) on both sides.
std::shared_ptr<Mesh> Wheel(float radius, float width, int segments = 24, float hubRatio = 0.6f);
// A flat rectangle in XZ facing +Y, centred on the origin, split into cells for lighting.
std::shared_ptr<Mesh> Plane(float width, float depth, int cellsX = 1, int cellsZ = 1);
// A flat strip `width` wide along a polyline (roads): u runs 0..1 across, v is the distance
// along in metres. `up` is the side the strip faces. Fewer than two points give an empty mesh.
std::shared_ptr<Mesh> Ribbon(std::span<const Vector3> points, float width,
                             Vector3 up = Vector3(0, 1, 0));
// A closed tube of `sides` around a path (cables, hoses): a ring of radius around each point,
// in the plane across the path direction there (the mean of the unit directions to the
// previous and next point); u runs around, v along in points. No end caps.
std::shared_ptr<Mesh> Tube(std::span<const Vector3> points, float radius, int sides = 3);
// The same into an existing mesh (behaviours that rebuild every frame reuse theirs).
void BuildTube(Mesh& mesh, std::span<const Vector3> points, float radius, int sides = 3);

}  // namespace boleia::MeshBuilder
