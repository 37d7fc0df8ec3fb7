// The menu showcase: ground, turntable, a truck made of boxes and cylinders, sun, headlights.
#include "content/scenes/MenuShowcase.h"

#include "core/GameNames.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/mesh_builder.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_settings.h"

namespace boleia {
namespace {

// Turns its object about its up axis at a steady rate (the turntable, the beacon's mirror).
class Spinner : public Behaviour {
public:
    float degreesPerSecond = 10;
    void Update() override { transform().Rotate({0, degreesPerSecond * time().deltaTime, 0}); }
    BOLEIA_FIELDS(Spinner, degreesPerSecond)
};

struct Paints {
    std::shared_ptr<Material> cab, chassis, body, glass, tyre, rim, chrome, headlamp, taillamp,
        beacon, ground, turntable, stripe;
};

std::shared_ptr<Material> Paint(const char* name, Color color, float smoothness = 0.3f,
                                float metallic = 0) {
    auto m = Material::Create("Standard");
    m->name = name;
    m->SetColor(color);
    m->SetFloat("_Smoothness", smoothness);
    m->SetFloat("_Metallic", metallic);
    return m;
}

std::shared_ptr<Material> Lamp(const char* name, Color glass, Color glow) {
    auto m = Paint(name, glass, 0.8f);
    m->SetColor("_EmissionColor", glow);
    m->EnableKeyword("_EMISSION");
    return m;
}

Paints MakePaints() {
    Paints p;
    p.cab = Paint("Cabine", {0.72f, 0.08f, 0.06f, 1}, 0.75f, 0.3f);
    p.chassis = Paint("Chassi", {0.10f, 0.10f, 0.11f, 1}, 0.2f);
    p.body = Paint("Bau", {0.92f, 0.92f, 0.90f, 1}, 0.45f);
    p.stripe = Paint("Faixa", {0.98f, 0.70f, 0.10f, 1}, 0.5f);
    p.glass = Paint("Vidro", {0.05f, 0.08f, 0.10f, 1}, 0.95f, 0.6f);
    p.tyre = Paint("Pneu", {0.05f, 0.05f, 0.05f, 1}, 0.1f);
    p.rim = Paint("Roda", {0.75f, 0.76f, 0.78f, 1}, 0.8f, 0.9f);
    p.chrome = Paint("Cromado", {0.8f, 0.8f, 0.82f, 1}, 0.9f, 1);
    p.headlamp = Lamp("Farol", {1, 1, 0.95f, 1}, {2.5f, 2.4f, 2.0f, 1});
    p.taillamp = Lamp("Lanterna", {0.6f, 0.02f, 0.02f, 1}, {1.6f, 0.05f, 0.02f, 1});
    p.beacon = Lamp("Giroflex", {1, 0.55f, 0.05f, 1}, {2.2f, 1.0f, 0.05f, 1});
    p.ground = Paint("Asfalto", {0.22f, 0.23f, 0.25f, 1}, 0.15f);
    p.turntable = Paint("Plataforma", {0.33f, 0.35f, 0.38f, 1}, 0.5f, 0.4f);
    return p;
}

GameObject* Part(World& world, Transform* parent, const char* name, std::shared_ptr<Mesh> mesh,
                 std::vector<std::shared_ptr<Material>> materials, Vector3 position,
                 Vector3 euler = Vector3(0)) {
    GameObject* go = world.CreateObject(name, parent);
    go->transform().localPosition = position;
    go->transform().SetLocalEulerAngles(euler);
    go->AddComponent<MeshFilter>()->mesh = std::move(mesh);
    go->AddComponent<MeshRenderer>()->sharedMaterials = std::move(materials);
    return go;
}

}  // namespace

struct ShowcaseTruckKit {
    Paints paints;
    std::shared_ptr<Mesh> box = MeshBuilder::Box(Vector3(1));  // scaled to each part's size
    std::shared_ptr<Mesh> wheel = MeshBuilder::Wheel(0.52f, 0.38f, 28);
    std::shared_ptr<Mesh> beacon = MeshBuilder::Cylinder(0.16f, 0.18f, 16);
};

namespace {

GameObject* BoxPart(World& world, Transform* parent, const ShowcaseTruckKit& kit, const char* name,
                    Vector3 size, Vector3 position, std::shared_ptr<Material> material) {
    GameObject* go = Part(world, parent, name, kit.box, {std::move(material)}, position);
    go->transform().localScale = size;
    return go;
}

Light* AddLight(GameObject* go, LightType type, Color color, float intensity, float range,
                float spotAngle = 30) {
    auto* light = go->AddComponent<Light>();
    light->type = type;
    light->color = color;
    light->intensity = intensity;
    light->range = range;
    light->spotAngle = spotAngle;
    return light;
}

}  // namespace

std::shared_ptr<const ShowcaseTruckKit> MakeShowcaseTruckKit() {
    auto kit = std::make_shared<ShowcaseTruckKit>();
    kit->paints = MakePaints();
    return kit;
}

GameObject* BuildShowcaseTruck(World& world, Transform* parent, const ShowcaseTruckKit& kit) {
    const Paints& p = kit.paints;
    GameObject* truck = world.CreateObject("CaminhaoVitrine", parent);
    Transform* t = &truck->transform();

    // Chassis rails, cab and box body.
    BoxPart(world, t, kit, "Chassi", {1.1f, 0.35f, 7.6f}, {0, 0.85f, -0.3f}, p.chassis);
    BoxPart(world, t, kit, "ParaChoque", {2.5f, 0.45f, 0.3f}, {0, 0.75f, 3.7f}, p.chrome);
    BoxPart(world, t, kit, "Cabine", {2.5f, 2.3f, 2.1f}, {0, 2.2f, 2.55f}, p.cab);
    BoxPart(world, t, kit, "Defletor", {2.3f, 0.5f, 1.4f}, {0, 3.55f, 2.3f}, p.cab);
    BoxPart(world, t, kit, "Parabrisa", {2.3f, 0.95f, 0.06f}, {0, 2.75f, 3.61f}, p.glass);
    BoxPart(world, t, kit, "Grade", {1.6f, 0.8f, 0.06f}, {0, 1.55f, 3.61f}, p.chrome);
    for (float side : {-1.f, 1.f}) {
        BoxPart(world, t, kit, side < 0 ? "JanelaEsquerda" : "JanelaDireita", {0.06f, 0.8f, 1.1f},
                {side * 1.26f, 2.8f, 2.85f}, p.glass);
        // Mirrors on arms ahead of the doors.
        BoxPart(world, t, kit, "BracoRetrovisor", {0.35f, 0.06f, 0.06f},
                {side * 1.42f, 2.9f, 3.45f}, p.chassis);
        BoxPart(world, t, kit, side < 0 ? "RetrovisorEsquerdo" : "RetrovisorDireito",
                {0.12f, 0.55f, 0.28f}, {side * 1.62f, 2.75f, 3.45f}, p.chassis);
    }
    BoxPart(world, t, kit, "Bau", {2.6f, 2.8f, 5.0f}, {0, 2.6f, -1.35f}, p.body);
    BoxPart(world, t, kit, "FaixaBau", {2.62f, 0.25f, 5.02f}, {0, 1.55f, -1.35f}, p.stripe);
    BoxPart(world, t, kit, "TanqueCombustivel", {0.5f, 0.55f, 1.2f}, {-0.9f, 0.8f, 0.9f}, p.chrome);

    // Six wheels: one steering axle, two driven.
    const auto& wheel = kit.wheel;
    int n = 0;
    for (float z : {2.6f, -1.9f, -3.1f})
        for (float side : {-1.f, 1.f}) {
            std::string name = "Roda" + std::to_string(n++);
            Part(world, t, name.c_str(), wheel, {p.tyre, p.rim}, {side * 1.08f, 0.52f, z});
        }

    // Headlights with real spot lights, tail lamps, and the beacon on the roof.
    for (float side : {-1.f, 1.f}) {
        GameObject* head = BoxPart(world, t, kit, side < 0 ? "FarolEsquerdo" : "FarolDireito",
                                   {0.42f, 0.22f, 0.08f}, {side * 0.92f, 1.22f, 3.62f}, p.headlamp);
        // On the truck, not the scaled lamp glass, so the beam keeps its own shape.
        GameObject* beam = world.CreateObject("LuzFarol", t);
        beam->transform().localPosition = head->transform().localPosition + Vector3(0, 0, 0.1f);
        beam->transform().SetLocalEulerAngles({6, side * 4, 0});
        AddLight(beam, LightType::Spot, {1, 0.96f, 0.86f, 1}, 3.5f, 30, 55);
        BoxPart(world, t, kit, side < 0 ? "LanternaEsquerda" : "LanternaDireita",
                {0.3f, 0.2f, 0.06f}, {side * 1.1f, 1.25f, -3.87f}, p.taillamp);
    }
    GameObject* beacon = Part(world, t, "Giroflex", kit.beacon, {p.beacon}, {0, 3.9f, 2.3f});
    GameObject* spin = world.CreateObject("GiroflexLuz", &beacon->transform());
    spin->AddComponent<Spinner>()->degreesPerSecond = 360;
    GameObject* glow = world.CreateObject("Luz", &spin->transform());
    glow->transform().localPosition = {0, 0, 0.4f};
    AddLight(glow, LightType::Point, {1, 0.55f, 0.1f, 1}, 1.6f, 5);
    return truck;
}

void AddMenuShowcase(World& world) {
    world.BeginBuild();
    const Paints p = MakePaints();
    GameObject* root = world.CreateObject("MenuShowcase");
    Transform* r = &root->transform();

    GameObject* ground =
        Part(world, r, "Chao", MeshBuilder::Plane(400, 400, 8, 8), {p.ground}, {0, 0, 0});
    ground->GetComponent<MeshRenderer>()->castShadows = false;
    GameObject* table = Part(world, r, "Plataforma", MeshBuilder::Cylinder(5.2f, 0.2f, 48),
                             {p.turntable}, {0, 0.1f, 0});
    table->AddComponent<Spinner>()->degreesPerSecond = 9;
    GameObject* truck = BuildShowcaseTruck(world, &table->transform(), *MakeShowcaseTruckKit());
    truck->transform().localPosition = {0, 0.1f, 0};
    truck->transform().SetLocalEulerAngles({0, -35, 0});

    GameObject* sunObject = world.CreateObject("Sol", r);
    sunObject->transform().SetLocalEulerAngles({38, -40, 0});
    Light* sun = AddLight(sunObject, LightType::Directional, {1, 0.93f, 0.82f, 1}, 1.1f, 0);
    sun->shadows = LightShadows::Soft;
    sun->shadowStrength = 0.8f;

    GameObject* volume = world.CreateObject("Global Volume", r);
    volume->AddComponent<PostProcessVolume>()->SetEnabled(false);

    // The menu's camera if it has one: its lens shift is the tabs' glide.
    GameObject* cameraObject = world.FindWithTag(names::kMainCamera);
    Camera* camera = cameraObject ? cameraObject->GetComponent<Camera>() : nullptr;
    if (!camera) {
        cameraObject = world.CreateObject("MainCamera");
        cameraObject->tag = std::string(names::kMainCamera);
        camera = cameraObject->AddComponent<Camera>();
    }
    // Framed so the truck stands in the lower right, the part the menu's cards leave free.
    cameraObject->transform().SetPosition({-9, 5, -19});
    cameraObject->transform().LookAt({-6.4f, 4.2f, 2.5f});
    camera->clearFlags = CameraClearFlags::Skybox;
    camera->fieldOfView = 45;
    camera->nearClipPlane = 0.3f;
    camera->farClipPlane = 600;

    // The 3D view takes the painted backdrop's place (the title stays on the canvas).
    if (GameObject* backdrop = world.Find("MenuCanvas/Fundo")) backdrop->SetActive(false);
    world.EndBuild();
}

}  // namespace boleia
