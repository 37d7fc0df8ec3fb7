// What the map leaves on its objects for the renderer and the freight work: each road,
// city and terrain chunk's generated geometry, the road signs' texts, the depot sites and
// their yards.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "content/map/MapData.h"
#include "platform/core/object.h"

namespace boleia::content {

// The generated mesh of one chunk, in the chunk object's local space. The surface has a
// colour per vertex; lane markings are separate quads 3 cm above it (draw them after the
// surface). Front faces wind clockwise seen from above, as the engine's meshes do.
class RoadChunkGeometry : public Component {
public:
    std::string kind;  // "highway", "city" or "terrain"
    std::vector<Vector3> vertices, normals;
    std::vector<Color> colors;
    std::vector<uint32_t> indices;
    std::vector<Vector3> markingVertices;
    std::vector<Color> markingColors;
    std::vector<uint32_t> markingIndices;
    Vector3 boundsMin{0}, boundsMax{0};  // local, surface and markings, for culling

    int triangleCount() const { return int((indices.size() + markingIndices.size()) / 3); }
    bool WantsFrameHooks() const override { return false; }
    BOLEIA_FIELDS(RoadChunkGeometry, kind, boundsMin, boundsMax)
};

// A direction sign beside a highway: the panel faces the object's forward (+Z).
class RoadSign : public Component {
public:
    std::string highway;
    std::vector<std::string> texts;  // one per line, "Campinas 50 km"
    std::vector<SignLine> lines;
    float postHeightM = 3.2f;
    Vector3 panelSizeM{4.5f, 2.2f, 0.1f};

    bool WantsFrameHooks() const override { return false; }
    BOLEIA_FIELDS(RoadSign, highway, texts, postHeightM, panelSizeM)
};

// A place a depot can stand, on a city street; the freight work gives it a name and marker.
class DepotSite : public Component {
public:
    std::string id, city;
    std::string cityName;  // as players read it ("São Paulo")

    bool WantsFrameHooks() const override { return false; }
    BOLEIA_FIELDS(DepotSite, id, city, cityName)
};

// The depot's yard beside its site (see DepotYards.h), world positions: where the entry and
// destination markers go and the bay where a job's trailer stands.
class DepotYard : public Component {
public:
    Vector3 start{0}, finish{0}, trailerPosition{0}, kingpin{0};
    Quaternion trailerRotation = QuaternionIdentity();
    Vector3 laneDirection{0, 0, 1};
    Vector2 yardMin{0}, yardMax{0}, laneMin{0}, laneMax{0};

    bool WantsFrameHooks() const override { return false; }
    BOLEIA_FIELDS(DepotYard, start, finish, trailerPosition, trailerRotation, kingpin,
                  laneDirection)
};

}  // namespace boleia::content
