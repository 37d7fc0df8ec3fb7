// SceneKit: the steps every 3D scene builder shares — paints (materials), parts (objects that
// show a mesh), children placed at a local or at a world position, and lights. Builders call
// these instead of growing their own copies.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/world.h"
#include "platform/render/light.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"

namespace boleia::kit {

// [SECTION] Paints
// A lit ("Standard") material; smoothness and metallic from 0 to 1.
std::shared_ptr<Material> Paint(std::string name, Color color, float smoothness = 0.3f,
                                float metallic = 0);
// A lamp's glass: a smooth lit paint (0.8) that glows `glow` while its "_EMISSION" keyword is
// on, as a lights behaviour switches it; `lit` starts it glowing.
std::shared_ptr<Material> LampPaint(std::string name, Color glass, Color glow, bool lit);
// A flat colour that no light or shadow changes (markers, glowing posts).
std::shared_ptr<Material> UnlitPaint(std::string name, Color color);

// [SECTION] Children and parts
// A new child of `parent` at `localPosition`, in the parent's own space: the parent's
// rotation and scale apply to it.
GameObject* ChildAtLocal(Transform* parent, std::string name, Vector3 localPosition = Vector3(0));
// A new child of `parent` that stands at `worldPosition`, wherever the parent is and however
// it is turned.
GameObject* ChildAtWorld(Transform* parent, std::string name, Vector3 worldPosition);
// Makes `part` show `mesh`, submesh i painted with materials[i].
MeshRenderer* PaintPart(GameObject& part, std::shared_ptr<Mesh> mesh,
                        std::vector<std::shared_ptr<Material>> materials, bool castShadows = true);
// A new child at `localPosition` showing `mesh` (ChildAtLocal, then PaintPart).
GameObject* AddPart(Transform* parent, std::string name, std::shared_ptr<Mesh> mesh,
                    std::vector<std::shared_ptr<Material>> materials, Vector3 localPosition,
                    bool castShadows = true);
// A box part: `unitBox` (a 1 m cube that all the builder's boxes share, so that boxes painted
// alike draw as one instanced batch) scaled to `size` metres, centred at `localPosition`.
GameObject* AddBox(Transform* parent, std::string name, std::shared_ptr<Mesh> unitBox, Vector3 size,
                   Vector3 localPosition, std::shared_ptr<Material> material);

// [SECTION] Lights
// What a light is, filled from these defaults with designated initialisers:
// AddLight(*go, {.type = LightType::Spot, .intensity = 3.5f, .range = 30, .spotAngle = 55}).
struct LightDef {
    LightType type = LightType::Point;
    Color color = Color::White();
    float intensity = 1;   // multiplier of the colour; a sun about 1, headlights 2 to 4
    float range = 10;      // metres (spot and point lights)
    float spotAngle = 30;  // degrees, the full cone of a spot light
};
// A light on `on` itself.
Light* AddLight(GameObject& on, const LightDef& def);
// A light on a new child of `parent` at `localPosition`, turned by `localEuler` (degrees). A
// light under a scaled part (a lamp's glass) goes on the part's parent instead, beside it.
Light* AddLight(Transform* parent, std::string name, Vector3 localPosition, Vector3 localEuler,
                const LightDef& def);

}  // namespace boleia::kit
