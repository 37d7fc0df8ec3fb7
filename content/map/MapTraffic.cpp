// The map's road traffic (spawner, models, night lamps) and its roadside props.
#include "content/map/MapTraffic.h"

#include <cmath>
#include <memory>
#include <string>

#include "content/kit/SceneKit.h"
#include "content/map/DepotYards.h"
#include "content/map/MapGeometry.h"
#include "content/map/SignText.h"
#include "core/GameNames.h"
#include "platform/physics/physics.h"
#include "platform/render/mesh_builder.h"
#include "road/CounterBoard.h"
#include "road/DerrubaPlaca.h"
#include "road/MapDetailCulling.h"
#include "road/PlayerAreaCounter.h"
#include "road/TrafficNightLights.h"
#include "road/TrafficSign.h"

namespace boleia::content {

namespace {

// [SECTION] Models
// What every model shares: one unit box, the wheel, the paints.
struct TrafficParts {
    std::shared_ptr<Mesh> box, wheel;
    std::vector<std::shared_ptr<Material>> bodyPaints;  // the colour range
    std::shared_ptr<Material> glass, tyre, rim, trim, headGlass, rearOff, busWhite, cargoBox;
    // The next body colour: models take turns through the range (not from the world's seeded
    // random source, which the rest of the game's seeded runs rely on).
    mutable unsigned nextPaint = 0;
};

// The prefabs fill this by position, so the order of the fields matters: metres for the first
// three, then kilograms, km/h and m/s².
struct Shape {
    float length, width, height, mass, maxKmh, accel;
};

// Wheels at `zs` (along the body), their tops tucked under the body.
void AddWheels(Transform* t, const TrafficParts& p, float halfTrack, float radius,
               std::initializer_list<float> zs) {
    int i = 0;
    for (float z : zs)
        for (float side : {-1.f, 1.f}) {
            // The hub sits one radius above the ground, so the tyre just touches y = 0. The
            // counter runs on over both sides and all axles, which keeps the part names distinct.
            GameObject* w = kit::AddPart(t, "Roda" + std::to_string(i++), p.wheel, {p.tyre, p.rim},
                                         {side * halfTrack, radius, z});
            // The shared wheel mesh has a radius of 0.35 m, so only y and z are scaled: a 0.5 m
            // bus wheel gets a factor of 1.43 and keeps the mesh's width.
            w->transform().localScale = Vector3(1, radius / 0.35f, radius / 0.35f);
        }
}

// Head lamps, rear lamps and the headlight beam of a body `s` whose front face stands at
// z = s.length / 2, lamps at `lampY`.
void AddLamps(GameObject& root, TrafficVehicle& v, const TrafficParts& p, const Shape& s,
              float lampY) {
    Transform* t = &root.transform();
    const float front = s.length / 2, back = -s.length / 2, x = s.width / 2 - 0.3f;
    for (float side : {-1.f, 1.f}) {
        // The lamp is 0.06 deep and centred 0.01 past the body's face, so 4 cm of it stand out and
        // the rest sinks into the body.
        kit::AddBox(t, "Farol", p.box, {0.34f, 0.16f, 0.06f}, {side * x, lampY, front + 0.01f},
                    p.headGlass);
        GameObject* rear = kit::AddBox(t, "Lanterna", p.box, {0.3f, 0.16f, 0.06f},
                                       {side * x, lampY, back - 0.01f}, p.rearOff);
        // The rear lamps' renderers are handed to the vehicle, whereas the head lamps are plain
        // parts that it holds no reference to.
        v.rearLamps.emplace_back(rear->GetComponent<MeshRenderer>());
    }
    // One beam on the centre line serves both head lamps. It starts 0.3 m ahead of the front face,
    // outside the body.
    Light* beam = kit::AddLight(t, "LuzFarol", {0, lampY, front + 0.3f}, {8, 0, 0},
                                {.type = LightType::Spot,
                                 .color = {1.0f, 0.95f, 0.85f, 1},
                                 .intensity = 2.5f,
                                 .range = 32,
                                 .spotAngle = 60});
    beam->SetEnabled(false);  // the spawner lights the nearest few at night
    v.headlight = beam;
}

// Copies the figures of the shape onto the component. The lamp lists and the headlight stay unset
// until AddLamps runs on the same vehicle.
TrafficVehicle* AddVehicle(GameObject& root, const Shape& s) {
    auto* v = root.AddComponent<TrafficVehicle>();
    v->lengthM = s.length;
    v->widthM = s.width;
    v->heightM = s.height;
    v->massKg = s.mass;
    v->maxSpeedKmh = s.maxKmh;
    v->accelerationMs2 = s.accel;
    return v;
}

// A stride of 7 visits each of the 11 paints before repeating (0, 7, 3, 10, 6, 2, 9, 5, 1, 8, 4),
// so cars built one after another differ clearly. This needs a paint count that 7 does not divide:
// with 14 paints only 0 and 7 would turn up. The result refers into bodyPaints, so it must not
// outlive the parts.
const std::shared_ptr<Material>& PickPaint(const TrafficParts& p) {
    return p.bodyPaints[(p.nextPaint++ * 7u) % p.bodyPaints.size()];
}

// A saloon (`hatch`: a shorter car with a steeper back).
Prefab CarPrefab(std::shared_ptr<const TrafficParts> parts, bool hatch) {
    const Shape s = hatch ? Shape{3.9f, 1.72f, 1.45f, 1050, 125, 2.2f}
                          : Shape{4.5f, 1.8f, 1.45f, 1300, 130, 2.4f};
    return {
        hatch ? "CarroHatch" : "CarroSedan", [parts, s, hatch](GameObject& root) {
            // The build function holds a shared pointer to the parts, which keeps meshes and
            // paints alive as long as a model exists. The paint is picked in here, not when the
            // prefab is made, so each run of the function takes the next colour.
            const TrafficParts& p = *parts;
            TrafficVehicle* v = AddVehicle(root, s);
            Transform* t = &root.transform();
            const auto& paint = PickPaint(p);
            // The three boxes stack without gaps: the body spans 0.31 to 0.93, the glass 0.93 to
            // 1.39 and the roof 1.39 to 1.45, which is the shape's height. Moving one means moving
            // the others.
            kit::AddBox(t, "Carroceria", p.box, {s.width, 0.62f, s.length}, {0, 0.62f, 0}, paint);
            // The cabin's length and offset decide the tail: the saloon keeps 0.9 m of boot behind
            // the glass, the hatch only 0.45 m.
            const float cabinL = hatch ? 2.3f : 2.4f, cabinZ = hatch ? -0.35f : -0.15f;
            kit::AddBox(t, "Vidros", p.box, {s.width - 0.14f, 0.46f, cabinL}, {0, 1.16f, cabinZ},
                        p.glass);
            kit::AddBox(t, "Teto", p.box, {s.width - 0.2f, 0.06f, cabinL - 0.3f},
                        {0, 1.42f, cabinZ}, paint);
            kit::AddBox(t, "ParachoqueFrente", p.box, {s.width, 0.18f, 0.12f},
                        {0, 0.4f, s.length / 2}, p.trim);
            kit::AddBox(t, "ParachoqueTras", p.box, {s.width, 0.18f, 0.12f},
                        {0, 0.4f, -s.length / 2}, p.trim);
            const float axle = s.length / 2 - 0.8f;
            AddWheels(t, p, s.width / 2 - 0.12f, 0.31f, {axle, -axle});
            AddLamps(root, *v, p, s, 0.76f);
        }};
}

Prefab VanPrefab(std::shared_ptr<const TrafficParts> parts) {
    const Shape s{5.2f, 2.0f, 2.35f, 2300, 110, 1.8f};
    return {"Van", [parts, s](GameObject& root) {
                const TrafficParts& p = *parts;
                TrafficVehicle* v = AddVehicle(root, s);
                Transform* t = &root.transform();
                const auto& paint = p.nextPaint++ % 2 ? p.busWhite : PickPaint(p);  // half white
                // The body stops 0.9 m short of the front, from z = -2.6 to 1.7, and the bonnet
                // box below fills exactly that remaining length.
                kit::AddBox(t, "Carroceria", p.box, {s.width, 1.85f, s.length - 0.9f},
                            {0, 1.35f, -0.45f}, paint);
                kit::AddBox(t, "Capo", p.box, {s.width, 0.7f, 0.9f},
                            {0, 0.8f, s.length / 2 - 0.45f}, paint);
                kit::AddBox(t, "ParaBrisa", p.box, {s.width - 0.12f, 0.7f, 0.08f},
                            {0, 1.75f, s.length / 2 - 0.92f}, p.glass);
                // The glass is 2 cm wider than the body, so it stands 1 cm proud on each side. At
                // equal width the two surfaces would lie in one plane and flicker.
                kit::AddBox(t, "JanelasCabine", p.box, {s.width + 0.02f, 0.55f, 0.8f},
                            {0, 1.8f, s.length / 2 - 1.4f}, p.glass);
                kit::AddBox(t, "Parachoque", p.box, {s.width, 0.2f, 0.14f},
                            {0, 0.42f, s.length / 2}, p.trim);
                AddWheels(t, p, s.width / 2 - 0.14f, 0.34f,
                          {s.length / 2 - 0.9f, -s.length / 2 + 1.0f});
                AddLamps(root, *v, p, s, 0.85f);
            }};
}

Prefab BusPrefab(std::shared_ptr<const TrafficParts> parts) {
    const Shape s{12.2f, 2.5f, 3.3f, 13000, 90, 1.1f};
    return {
        "Onibus", [parts, s](GameObject& root) {
            const TrafficParts& p = *parts;
            TrafficVehicle* v = AddVehicle(root, s);
            Transform* t = &root.transform();
            const auto& stripe = PickPaint(p);
            kit::AddBox(t, "Carroceria", p.box, {s.width, 2.75f, s.length}, {0, 1.85f, 0},
                        p.busWhite);
            // Stripe and windows are boxes that run right through the body and show only where
            // they stand proud of it, by 1 cm and 1.5 cm at the sides.
            kit::AddBox(t, "Faixa", p.box, {s.width + 0.02f, 0.45f, s.length + 0.02f},
                        {0, 1.05f, 0}, stripe);
            kit::AddBox(t, "Janelas", p.box, {s.width + 0.03f, 0.9f, s.length - 1.6f},
                        {0, 2.45f, -0.5f}, p.glass);
            kit::AddBox(t, "ParaBrisa", p.box, {s.width - 0.1f, 1.4f, 0.06f},
                        {0, 2.25f, s.length / 2 + 0.01f}, p.glass);
            AddWheels(t, p, s.width / 2 - 0.2f, 0.5f, {s.length / 2 - 2.6f, -s.length / 2 + 3.0f});
            AddLamps(root, *v, p, s, 0.75f);
        }};
}

Prefab TruckPrefab(std::shared_ptr<const TrafficParts> parts) {
    const Shape s{9.0f, 2.5f, 3.6f, 11000, 85, 0.9f};
    return {
        "CaminhaoBau", [parts, s](GameObject& root) {
            const TrafficParts& p = *parts;
            TrafficVehicle* v = AddVehicle(root, s);
            Transform* t = &root.transform();
            const auto& cab = PickPaint(p);
            const float cabL = 2.1f, front = s.length / 2;
            // With front at 4.5 the cab covers z = 2.4 to 4.5. The cargo box covers -4.5 to 2.2,
            // which leaves a 0.2 m gap behind the cab, and its top at 3.6 m gives the shape its
            // height.
            kit::AddBox(t, "Cabine", p.box, {s.width, 2.3f, cabL}, {0, 1.75f, front - cabL / 2},
                        cab);
            kit::AddBox(t, "ParaBrisa", p.box, {s.width - 0.16f, 0.9f, 0.06f},
                        {0, 2.25f, front + 0.01f}, p.glass);
            kit::AddBox(t, "Bau", p.box, {s.width, 2.7f, s.length - cabL - 0.2f},
                        {0, 2.25f, -cabL / 2 - 0.1f}, p.cargoBox);
            kit::AddBox(t, "Chassi", p.box, {1.0f, 0.3f, s.length - 0.4f}, {0, 0.75f, 0}, p.trim);
            kit::AddBox(t, "Parachoque", p.box, {s.width, 0.3f, 0.16f}, {0, 0.55f, front}, p.trim);
            AddWheels(t, p, s.width / 2 - 0.25f, 0.5f, {front - 1.3f, -s.length / 2 + 1.8f});
            AddLamps(root, *v, p, s, 0.7f);
        }};
}

}  // namespace

std::vector<TrafficModel> MakeTrafficModels(TrafficLampPaints& paints) {
    // One set of parts serves all five models, so they share meshes and materials, and nextPaint
    // advances across models and not within each.
    auto parts = std::make_shared<TrafficParts>();
    TrafficParts& p = *parts;
    p.box = MeshBuilder::Box(Vector3(1));
    // AddWheels divides by this radius of 0.35, so the two numbers must change together.
    p.wheel = MeshBuilder::Wheel(0.35f, 0.24f, 14);
    const Color colours[] = {
        {0.92f, 0.92f, 0.9f, 1},  {0.62f, 0.64f, 0.66f, 1}, {0.08f, 0.08f, 0.09f, 1},
        {0.68f, 0.08f, 0.07f, 1}, {0.1f, 0.22f, 0.55f, 1},  {0.12f, 0.32f, 0.2f, 1},
        {0.78f, 0.7f, 0.5f, 1},   {0.38f, 0.39f, 0.41f, 1}, {0.42f, 0.08f, 0.12f, 1},
        {0.45f, 0.66f, 0.85f, 1}, {0.9f, 0.62f, 0.1f, 1}};
    int i = 0;
    for (Color c : colours)
        p.bodyPaints.push_back(kit::Paint("PinturaTrafego" + std::to_string(i++), c, 0.65f, 0.3f));
    p.glass = kit::Paint("VidroTrafego", {0.08f, 0.1f, 0.13f, 1}, 0.9f, 0.1f);
    p.tyre = kit::Paint("PneuTrafego", {0.05f, 0.05f, 0.05f, 1}, 0.1f);
    p.rim = kit::Paint("RodaTrafego", {0.6f, 0.6f, 0.62f, 1}, 0.5f, 0.6f);
    p.trim = kit::Paint("PlasticoTrafego", {0.1f, 0.1f, 0.1f, 1}, 0.2f);
    p.busWhite = kit::Paint("BrancoTrafego", {0.93f, 0.93f, 0.9f, 1}, 0.5f, 0.1f);
    p.cargoBox = kit::Paint("BauTrafego", {0.85f, 0.86f, 0.84f, 1}, 0.3f, 0.2f);
    p.headGlass = kit::LampPaint("FarolTrafego", {0.9f, 0.9f, 0.85f, 1}, {4, 3.8f, 3.2f, 1}, false);
    p.rearOff = kit::Paint("LanternaTrafego", {0.35f, 0.03f, 0.03f, 1}, 0.8f);
    // The caller receives the very materials the models are built with, not copies, so they can be
    // recognised on a vehicle or changed for all of them at once. The night and brake paints below
    // are put on no model here.
    paints.headGlass = p.headGlass;
    paints.rearOff = p.rearOff;
    paints.rearNight = kit::LampPaint("LanternaAcesaTrafego", {0.5f, 0.04f, 0.04f, 1},
                                      {1.2f, 0.05f, 0.03f, 1}, true);
    paints.rearBrake =
        kit::LampPaint("LuzFreioTrafego", {0.8f, 0.05f, 0.05f, 1}, {4.0f, 0.15f, 0.08f, 1}, true);
    return {{CarPrefab(parts, false), 4},
            {CarPrefab(parts, true), 3},
            {VanPrefab(parts), 1.5f},
            {BusPrefab(parts), 0.8f},
            {TruckPrefab(parts), 1.5f}};
}

TrafficSpawner* AddMapTraffic(World& world) {
    GameObject* go = world.CreateObject(kTrafficName);
    auto* spawner = go->AddComponent<TrafficSpawner>();
    spawner->trafficTag = std::string(names::kTraffic);
    spawner->viewerTag = std::string(names::kMainCamera);
    // This one call does two things: it fills the spawner's lamp paints through the reference and
    // returns the models that carry the same materials.
    spawner->models = MakeTrafficModels(spawner->lampPaints);
    go->AddComponent<TrafficNightLights>()->spawner = spawner;
    return spawner;
}

// [SECTION] Roadside props
namespace {

struct PropParts {
    std::shared_ptr<Mesh> box;
    std::shared_ptr<Material> post, yellow, black, white, red, board;
};

// A warning sign ("curva perigosa"): a post with a yellow board, held still in its trigger
// until the player's vehicle drives into it.
GameObject* AddFallingSign(Transform* parent, const PropParts& p, int index, Vector3 foot,
                           Vector3 facing) {
    GameObject* go = kit::ChildAtWorld(parent, "Placa" + std::to_string(index), foot);
    // The target is level with the foot, so the post stays upright where the road climbs. The
    // horizontal part of `facing` need not have unit length but must not be zero, or there is no
    // direction to look in.
    go->transform().LookAt(foot + Vector3(facing.x, 0, facing.z));
    Transform* t = &go->transform();
    kit::AddBox(t, "Haste", p.box, {0.08f, 2.3f, 0.08f}, {0, 1.15f, 0}, p.post);
    GameObject* board = kit::ChildAtLocal(t, "Quadro", {0, 2.3f, 0.06f});
    // The turn stands the square board on its corner as a diamond: 0.78 m sides make it about 1.1
    // m across.
    board->transform().localRotation = glm::angleAxis(glm::radians(45.f), Vector3(0, 0, 1));
    kit::AddBox(&board->transform(), "Borda", p.box, {0.78f, 0.78f, 0.03f}, Vector3(0), p.black);
    // The yellow face is 8 cm smaller than the black one, which leaves a 4 cm border, and 1 cm
    // thicker, so it shows 5 mm proud on both sides.
    kit::AddBox(&board->transform(), "Fundo", p.box, {0.7f, 0.7f, 0.04f}, Vector3(0), p.yellow);
    auto* rb = go->AddComponent<Rigidbody>();
    rb->mass = 25;
    auto* trigger = go->AddComponent<BoxCollider>();
    trigger->isTrigger = true;
    trigger->size = {0.9f, 2.8f, 0.5f};
    trigger->center = {0, 1.4f, 0};
    go->AddComponent<TrafficSign>();
    return go;
}

// A striped post on the kerb: knocked down by a hit of at least `forca`.
GameObject* AddKnockDownPost(Transform* parent, const PropParts& p, int index, Vector3 foot,
                             float forca) {
    GameObject* go = kit::ChildAtWorld(parent, "Baliza" + std::to_string(index), foot);
    Transform* t = &go->transform();
    // Four bands of 0.28 m make a post 1.12 m high. The collider below is given that height and
    // half of it as its centre, so a change to the bands must be carried over there.
    for (int band = 0; band < 4; ++band)
        kit::AddBox(t, "Faixa" + std::to_string(band), p.box, {0.14f, 0.28f, 0.14f},
                    {0, 0.14f + 0.28f * float(band), 0}, band % 2 ? p.black : p.yellow);
    auto* rb = go->AddComponent<Rigidbody>();
    rb->mass = 12;
    rb->isKinematic = true;  // stands until knocked down
    rb->useGravity = false;
    auto* box = go->AddComponent<BoxCollider>();
    box->size = {0.14f, 1.12f, 0.14f};
    box->center = {0, 0.56f, 0};
    go->AddComponent<DerrubaPlaca>()->forca = forca;
    return go;
}

// The counter over a depot yard and its board by the yard's edge.
GameObject* AddYardCounter(Transform* parent, const PropParts& p, const DepotYardLayout& y,
                           float groundY) {
    // The yard is a rectangle on the ground, so its Vector2 y is the world's z. A yard from (10,
    // 20) to (30, 50) has its centre at (20, 35) and a size of 20 by 30.
    const Vector2 c = 0.5f * (y.yard.min + y.yard.max), size = y.yard.max - y.yard.min;
    GameObject* go = kit::ChildAtWorld(parent, y.depotId, {c.x, groundY, c.y});
    auto* zone = go->AddComponent<BoxCollider>();
    zone->isTrigger = true;
    zone->size = {size.x, 5, size.y};
    zone->center = {0, 2.5f, 0};
    auto* counter = go->AddComponent<PlayerAreaCounter>();
    // The board: "VEÍCULOS NO PÁTIO" over the number, at the yard's corner, facing the yard.
    const Vector3 foot{y.yard.min.x + 1, groundY, y.yard.min.y + 1};
    GameObject* boardGo = kit::ChildAtWorld(&go->transform(), "PlacaContador", foot);
    // The target is at the height of the foot, which keeps the board upright. Its lettering sits
    // at local z = 0.04, 1 cm in front of the panel's face and on the side turned to the yard.
    boardGo->transform().LookAt(Vector3(c.x, groundY, c.y));
    Transform* t = &boardGo->transform();
    kit::AddBox(t, "Haste", p.box, {0.12f, 2.2f, 0.12f}, {0, 1.1f, 0}, p.post);
    kit::AddBox(t, "Quadro", p.box, {1.8f, 1.2f, 0.06f}, {0, 2.7f, 0}, p.board);
    kit::AddPart(t, "Titulo", BuildSignTextMesh({"VEÍCULOS", "NO PÁTIO"}, {1.6f, 0.5f}), {p.white},
                 {0, 3.0f, 0.04f}, false);
    GameObject* number = kit::AddPart(t, "Numero", BuildSignTextMesh({"0"}, {0.6f, 0.45f}),
                                      {p.yellow}, {0, 2.4f, 0.04f}, false);
    // The counter and the board are both given this one Text, which is what links them. It starts
    // as "0" to agree with the number mesh built above.
    auto* text = boardGo->AddComponent<Text>();
    text->text = "0";
    counter->textUI = text;
    auto* board = boardGo->AddComponent<CounterBoard>();
    board->text = text;
    board->numberPart = number->GetComponent<MeshFilter>();
    // The meshes for 0 to 20 are built in advance, and the index of each equals the number it
    // spells.
    for (int n = 0; n <= 20; ++n)
        board->numberMeshes.push_back(BuildSignTextMesh({std::to_string(n)}, {0.6f, 0.45f}));
    return go;
}

// Turn per metre at point i: the angle between the two segments over their mean length. Two 10 m
// segments that differ by 0.02 rad give 0.002, a bend of 500 m radius. The point needs a neighbour
// on each side, so i runs from 1 to size - 2.
float Curvature(const std::vector<Vector3>& c, size_t i) {
    Vector3 a = c[i] - c[i - 1], b = c[i + 1] - c[i];
    // Heights are dropped so that a crest or a dip does not count as a bend.
    a.y = b.y = 0;
    const float la = glm::length(a), lb = glm::length(b);
    // Repeated points have no direction, and dividing by their length would give no usable number.
    if (la < 1e-3f || lb < 1e-3f) return 0;
    // Rounding can push the cosine of a straight stretch just past 1, where acos returns NaN,
    // hence the clamp.
    return std::acos(std::clamp(glm::dot(a, b) / (la * lb), -1.f, 1.f)) / (0.5f * (la + lb));
}

}  // namespace

int AddRoadsideProps(GameObject& mapRoot, const MapLayout& layout) {
    PropParts p;
    p.box = MeshBuilder::Box(Vector3(1));
    p.post = kit::Paint("HastePlaca", {0.55f, 0.56f, 0.58f, 1}, 0.5f, 0.6f);
    p.yellow = kit::Paint("AmareloPlaca", {0.95f, 0.75f, 0.08f, 1}, 0.4f);
    p.black = kit::Paint("PretoPlaca", {0.05f, 0.05f, 0.05f, 1}, 0.3f);
    p.white = kit::UnlitPaint("BrancoPlaca", {0.95f, 0.95f, 0.95f, 1});
    p.red = kit::Paint("VermelhoPlaca", {0.7f, 0.08f, 0.06f, 1}, 0.4f);
    p.board = kit::Paint("QuadroContador", {0.08f, 0.2f, 0.45f, 1}, 0.4f);
    auto* culling = mapRoot.GetComponent<MapDetailCulling>();
    auto addGroup = [&](GameObject* g, float radius) {
        // Without a culling component on the map the props are still built, just not registered in
        // any group.
        if (culling) culling->groups.push_back({g, g->transform().position(), radius, 700});
    };
    int count = 0;
    GameObject* signs = kit::ChildAtLocal(&mapRoot.transform(), "Placas");
    GameObject* posts = kit::ChildAtLocal(&mapRoot.transform(), "Balizas");
    int signIndex = 0, postIndex = 0;
    for (const HighwayLayout& h : layout.highways) {
        if (h.centre.size() < 8) continue;
        const std::vector<Vector3> sides = SideVectors(h.centre);
        // Distance from the centre line to the outer edge of the shoulder. A 2 m median, two 3.5 m
        // lanes each way and a 2.5 m shoulder would give 1 + 7 + 2.5 = 10.5.
        const float edge = h.profile.median / 2 +
                           h.profile.laneWidth * float(h.profile.lanesPerDirection) +
                           h.profile.shoulder;
        // Along each curve: a warning sign before it on the shoulder (inside the guard rail, 0.3 m
        // in from the edge), posts on its outer kerb.
        float sinceSign = 400, sincePost = 0;
        for (size_t i = 1; i + 1 < h.centre.size(); ++i) {
            const float step = glm::length(h.centre[i] - h.centre[i - 1]);
            sinceSign += step;
            sincePost += step;
            const bool curve = Curvature(h.centre, i) > 1.f / 700;
            // sinceSign starts at 400, so a highway's first pair can come after little more than
            // 300 m, while later pairs keep over 700 m apart. Asking for i >= 4 keeps i - 3 on the
            // road.
            if (curve && sinceSign > 700 && i >= 4) {
                // Both directions: before the curve on each side.
                const size_t before = i - 3, after = std::min(h.centre.size() - 1, i + 3);
                const Vector3 fwd = h.centre[before + 1] - h.centre[before];
                // The sign faces against the direction of travel, towards the drivers coming up to
                // it. Positive side vectors point to the right of the `from` to `to` direction.
                addGroup(AddFallingSign(&signs->transform(), p, signIndex++,
                                        h.centre[before] + sides[before] * (edge - 0.75f), -fwd),
                         4);
                const Vector3 back = h.centre[after - 1] - h.centre[after];
                // For the opposite traffic everything is mirrored: the direction runs from the
                // later point back, and the sign stands on the other shoulder.
                addGroup(AddFallingSign(&signs->transform(), p, signIndex++,
                                        h.centre[after] - sides[after] * (edge - 0.75f), -back),
                         4);
                sinceSign = 0;
                count += 2;
            }
            // With 10 m steps, posts land on every third point of a curve. The distance also grows
            // on straights, so a bend after a long straight gets its first post at once.
            if (curve && sincePost > 25) {
                // The outer kerb of the bend: the side the road turns away from.
                Vector3 a = h.centre[i] - h.centre[i - 1], b = h.centre[i + 1] - h.centre[i];
                // The sign of the horizontal cross product tells the turn: heading along +z with a
                // = (0, 10) and then b = (1, 10) in x and z gives 10, a right bend, so the post
                // goes to the left.
                const float turnRight = a.z * b.x - a.x * b.z;  // > 0: bends to the right
                const float side = turnRight > 0 ? -1.f : 1.f;
                GameObject* post =
                    AddKnockDownPost(&posts->transform(), p, postIndex++,
                                     h.centre[i] + sides[i] * side * (edge - 0.6f), 3.5f);
                addGroup(post, 2);
                sincePost = 0;
                ++count;
            }
        }
    }
    // Counters on the first depot yards (the bays a player backs into).
    std::vector<DepotYardLayout> yards;
    std::string error;
    // When the yards cannot be laid out the counters are left out, and the signs and posts already
    // placed still stand and count.
    if (LayOutDepotYards(layout, yards, error)) {
        GameObject* counters = kit::ChildAtLocal(&mapRoot.transform(), "Contadores");
        for (size_t i = 0; i < yards.size() && i < 3; ++i) {
            const CityLayout* city = layout.FindCity(yards[i].city);
            // The yard takes its ground height from its city's centre, or 0 when the layout has no
            // city of that id.
            GameObject* c =
                AddYardCounter(&counters->transform(), p, yards[i], city ? city->center.y : 0);
            addGroup(c, 40);
            ++count;
        }
    }
    return count;
}

// The two halves do not depend on each other: the traffic gets an object of its own in the world,
// while the props hang under the map's root.
void AddMapRoadTraffic(World& world, GameObject& mapRoot, const MapLayout& layout) {
    AddMapTraffic(world);
    AddRoadsideProps(mapRoot, layout);
}

}  // namespace boleia::content
