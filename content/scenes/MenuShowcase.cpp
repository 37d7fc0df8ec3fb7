// The menu showcase: ground, turntable, a truck made of boxes and cylinders, sun, headlights.
#include "content/scenes/MenuShowcase.h"

#include "content/kit/SceneKit.h"
#include "controls/Spinner.h"
#include "core/GameNames.h"
#include "platform/render/camera.h"
#include "platform/render/light.h"
#include "platform/render/mesh_builder.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_settings.h"

namespace boleia {
namespace {

// Builds the menu's 3D view out of primitive meshes. MakePaints creates the materials,
// MakeShowcaseTruckKit joins them with the meshes, and BuildShowcaseTruck places one truck from
// such a kit without changing it. AddMenuShowcase stands a truck on a turning platform, adds the
// sun and a disabled post-processing volume, and aims the camera. Truck parts are given in the
// truck's own space, so moving or turning its root carries lamps and lights along.
struct Paints {
    std::shared_ptr<Material> cab, chassis, body, glass, tyre, rim, chrome, headlamp, taillamp,
        beacon, ground, turntable, stripe;
};

// Each call creates a fresh set of materials. Sharing between trucks comes from passing one kit
// around, not from calling this again.
Paints MakePaints() {
    Paints p;
    p.cab = kit::Paint("Cabine", {0.72f, 0.08f, 0.06f, 1}, 0.75f, 0.3f);
    p.chassis = kit::Paint("Chassi", {0.10f, 0.10f, 0.11f, 1}, 0.2f);
    p.body = kit::Paint("Bau", {0.92f, 0.92f, 0.90f, 1}, 0.45f);
    p.stripe = kit::Paint("Faixa", {0.98f, 0.70f, 0.10f, 1}, 0.5f);
    p.glass = kit::Paint("Vidro", {0.05f, 0.08f, 0.10f, 1}, 0.95f, 0.6f);
    p.tyre = kit::Paint("Pneu", {0.05f, 0.05f, 0.05f, 1}, 0.1f);
    p.rim = kit::Paint("Roda", {0.75f, 0.76f, 0.78f, 1}, 0.8f, 0.9f);
    p.chrome = kit::Paint("Cromado", {0.8f, 0.8f, 0.82f, 1}, 0.9f, 1);
    p.headlamp = kit::LampPaint("Farol", {1, 1, 0.95f, 1}, {2.5f, 2.4f, 2.0f, 1}, true);
    p.taillamp = kit::LampPaint("Lanterna", {0.6f, 0.02f, 0.02f, 1}, {1.6f, 0.05f, 0.02f, 1}, true);
    p.beacon = kit::LampPaint("Giroflex", {1, 0.55f, 0.05f, 1}, {2.2f, 1.0f, 0.05f, 1}, true);
    p.ground = kit::Paint("Asfalto", {0.22f, 0.23f, 0.25f, 1}, 0.15f);
    p.turntable = kit::Paint("Plataforma", {0.33f, 0.35f, 0.38f, 1}, 0.5f, 0.4f);
    return p;
}

}  // namespace

// Callers see only a forward declaration and hold the kit through a shared pointer, so members can
// change here without touching them.
struct ShowcaseTruckKit {
    Paints paints;
    std::shared_ptr<Mesh> box = MeshBuilder::Box(Vector3(1));  // scaled to each part's size
    std::shared_ptr<Mesh> wheel = MeshBuilder::Wheel(0.52f, 0.38f, 28);
    std::shared_ptr<Mesh> beacon = MeshBuilder::Cylinder(0.16f, 0.18f, 16);
};

// Make one kit and reuse it for several trucks: every call creates new meshes and materials, and
// trucks from different kits share neither.
std::shared_ptr<const ShowcaseTruckKit> MakeShowcaseTruckKit() {
    auto truckKit = std::make_shared<ShowcaseTruckKit>();
    truckKit->paints = MakePaints();
    return truckKit;
}

GameObject* BuildShowcaseTruck(World& world, Transform* parent, const ShowcaseTruckKit& truckKit) {
    const Paints& p = truckKit.paints;
    GameObject* truck = world.CreateObject("CaminhaoVitrine", parent);
    Transform* t = &truck->transform();

    // Chassis rails, cab and box body.
    kit::AddBox(t, "Chassi", truckKit.box, {1.1f, 0.35f, 7.6f}, {0, 0.85f, -0.3f}, p.chassis);
    kit::AddBox(t, "ParaChoque", truckKit.box, {2.5f, 0.45f, 0.3f}, {0, 0.75f, 3.7f}, p.chrome);
    kit::AddBox(t, "Cabine", truckKit.box, {2.5f, 2.3f, 2.1f}, {0, 2.2f, 2.55f}, p.cab);
    kit::AddBox(t, "Defletor", truckKit.box, {2.3f, 0.5f, 1.4f}, {0, 3.55f, 2.3f}, p.cab);
    // The cab is 2.1 deep around z = 2.55, so its front face is at 3.60. The glass spans 3.58 to
    // 3.64: sunk in slightly, with 0.04 showing. The grille uses the same depth.
    kit::AddBox(t, "Parabrisa", truckKit.box, {2.3f, 0.95f, 0.06f}, {0, 2.75f, 3.61f}, p.glass);
    kit::AddBox(t, "Grade", truckKit.box, {1.6f, 0.8f, 0.06f}, {0, 1.55f, 3.61f}, p.chrome);
    for (float side : {-1.f, 1.f}) {
        // The cab's side is at 1.25 and the pane spans 1.23 to 1.29, so it shows just outside the
        // cab wall.
        kit::AddBox(t, side < 0 ? "JanelaEsquerda" : "JanelaDireita", truckKit.box,
                    {0.06f, 0.8f, 1.1f}, {side * 1.26f, 2.8f, 2.85f}, p.glass);
        // Mirrors on arms ahead of the doors.
        kit::AddBox(t, "BracoRetrovisor", truckKit.box, {0.35f, 0.06f, 0.06f},
                    {side * 1.42f, 2.9f, 3.45f}, p.chassis);
        kit::AddBox(t, side < 0 ? "RetrovisorEsquerdo" : "RetrovisorDireito", truckKit.box,
                    {0.12f, 0.55f, 0.28f}, {side * 1.62f, 2.75f, 3.45f}, p.chassis);
    }
    kit::AddBox(t, "Bau", truckKit.box, {2.6f, 2.8f, 5.0f}, {0, 2.6f, -1.35f}, p.body);
    // Slightly larger than the 2.6 by 5.0 body, so the stripe stands 0.01 proud on each side. With
    // equal sizes the faces would coincide and flicker.
    kit::AddBox(t, "FaixaBau", truckKit.box, {2.62f, 0.25f, 5.02f}, {0, 1.55f, -1.35f}, p.stripe);
    kit::AddBox(t, "TanqueCombustivel", truckKit.box, {0.5f, 0.55f, 1.2f}, {-0.9f, 0.8f, 0.9f},
                p.chrome);

    // Six wheels: one steering axle, two driven.
    const auto& wheel = truckKit.wheel;
    // Numbers run front to back, left before right: Roda0 and Roda1 are on the steering axle,
    // Roda4 and Roda5 on the last one.
    int n = 0;
    for (float z : {2.6f, -1.9f, -3.1f})
        for (float side : {-1.f, 1.f}) {
            // The centre height equals the wheel mesh's radius of 0.52, which puts the tyres
            // exactly on y = 0. Change both together.
            kit::AddPart(t, "Roda" + std::to_string(n++), wheel, {p.tyre, p.rim},
                         {side * 1.08f, 0.52f, z});
        }

    // Headlights with real spot lights, tail lamps, and the beacon on the roof.
    for (float side : {-1.f, 1.f}) {
        // The lamp's front face is at z = 3.66 and its light is placed at 3.72, just ahead of the
        // glass. Each beam dips 6 degrees and turns 4 degrees towards its own side.
        GameObject* head =
            kit::AddBox(t, side < 0 ? "FarolEsquerdo" : "FarolDireito", truckKit.box,
                        {0.42f, 0.22f, 0.08f}, {side * 0.92f, 1.22f, 3.62f}, p.headlamp);
        // On the truck, not the scaled lamp glass, so the beam keeps its own shape.
        kit::AddLight(t, "LuzFarol", head->transform().localPosition + Vector3(0, 0, 0.1f),
                      {6, side * 4, 0},
                      {.type = LightType::Spot,
                       .color = {1, 0.96f, 0.86f, 1},
                       .intensity = 3.5f,
                       .range = 30,
                       .spotAngle = 55});
        // The box body ends at z = -3.85; the lamp spans -3.84 to -3.90, so it touches the rear
        // wall and stands out by 0.05.
        kit::AddBox(t, side < 0 ? "LanternaEsquerda" : "LanternaDireita", truckKit.box,
                    {0.3f, 0.2f, 0.06f}, {side * 1.1f, 1.25f, -3.87f}, p.taillamp);
    }
    GameObject* beacon = kit::AddPart(t, "Giroflex", truckKit.beacon, {p.beacon}, {0, 3.9f, 2.3f});
    // An empty child does the turning while the beacon stays still. The light sits 0.4 off the
    // child's axis, so one turn per second sweeps it in a circle around the roof lamp.
    GameObject* spin = kit::ChildAtLocal(&beacon->transform(), "GiroflexLuz");
    spin->AddComponent<Spinner>()->degreesPerSecond = 360;
    kit::AddLight(
        &spin->transform(), "Luz", {0, 0, 0.4f}, Vector3(0),
        {.type = LightType::Point, .color = {1, 0.55f, 0.1f, 1}, .intensity = 1.6f, .range = 5});
    return truck;
}

// Everything is created between BeginBuild and EndBuild. There is no early return between them,
// and an added one would have to close the build first.
void AddMenuShowcase(World& world) {
    world.BeginBuild();
    const Paints p = MakePaints();
    GameObject* root = world.CreateObject("MenuShowcase");
    Transform* r = &root->transform();

    kit::AddPart(r, "Chao", MeshBuilder::Plane(400, 400, 8, 8), {p.ground}, {0, 0, 0}, false);
    GameObject* table = kit::AddPart(r, "Plataforma", MeshBuilder::Cylinder(5.2f, 0.2f, 48),
                                     {p.turntable}, {0, 0.1f, 0});
    // At 9 degrees per second a full turn takes 40 seconds. The truck is a child of the platform
    // and turns with it.
    table->AddComponent<Spinner>()->degreesPerSecond = 9;
    GameObject* truck = BuildShowcaseTruck(world, &table->transform(), *MakeShowcaseTruckKit());
    // The platform is 0.2 thick and centred at y = 0.1, so its top is at 0.2. A local offset of
    // 0.1 puts the truck's wheels on that surface.
    truck->transform().localPosition = {0, 0.1f, 0};
    truck->transform().SetLocalEulerAngles({0, -35, 0});

    Light* sun = kit::AddLight(r, "Sol", Vector3(0), {38, -40, 0},
                               {.type = LightType::Directional,
                                .color = {1, 0.93f, 0.82f, 1},
                                .intensity = 1.1f,
                                .range = 0});
    sun->shadows = LightShadows::Soft;
    sun->shadowStrength = 0.8f;

    GameObject* volume = world.CreateObject("Global Volume", r);
    volume->AddComponent<PostProcessVolume>()->SetEnabled(false);

    // The menu's camera if it has one: its lens shift is the tabs' glide.
    GameObject* cameraObject = world.FindWithTag(names::kMainCamera);
    // A tagged object without a Camera component counts as no camera, and a new object is made in
    // that case too.
    Camera* camera = cameraObject ? cameraObject->GetComponent<Camera>() : nullptr;
    if (!camera) {
        cameraObject = world.CreateObject("MainCamera");
        cameraObject->tag = std::string(names::kMainCamera);
        camera = cameraObject->AddComponent<Camera>();
    }
    // Framed so the truck stands in the lower right, the part the menu's cards leave free.
    cameraObject->transform().SetPosition({-9, 5, -19});
    // Aiming comes after placing, because the direction is worked out from the camera's current
    // position.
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
