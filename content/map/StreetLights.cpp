// Street lights: posts built from boxes, placed along city streets and around depot yards.
#include "content/map/StreetLights.h"

#include <cmath>
#include <string>

#include "content/kit/SceneKit.h"
#include "jobs/DepotYard.h"
#include "platform/render/mesh_builder.h"

namespace boleia::content {

// Builds lamp posts from one shared box and two shared paints, and lays them out over a map.
// AddMapStreetLights puts the StreetLightSwitch on the root, makes the parts once, then places
// posts through AddStreetLight along city streets and through AddStreetLightsAround, which calls
// AddStreetLight in turn, around depots. Each post adds its own light to the switch, while the
// head paint is handed over once. The yards must already stand under the root's "Depots" child
// when this runs, or they get no posts.
StreetLightParts MakeStreetLightParts() {
    StreetLightParts p;
    p.box = MeshBuilder::Box(Vector3(1));
    p.post = kit::Paint("Poste", {0.45f, 0.46f, 0.48f, 1}, 0.4f, 0.5f);
    p.head = kit::LampPaint("LuzPoste", {0.95f, 0.90f, 0.75f, 1}, {3.0f, 2.6f, 1.8f, 1}, false);
    return p;
}

GameObject* AddStreetLight(Transform* parent, const StreetLightParts& parts,
                           StreetLightSwitch& lights, Vector3 foot, Vector3 towardRoad) {
    towardRoad.y = 0;
    // A zero or purely vertical direction has no heading left once flattened, and normalizing it
    // would divide by zero; such a post faces +X.
    if (glm::length(towardRoad) < 1e-4f) towardRoad = {1, 0, 0};
    towardRoad = glm::normalize(towardRoad);
    GameObject* post = kit::ChildAtWorld(parent, "Poste", foot);
    // Yaw is measured from +Z: a road towards +X gives atan2(1, 0) = 90 degrees, which swings the
    // arm, modelled along +Z, onto +X.
    post->transform().SetRotation(
        glm::angleAxis(std::atan2(towardRoad.x, towardRoad.z), Vector3(0, 1, 0)));  // +Z along it
    Transform* t = &post->transform();
    const float h = kStreetLightHeightM;
    kit::AddBox(t, "Haste", parts.box, {0.16f, h, 0.16f}, {0, h / 2, 0}, parts.post);
    kit::AddBox(t, "Braco", parts.box, {0.1f, 0.1f, 1.6f}, {0, h - 0.05f, 0.75f}, parts.post);
    kit::AddBox(t, "Luminaria", parts.box, {0.35f, 0.12f, 0.6f}, {0, h - 0.15f, 1.45f}, parts.head);
    // The light sits at 6.6 m, just below the head, whose underside is at 7 - 0.15 - 0.06 = 6.79
    // m.
    Light* light = kit::AddLight(t, "Luz", {0, h - 0.4f, 1.45f}, Vector3(0),
                                 {.type = LightType::Point,
                                  .color = {1.0f, 0.85f, 0.6f, 1},
                                  .intensity = 2.2f,
                                  .range = kStreetLightRangeM});
    // A lamp added while the switch is already lit starts on, in step with the others.
    light->SetEnabled(lights.lit);
    lights.lamps.push_back(light);
    return post;
}

GameObject* AddStreetLightsAround(Transform* parent, const char* name,
                                  const StreetLightParts& parts, StreetLightSwitch& lights,
                                  Vector3 center, float radiusM, int count) {
    GameObject* group = kit::ChildAtWorld(parent, name, center);
    for (int i = 0; i < count; ++i) {
        // The half step turns the ring off the axes: four posts stand at 45, 135, 225 and 315
        // degrees, so a 16 m radius puts each about 11.3 m out on both X and Z.
        const float a = 6.2831853f * (float(i) + 0.5f) / float(std::max(1, count));
        const Vector3 out{std::sin(a), 0, std::cos(a)};
        AddStreetLight(&group->transform(), parts, lights, center + out * radiusM, -out);
    }
    return group;
}

int AddMapStreetLights(GameObject& mapRoot, const MapLayout& layout, MapDetailCulling& culling) {
    auto* lights = mapRoot.AddComponent<StreetLightSwitch>();
    const StreetLightParts parts = MakeStreetLightParts();
    // All heads share this one material, so the switch needs a single pointer for their glow.
    lights->glow = parts.head;
    int count = 0;
    constexpr float kDrawM = 1200;
    // Cities: a post beside every other crossing, on the corner, its arm over the street.
    for (const CityLayout& c : layout.cities) {
        GameObject* group =
            kit::ChildAtWorld(&mapRoot.transform(), "PostesCidade_" + c.id, c.center);
        int n = 0;
        for (const auto& street : c.streets)
            for (size_t i = 0; i < street.size(); i += 2) {
                // The street's direction at a crossing runs from the previous point to the next,
                // and at either end uses the one neighbour there is; a street of a single point
                // counts as running along +X.
                Vector3 along = street.size() > 1 ? street[std::min(i + 1, street.size() - 1)] -
                                                        street[i > 0 ? i - 1 : 0]
                                                  : Vector3(1, 0, 0);
                along.y = 0;
                // Neighbours at the same spot on the ground give no direction, so that crossing
                // gets no post and is not counted.
                if (glm::length(along) < 1e-4f) continue;
                // For a street along +Z, side is +X: a crossing at the origin puts the foot at (6,
                // 0, -8) with the arm towards -X.
                const Vector3 side = glm::normalize(glm::cross(Vector3(0, 1, 0), along));
                // 6 m off the centre line and 8 m before the crossing: clear of the junction.
                const Vector3 foot = street[i] + side * 6.f - glm::normalize(along) * 8.f;
                AddStreetLight(&group->transform(), parts, *lights, foot, -side);
                ++n;
            }
        culling.groups.push_back(
            {group, c.center, std::max(c.halfWidth, c.halfDepth) + 20, kDrawM, -1});
        count += n;
    }
    // Depot yards: four posts around each.
    if (Transform* depots = mapRoot.transform().Find("Depots"))
        for (DepotYard* yard : depots->gameObject().GetComponentsInChildren<DepotYard>(true)) {
            const Vector3 centre = (yard->kingpin + yard->start) * 0.5f;
            GameObject* group = AddStreetLightsAround(&mapRoot.transform(), "PostesDeposito", parts,
                                                      *lights, centre, 16, 4);
            // The 20 m radius covers the 16 m ring of posts, whose arms point inwards, with 4 m to
            // spare.
            culling.groups.push_back({group, centre, 20, kDrawM, -1});
            count += 4;
        }
    return count;
}

}  // namespace boleia::content
