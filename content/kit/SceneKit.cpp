// SceneKit: paints, parts, placed children and lights for the 3D scene builders.
#include "content/kit/SceneKit.h"

#include <cassert>

namespace boleia::kit {

// [SECTION] Paints
std::shared_ptr<Material> Paint(std::string name, Color color, float smoothness, float metallic) {
    // Each call makes a new material, so parts that should share one must be given the same
    // pointer.
    auto m = Material::Create("Standard");
    m->name = std::move(name);
    m->SetColor(color);
    m->SetFloat("_Smoothness", smoothness);
    m->SetFloat("_Metallic", metallic);
    return m;
}

std::shared_ptr<Material> LampPaint(std::string name, Color glass, Color glow, bool lit) {
    auto m = Paint(std::move(name), glass, 0.8f);
    // The glow colour is stored even for an unlit lamp, so turning the keyword on later is enough
    // to light it.
    m->SetColor("_EmissionColor", glow);
    if (lit) m->EnableKeyword("_EMISSION");
    return m;
}

std::shared_ptr<Material> UnlitPaint(std::string name, Color color) {
    auto m = Material::Create("Unlit");
    m->name = std::move(name);
    m->SetColor(color);
    return m;
}

// [SECTION] Children and parts
GameObject* ChildAtLocal(Transform* parent, std::string name, Vector3 localPosition) {
    // A null parent is a caller's error: the assert reports it in debug builds, and the next line
    // dereferences the pointer to reach the world.
    assert(parent && "ChildAtLocal needs a parent; make a root with World::CreateObject");
    GameObject* go = parent->world().CreateObject(std::move(name), parent);
    go->transform().localPosition = localPosition;
    return go;
}

GameObject* ChildAtWorld(Transform* parent, std::string name, Vector3 worldPosition) {
    assert(parent && "ChildAtWorld needs a parent; make a root with World::CreateObject");
    GameObject* go = parent->world().CreateObject(std::move(name), parent);
    // SetPosition takes world space, so it must follow the parenting; writing `localPosition` here
    // would add the parent's own placement.
    go->transform().SetPosition(worldPosition);
    return go;
}

MeshRenderer* PaintPart(GameObject& part, std::shared_ptr<Mesh> mesh,
                        std::vector<std::shared_ptr<Material>> materials, bool castShadows) {
    // Adds a new filter and renderer on each call, so use it once per object.
    part.AddComponent<MeshFilter>()->mesh = std::move(mesh);
    auto* renderer = part.AddComponent<MeshRenderer>();
    renderer->sharedMaterials = std::move(materials);
    renderer->castShadows = castShadows;
    return renderer;
}

GameObject* AddPart(Transform* parent, std::string name, std::shared_ptr<Mesh> mesh,
                    std::vector<std::shared_ptr<Material>> materials, Vector3 localPosition,
                    bool castShadows) {
    GameObject* go = ChildAtLocal(parent, std::move(name), localPosition);
    PaintPart(*go, std::move(mesh), std::move(materials), castShadows);
    return go;
}

GameObject* AddBox(Transform* parent, std::string name, std::shared_ptr<Mesh> unitBox, Vector3 size,
                   Vector3 localPosition, std::shared_ptr<Material> material) {
    GameObject* go =
        AddPart(parent, std::move(name), std::move(unitBox), {std::move(material)}, localPosition);
    // Since the cube measures 1 m, the size serves directly as the scale: {2, 1, 4} gives a box 2
    // x 1 x 4 m. Objects hung under the box inherit that stretch, so attach them to its parent
    // instead.
    go->transform().localScale = size;
    return go;
}

// [SECTION] Lights
Light* AddLight(GameObject& on, const LightDef& def) {
    // The values are copied, so changing `def` afterwards does not alter the light.
    auto* light = on.AddComponent<Light>();
    light->type = def.type;
    light->color = def.color;
    light->intensity = def.intensity;
    light->range = def.range;
    light->spotAngle = def.spotAngle;
    return light;
}

Light* AddLight(Transform* parent, std::string name, Vector3 localPosition, Vector3 localEuler,
                const LightDef& def) {
    GameObject* go = ChildAtLocal(parent, std::move(name), localPosition);
    // The angles are relative to the parent, so the light turns with it.
    go->transform().SetLocalEulerAngles(localEuler);
    return AddLight(*go, def);
}

}  // namespace boleia::kit
