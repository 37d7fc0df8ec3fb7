// Building the map's objects: chunks with static colliders, signs, depots and the road graph.
#include "content/map/MapBuilder.h"

#include "content/kit/SceneKit.h"
#include "content/map/DepotYards.h"
#include "content/map/MapGeometry.h"
#include "content/map/MapLayout.h"
#include "content/map/MapMarkers.h"
#include "content/map/MapTraffic.h"
#include "content/map/MapVisuals.h"
#include "content/map/RoadServices.h"
#include "controls/DayLengthSetting.h"
#include "jobs/DepotSite.h"
#include "jobs/DepotYard.h"
#include "platform/core/log.h"
#include "platform/physics/physics.h"
#include "platform/render/light.h"
#include "platform/render/render_settings.h"
#include "platform/roads/road_network.h"
#include "platform/sky/sky_lighting.h"
#include "road/RoadChunkGeometry.h"
#include "road/RoadSign.h"

namespace boleia::content {

namespace {

// Adds only an empty child at the chunk's own origin. BuildMapWorld runs AddMapVisuals after all
// chunks stand, so nothing is drawn from here yet.
void AddVisual(GameObject& chunk) {
    kit::ChildAtLocal(&chunk.transform(), "Visual");
}

// Moves the vertex and index arrays into the collider, so the caller's mesh must not be used
// afterwards. The vertices are relative to the chunk object, as the builders are given its origin.
void AddMesh(GameObject& go, ColliderMesh&& mesh) {
    auto* collider = go.AddComponent<MeshCollider>();
    collider->vertices = std::move(mesh.vertices);
    collider->indices = std::move(mesh.indices);
    collider->friction = 1.0f;  // dry asphalt
}

// Cuts each centre line into runs of kHighwayChunkSamples segments, each run becoming one object
// with collider and geometry. A highway needs at least one centre point, since its object is
// placed at the first.
void BuildHighways(GameObject& root, const MapLayout& layout) {
    GameObject* roads = kit::ChildAtLocal(&root.transform(), "Roads");
    for (const HighwayLayout& h : layout.highways) {
        GameObject* road = kit::ChildAtWorld(&roads->transform(), h.id, h.centre.front());
        // Worked out once for the whole line, so two neighbouring chunks use the same side vector
        // at the sample they share.
        std::vector<Vector3> sides = SideVectors(h.centre);
        // Metres of centre line before the current chunk. It must carry on from chunk to chunk, so
        // it is reset per highway only.
        float walked = 0;
        // Index of the last sample, which is also the number of segments; a line of one point
        // therefore gets no chunks.
        const int last = int(h.centre.size()) - 1;
        for (int first = 0, index = 0; first < last; first += kHighwayChunkSamples, ++index) {
            // The end sample is included and is the next chunk's first, which leaves no gap. With
            // 25 samples and, say, 10 per chunk, the runs are 0-10, 10-20 and 20-24.
            int end = std::min(last, first + kHighwayChunkSamples);
            Vector3 origin = h.centre[size_t(first)];
            GameObject* chunk =
                kit::ChildAtWorld(&road->transform(), "Chunk" + std::to_string(index), origin);
            ColliderMesh mesh;
            auto* geo = chunk->AddComponent<RoadChunkGeometry>();
            geo->kind = "highway";
            BuildHighwayChunk(h, sides, first, end, origin, walked, mesh, *geo);
            AddMesh(*chunk, std::move(mesh));
            AddVisual(*chunk);
            // Added after the chunk is built, because BuildHighwayChunk expects the distance at
            // the chunk's start: the first one gets 0.
            for (int i = first; i < end; ++i)
                walked += glm::length(h.centre[size_t(i + 1)] - h.centre[size_t(i)]);
        }
    }
}

// A city is flat, so a single box serves as its collider instead of a triangle mesh; the generated
// geometry is for drawing.
void BuildCities(GameObject& root, const MapLayout& layout) {
    GameObject* cities = kit::ChildAtLocal(&root.transform(), "Cities");
    const float margin = layout.CityPlateMarginM();
    for (const CityLayout& c : layout.cities) {
        GameObject* city = kit::ChildAtWorld(&cities->transform(), c.id, c.center);
        auto* plate = city->AddComponent<BoxCollider>();
        // Full extents, while the layout stores halves: a half width of 400 m with a 10 m margin
        // makes a plate 820 m wide. The geometry below gets the same margin, so change both
        // together.
        plate->size = {2 * (c.halfWidth + margin), 1, 2 * (c.halfDepth + margin)};
        plate->center = {0, -0.5f, 0};  // top face at the city's height
        plate->friction = 1.0f;
        auto* geo = city->AddComponent<RoadChunkGeometry>();
        geo->kind = "city";
        BuildCityGeometry(c, layout.streetProfile, margin, c.center, *geo);
        AddVisual(*city);
    }
}

// Covers the field with square tiles, row by row along z. Each tile is placed by its lowest x/z
// corner at height 0, and its geometry is built relative to that point.
void BuildTerrain(GameObject& root, const TerrainField& field) {
    GameObject* terrain = kit::ChildAtLocal(&root.transform(), "Terrain");
    const float cell = TerrainField::kCellM;
    for (int cz = 0; cz < field.cellsZ(); cz += kTerrainTileCells)
        for (int cx = 0; cx < field.cellsX(); cx += kTerrainTileCells) {
            // The field's corner is a 2D vector, so its y is the world's z.
            Vector3 origin(field.minCorner().x + float(cx) * cell, 0,
                           field.minCorner().y + float(cz) * cell);
            // Names count tiles, not cells: with 10 cells to a side, the tile starting at cell 20,
            // 30 is Tile_2_3.
            GameObject* tile = kit::ChildAtWorld(&terrain->transform(),
                                                 "Tile_" + std::to_string(cx / kTerrainTileCells) +
                                                     "_" + std::to_string(cz / kTerrainTileCells),
                                                 origin);
            ColliderMesh mesh;
            auto* geo = tile->AddComponent<RoadChunkGeometry>();
            geo->kind = "terrain";
            BuildTerrainTile(field, cx, cz, kTerrainTileCells, origin, mesh, *geo);
            AddMesh(*tile, std::move(mesh));
            AddVisual(*tile);
        }
}

// Numbers the signs in layout order across all highways, so inserting a placement renames the
// objects that follow it.
void BuildSigns(GameObject& root, const MapLayout& layout) {
    GameObject* signs = kit::ChildAtLocal(&root.transform(), "Signs");
    int index = 0;
    for (const SignPlacement& s : layout.signs) {
        GameObject* go =
            kit::ChildAtWorld(&signs->transform(), "Sign" + std::to_string(index++), s.position);
        // LookAt wants a point, not a direction, hence the position plus the facing; this turns
        // the object's forward, and so the panel, that way.
        go->transform().LookAt(s.position + s.facing);
        auto* sign = go->AddComponent<RoadSign>();
        sign->highway = s.highway;
        sign->texts = s.texts;
        sign->lines = s.lines;
        auto* post = go->AddComponent<BoxCollider>();
        // Only the thin post collides; the panel has no collider. The box is centred on itself, so
        // it is lifted by half its height to stand on the ground: a 3.2 m post has its centre at
        // 1.6 m.
        post->size = {0.2f, sign->postHeightM, 0.2f};
        post->center = {0, sign->postHeightM / 2, 0};
        AddVisual(*go);
    }
}

// Relies on yards[i] belonging to layout.depots[i]. LayOutDepotYards keeps to that by adding one
// yard per depot in order and failing outright if one does not fit.
void BuildDepots(GameObject& root, const MapLayout& layout,
                 const std::vector<DepotYardLayout>& yards) {
    GameObject* depots = kit::ChildAtLocal(&root.transform(), "Depots");
    for (size_t i = 0; i < layout.depots.size(); ++i) {
        const DepotPlacement& d = layout.depots[i];
        GameObject* go = kit::ChildAtWorld(&depots->transform(), d.id, d.position);
        auto* site = go->AddComponent<DepotSite>();
        site->id = d.id;
        site->city = d.city;
        if (const CityLayout* city = layout.FindCity(d.city)) site->cityName = city->name;
        const DepotYardLayout& y = yards[i];
        auto* yard = go->AddComponent<DepotYard>();
        // These are world positions, not offsets from the depot object, so moving the object would
        // not move its yard.
        yard->start = y.start;
        yard->finish = y.finish;
        yard->trailerPosition = y.trailerPosition;
        yard->trailerRotation = y.trailerRotation;
        yard->kingpin = y.kingpin;
        yard->laneDirection = y.laneDirection;
        yard->yardMin = y.yard.min;
        yard->yardMax = y.yard.max;
        yard->laneMin = y.lane.min;
        yard->laneMax = y.lane.max;
    }
}

}  // namespace

// Everything that can fail runs before BeginBuild, so a false return leaves the world untouched
// and no return skips EndBuild. Put new checks above that line.
bool BuildMapWorld(World& world, const MapData& data, std::string& error) {
    MapLayout layout;
    if (!BuildMapLayout(data, layout, error)) return false;
    std::vector<DepotYardLayout> yards;
    if (!LayOutDepotYards(layout, yards, error)) return false;
    world.BeginBuild();
    GameObject* root = world.CreateObject(kMapRootName);
    auto* network = root->AddComponent<RoadNetwork>();
    network->graph = BuildRoadGraph(layout);
    network->kmScale = layout.kmScale;
    BuildCities(*root, layout);
    BuildHighways(*root, layout);
    // One terrain field serves both the tiles and the visuals, so the two work from the same
    // ground.
    TerrainField field(layout);
    BuildTerrain(*root, field);
    BuildSigns(*root, layout);
    BuildDepots(*root, layout, yards);
    // Comes after the chunk builders: by now the root holds each chunk's geometry and its empty
    // "Visual" child.
    AddMapVisuals(world, *root, layout, field);
    AddMapMarkers(*root, layout);
    AddMapRoadTraffic(world, *root, layout);
    AddRoadServices(*root, layout);  // tolls, fuel stations, speed cameras
    world.EndBuild();
    return true;
}

// The forgiving form: a failure is logged and the world simply has no map. Callers get no result
// to test.
void BuildMapWorld(World& world) {
    std::optional<MapData> data = LoadDefaultMapData();
    if (!data) return;  // already logged
    std::string error;
    if (!BuildMapWorld(world, *data, error)) Log::Error("[MAP] " + error);
}

// The sky and sun are added even when the map failed to build. BuildMapWorld closes its own build
// bracket, so a second one is opened here for these objects.
void AddMapWorld(World& world) {
    BuildMapWorld(world);
    world.BeginBuild();
    RenderSettings::Of(world);  // the sky writes its colours and ambient there
    GameObject* sunObject = world.CreateObject(kSunName);
    Light* sun = kit::AddLight(*sunObject, {.type = LightType::Directional});
    sun->shadows = LightShadows::Soft;
    GameObject* sky = world.CreateObject(kSkyName);
    auto* calendar = sky->AddComponent<SkyCalendar>();
    sky->AddComponent<DayLengthSetting>()->calendar = calendar;  // the stored day length
    auto* lighting = sky->AddComponent<SkyLighting>();
    lighting->calendar = calendar;
    lighting->sun = sun;
    world.EndBuild();
    // Must follow both the pointer assignments above and EndBuild, since it works through the
    // calendar and sun just linked.
    lighting->Apply();  // the first frame already shows the hour
}

}  // namespace boleia::content
