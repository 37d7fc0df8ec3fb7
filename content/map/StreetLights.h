// StreetLights: lamp posts — a grey post, an arm over the road and a glowing head with a point
// light under it — for city streets and depot yards, and for whatever else wants them (tolls,
// fuel stations): AddStreetLight places one post, AddStreetLightsAround a ring of them.
// Every lamp joins the map's StreetLightSwitch, which lights them from dusk to dawn.
#pragma once

#include <memory>

#include "content/map/MapLayout.h"
#include "platform/core/world.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "road/MapDetailCulling.h"
#include "road/StreetLightSwitch.h"

namespace boleia::content {

inline constexpr float kStreetLightHeightM = 7;
inline constexpr float kStreetLightRangeM = 18;

// The shared meshes and paints of the posts; made once per map.
struct StreetLightParts {
    std::shared_ptr<Mesh> box;
    std::shared_ptr<Material> post, head;  // head: the switch toggles its glow
};
StreetLightParts MakeStreetLightParts();

// One post standing at `foot` (world), its arm reaching 1.5 m along `towardRoad` (flattened).
// The lamp registers with `lights` (off until it switches them on).
GameObject* AddStreetLight(Transform* parent, const StreetLightParts& parts,
                           StreetLightSwitch& lights, Vector3 foot, Vector3 towardRoad);
// `count` posts on a circle of `radiusM` around `center`, arms pointing inwards (a depot yard,
// a toll plaza, a fuel station's forecourt). Returns the group object holding them.
GameObject* AddStreetLightsAround(Transform* parent, const char* name,
                                  const StreetLightParts& parts, StreetLightSwitch& lights,
                                  Vector3 center, float radiusM, int count);

// Posts at the crossings of every city's streets and around every depot yard, one culling group
// per city and per depot; the switch goes on `mapRoot`. Returns how many posts were placed.
int AddMapStreetLights(GameObject& mapRoot, const MapLayout& layout, MapDetailCulling& culling);

}  // namespace boleia::content
