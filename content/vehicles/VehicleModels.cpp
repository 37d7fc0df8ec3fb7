// Vehicle and trailer models from primitives, sized from each definition's physics boxes.
#include "content/vehicles/VehicleModels.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <tuple>

#include "content/kit/SceneKit.h"
#include "platform/core/world.h"
#include "platform/render/light.h"
#include "platform/render/mesh_builder.h"
#include "platform/render/mesh_renderer.h"

namespace boleia::content {

namespace {

// [SECTION] Shared parts: the meshes and materials one builder shares between its instances.

struct SharedParts {
    std::shared_ptr<Material> paint, chassis, body, stripe, accent, glass, darkGlass, tyre, rim,
        chrome, plastic, trim, seat, skin, shirt, trousers, cargo, tarp, wood, headlamp, taillamp,
        indicator, reverse, beacon, dial, needle;
    std::shared_ptr<Mesh> box = MeshBuilder::Box(Vector3(1));      // scaled to each part
    std::shared_ptr<Mesh> disc = MeshBuilder::Cylinder(1, 1, 24);  // dials and hubs, scaled
    std::shared_ptr<Mesh> wheel, steeringWheel, beaconMesh, log;
    std::shared_ptr<Mesh> mirror = MirrorGlass();
    // A 1 × 1 square facing -Z (the driver behind it), u running right to left.
    static std::shared_ptr<Mesh> MirrorGlass() {
        auto m = std::make_shared<Mesh>();
        m->name = "Espelho";
        m->SetVertices({{-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {0.5f, -0.5f, 0}, {-0.5f, -0.5f, 0}});
        m->SetNormals({{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}});
        m->SetUV({{1, 1}, {0, 1}, {0, 0}, {1, 0}});
        m->SetTriangles({0, 1, 2, 0, 2, 3});
        return m;
    }
};

// A livery: the body colour, a stripe and an accent (second stripe, cab trim) by vehicle.
struct Livery {
    Color paint, stripe, accent;
};

Livery LiveryFor(const std::string& kind) {
    const Color white{0.95f, 0.95f, 0.93f, 1}, yellow{0.98f, 0.70f, 0.10f, 1};
    if (kind == "tractor") return {{0.72f, 0.08f, 0.06f, 1}, white, {0.10f, 0.10f, 0.12f, 1}};
    if (kind == "dump") return {{0.95f, 0.62f, 0.05f, 1}, {0.08f, 0.08f, 0.08f, 1}, white};
    if (kind == "box") return {{0.10f, 0.32f, 0.62f, 1}, yellow, white};
    if (kind == "bus") return {{0.05f, 0.45f, 0.30f, 1}, white, yellow};
    if (kind == "car") return {{0.80f, 0.80f, 0.82f, 1}, {0.15f, 0.30f, 0.65f, 1}, white};
    if (kind == "car_towing")
        return {{0.12f, 0.14f, 0.18f, 1}, {0.95f, 0.45f, 0.05f, 1}, {0.85f, 0.85f, 0.85f, 1}};
    return {{0.85f, 0.85f, 0.83f, 1}, yellow, {0.70f, 0.10f, 0.08f, 1}};  // trailers
}

std::shared_ptr<SharedParts> MakeSharedParts(const std::string& kind, float wheelRadius) {
    auto k = std::make_shared<SharedParts>();
    const Livery livery = LiveryFor(kind);
    k->paint = kit::Paint("Pintura", livery.paint, 0.75f, 0.3f);
    k->chassis = kit::Paint("Chassi", {0.10f, 0.10f, 0.11f, 1}, 0.2f);
    k->body = kit::Paint("Carroceria", {0.92f, 0.92f, 0.90f, 1}, 0.45f);
    k->stripe = kit::Paint("Faixa", livery.stripe, 0.5f);
    k->accent = kit::Paint("Detalhe", livery.accent, 0.5f);
    // Glass: a faint blue-green tint that lets the cab show through, with the sun's glint.
    k->glass = kit::Paint("Vidro", {0.45f, 0.60f, 0.65f, 0.22f}, 0.95f, 0.5f);
    k->glass->transparent = true;
    k->darkGlass = kit::Paint("VidroEscuro", {0.05f, 0.08f, 0.10f, 1}, 0.95f, 0.6f);
    k->trim = kit::Paint("Forro", {0.62f, 0.60f, 0.55f, 1}, 0.2f);  // a light headliner
    k->dial = kit::LampPaint("Mostrador", {0.85f, 0.86f, 0.80f, 1}, {0.35f, 0.36f, 0.30f, 1}, true);
    k->needle = kit::LampPaint("Agulha", {0.9f, 0.12f, 0.05f, 1}, {1.2f, 0.15f, 0.05f, 1}, true);
    k->tyre = kit::Paint("Pneu", {0.05f, 0.05f, 0.05f, 1}, 0.1f);
    k->rim = kit::Paint("Roda", {0.75f, 0.76f, 0.78f, 1}, 0.8f, 0.9f);
    k->chrome = kit::Paint("Cromado", {0.8f, 0.8f, 0.82f, 1}, 0.9f, 1);
    k->plastic = kit::Paint("Painel", {0.14f, 0.14f, 0.15f, 1}, 0.3f);
    k->seat = kit::Paint("Banco", {0.25f, 0.18f, 0.12f, 1}, 0.2f);
    k->skin = kit::Paint("Pele", {0.80f, 0.60f, 0.45f, 1}, 0.3f);
    k->shirt = kit::Paint("Camisa", {0.15f, 0.35f, 0.70f, 1}, 0.2f);
    k->trousers = kit::Paint("Calca", {0.15f, 0.16f, 0.22f, 1}, 0.2f);
    k->cargo = kit::Paint("Carga", {0.82f, 0.70f, 0.35f, 1}, 0.2f);
    k->tarp = kit::Paint("Lona", {0.20f, 0.38f, 0.22f, 1}, 0.25f);
    k->wood = kit::Paint("Madeira", {0.55f, 0.38f, 0.22f, 1}, 0.15f);
    k->headlamp = kit::LampPaint("Farol", {1, 1, 0.95f, 1}, {2.5f, 2.4f, 2.0f, 1}, false);
    k->taillamp =
        kit::LampPaint("Lanterna", {0.6f, 0.02f, 0.02f, 1}, {1.6f, 0.05f, 0.02f, 1}, false);
    k->indicator = kit::LampPaint("Seta", {0.9f, 0.45f, 0.05f, 1}, {2.2f, 1.0f, 0.05f, 1}, false);
    k->reverse = kit::LampPaint("Re", {0.9f, 0.9f, 0.9f, 1}, {2.0f, 2.0f, 2.0f, 1}, false);
    k->beacon = kit::LampPaint("Giroflex", {1, 0.55f, 0.05f, 1}, {2.2f, 1.0f, 0.05f, 1}, false);
    bool truckTyre = wheelRadius > 0.4f;
    k->wheel = MeshBuilder::Wheel(wheelRadius, truckTyre ? 0.36f : 0.22f, 24);
    k->steeringWheel = MeshBuilder::Wheel(truckTyre ? 0.24f : 0.19f, 0.04f, 20, 0.85f);
    k->beaconMesh = MeshBuilder::Cylinder(0.14f, 0.18f, 16);
    k->log = MeshBuilder::Cylinder(0.22f, 1, 10);
    return k;
}

// [SECTION] Part helpers

struct Builder {
    GameObject& root;
    const SharedParts& shared;

    GameObject* Group(const char* name, Transform* parent = nullptr) {
        GameObject* g = kit::ChildAtLocal(parent ? parent : &root.transform(), name);
        g->layer = kVehicleLayer;
        return g;
    }
    GameObject* Box(Transform* parent, const std::string& name, Vector3 size, Vector3 at,
                    const std::shared_ptr<Material>& m, int layer = kVehicleLayer) {
        GameObject* go = kit::AddBox(parent, name, shared.box, size, at, m);
        go->layer = layer;
        return go;
    }
    GameObject* Mesh(Transform* parent, const std::string& name, std::shared_ptr<boleia::Mesh> mesh,
                     std::vector<std::shared_ptr<Material>> ms, Vector3 at,
                     Vector3 euler = Vector3(0), Vector3 scale = Vector3(1)) {
        GameObject* go = kit::AddPart(parent, name, std::move(mesh), std::move(ms), at);
        go->layer = kVehicleLayer;
        go->transform().SetLocalEulerAngles(euler);
        go->transform().localScale = scale;
        return go;
    }
    GameObject* Point(const char* name, Vector3 at) {
        GameObject* go = kit::ChildAtLocal(&root.transform(), name, at);
        go->layer = kVehicleLayer;
        return go;
    }
};

// The box of a definition, or a fallback when it has fewer.
BoxPart BoxOr(const VehicleDefinition& d, size_t i, BoxPart fallback) {
    return i < d.boxes.size() ? d.boxes[i] : fallback;
}

// Wheels: the mesh goes on each "Wheels/WheelN/Model", which the controller moves, with a
// chrome hub on both faces. Heavy vehicles get mud flaps behind their rearmost wheels.
void AddWheels(Builder& b, float wheelRadius) {
    Transform* wheels = b.root.transform().Find("Wheels");
    if (!wheels) return;
    const bool heavy = wheelRadius > 0.4f;
    float rearZ = 1e9f, leftX = 0, rightX = 0, axleY = 0;
    for (Transform* w : wheels->children()) {
        Transform* model = w->Find("Model");
        if (!model) continue;
        model->gameObject().layer = kVehicleLayer;
        kit::PaintPart(model->gameObject(), b.shared.wheel, {b.shared.tyre, b.shared.rim});
        const float width = heavy ? 0.36f : 0.22f;
        b.Mesh(model, "Cubo", b.shared.disc, {b.shared.chrome}, Vector3(0), {0, 0, 90},
               {wheelRadius * 0.3f, width + 0.02f, wheelRadius * 0.3f});
        const Vector3 at = w->localPosition;
        if (at.z < rearZ - 0.01f) rearZ = at.z, leftX = rightX = 0;
        if (at.z < rearZ + 0.01f) {
            leftX = std::min(leftX, at.x), rightX = std::max(rightX, at.x);
            axleY = at.y;
        }
    }
    if (!heavy || rearZ > 1e8f) return;
    for (float x : {leftX, rightX})
        b.Box(&b.root.transform(), x < 0 ? "ParaBarroEsquerdo" : "ParaBarroDireito",
              {0.5f, 0.55f, 0.03f}, {x, axleY - wheelRadius * 0.35f, rearZ - wheelRadius - 0.12f},
              b.shared.chassis);
}

// The cab's inside as the driver sees it with the shell hidden: floor, door panels below the
// windows, roof lining, the pillars beside the windscreen and the back wall.
void AddInterior(Builder& b, float halfWidth, float floorY, float beltY, float roofY, float front,
                 float rear) {
    const SharedParts& k = b.shared;
    Transform* r = &b.root.transform();
    const float w = halfWidth * 2 - 0.12f, depth = front - rear - 0.12f, mid = (front + rear) / 2;
    b.Box(r, "Assoalho", {w, 0.04f, depth}, {0, floorY, mid}, k.plastic);
    b.Box(r, "Forro", {w, 0.04f, depth}, {0, roofY - 0.03f, mid}, k.trim);
    b.Box(r, "ParedeInterna", {w, roofY - floorY, 0.04f}, {0, (roofY + floorY) / 2, rear + 0.08f},
          k.trim);
    for (float side : {-1.f, 1.f}) {
        const bool left = side < 0;
        b.Box(r, left ? "PortaInternaEsquerda" : "PortaInternaDireita",
              {0.04f, beltY - floorY, depth},
              {side * (halfWidth - 0.08f), (beltY + floorY) / 2, mid}, k.trim);
        b.Box(r, left ? "ColunaInternaEsquerda" : "ColunaInternaDireita",
              {0.07f, roofY - beltY, 0.07f},
              {side * (halfWidth - 0.1f), (roofY + beltY) / 2, front - 0.1f}, k.plastic);
    }
}

// Lamps at the front face (z = front) and rear face (z = rear), `halfWidth` from the middle.
void AddLamps(Builder& b, float front, float rear, float halfWidth, float headY, float tailY,
              bool headlamps) {
    GameObject* luzes = b.Group("Luzes");
    Transform* t = &luzes->transform();
    for (float side : {-1.f, 1.f}) {
        bool left = side < 0;
        float x = side * (halfWidth - 0.3f);
        if (headlamps) {
            GameObject* head = b.Box(t, left ? "FarolEsquerdo" : "FarolDireito",
                                     {0.4f, 0.22f, 0.08f}, {x, headY, front}, b.shared.headlamp);
            // The beam hangs from an unscaled child so the spot keeps its own shape.
            kit::AddLight(t, left ? "LuzFarolEsquerdo" : "LuzFarolDireito",
                          head->transform().localPosition + Vector3(0, 0, 0.1f), {2, side * 4, 0},
                          {.type = LightType::Spot,
                           .color = {1, 0.96f, 0.86f, 1},
                           .intensity = 5,
                           .range = 140,
                           .spotAngle = 80})
                ->SetEnabled(false);
            b.Box(t, left ? "SetaDianteiraEsquerda" : "SetaDianteiraDireita", {0.16f, 0.12f, 0.06f},
                  {side * (halfWidth - 0.05f), headY, front}, b.shared.indicator);
        }
        b.Box(t, left ? "LanternaEsquerda" : "LanternaDireita", {0.3f, 0.18f, 0.06f},
              {x, tailY, rear}, b.shared.taillamp);
        b.Box(t, left ? "SetaTraseiraEsquerda" : "SetaTraseiraDireita", {0.16f, 0.18f, 0.06f},
              {side * (halfWidth - 0.08f), tailY, rear}, b.shared.indicator);
        b.Box(t, left ? "ReEsquerda" : "ReDireita", {0.12f, 0.18f, 0.06f},
              {side * (halfWidth - 0.55f), tailY, rear}, b.shared.reverse);
    }
}

// Mirrors on arms beside the windscreen: a housing and, on its back, the glass "Espelho..."
// (u mirrored, so a camera's picture reads as a reflection) that the mirror cameras paint.
void AddMirrors(Builder& b, float halfWidth, float y, float z, float size) {
    const float width = std::max(0.12f, size * 0.45f);
    for (float side : {-1.f, 1.f}) {
        bool left = side < 0;
        b.Box(&b.root.transform(), left ? "BracoRetrovisorEsquerdo" : "BracoRetrovisorDireito",
              {0.3f, 0.05f, 0.05f}, {side * (halfWidth + 0.12f), y + size * 0.3f, z},
              b.shared.chassis);
        b.Box(&b.root.transform(), left ? "RetrovisorEsquerdo" : "RetrovisorDireito",
              {width, size, 0.08f}, {side * (halfWidth + 0.3f), y, z}, b.shared.chassis);
        b.Mesh(&b.root.transform(), left ? "EspelhoEsquerdo" : "EspelhoDireito", b.shared.mirror,
               {b.shared.darkGlass}, {side * (halfWidth + 0.3f), y, z - 0.045f}, Vector3(0),
               {width - 0.03f, size - 0.03f, 1});
    }
}

// [SECTION] Moving parts: hinges, the fan, the exhaust and the antenna

// An empty pivot at `at` under `parent`: a door, lid or ramp hangs below it and turns about it.
GameObject* Hinge(Builder&, Transform* parent, const std::string& name, Vector3 at) {
    GameObject* g = kit::ChildAtLocal(parent, name, at);
    g->layer = kVehicleLayer;
    return g;
}

// Moves a group's origin to `pivot` (its parts stay where they are), so it turns about it.
void Repivot(GameObject* group, Vector3 pivot) {
    for (Transform* child : group->transform().children()) child->localPosition -= pivot;
    group->transform().localPosition += pivot;
}

// The radiator fan "Ventoinha" (four blades on a hub, turning about its Z), an exhaust stack
// "Escapamento" that shakes with the engine, and the roof antenna "Antena".
void AddEngineParts(Builder& b, Vector3 fanAt, float fanRadius, Vector3 exhaustAt,
                    float exhaustHeight, Vector3 antennaAt) {
    const SharedParts& k = b.shared;
    Transform* r = &b.root.transform();
    GameObject* fan = Hinge(b, r, "Ventoinha", fanAt);
    for (int blade = 0; blade < 2; ++blade)
        b.Box(&fan->transform(), "Pa" + std::to_string(blade), {fanRadius * 2, 0.09f, 0.02f},
              Vector3(0), k.plastic)
            ->transform()
            .SetLocalEulerAngles({0, 0, 45.f + 90.f * float(blade)});
    b.Mesh(r, "Escapamento", b.shared.disc, {k.chrome}, exhaustAt, Vector3(0),
           {0.08f, exhaustHeight, 0.08f});
    b.Mesh(r, "Antena", b.shared.disc, {k.chassis}, antennaAt, Vector3(0), {0.012f, 0.9f, 0.012f});
}

void AddBeacon(Builder& b, Vector3 at) {
    GameObject* beacon =
        b.Mesh(&b.root.transform(), "Giroflex", b.shared.beaconMesh, {b.shared.beacon}, at);
    kit::AddLight(
        &beacon->transform(), "Luz", {0, 0.1f, 0}, Vector3(0),
        {.type = LightType::Point, .color = {1, 0.55f, 0.1f, 1}, .intensity = 1.6f, .range = 6})
        ->SetEnabled(false);
}

// One dial of the cluster: a backlit face towards the driver and a needle on a pivot that
// DashboardGauges turns about its Z.
void AddDial(Builder& b, Transform* cluster, const char* name, Vector2 at, float radius) {
    GameObject* dial = kit::ChildAtLocal(cluster, name, {at.x, at.y, 0});
    dial->layer = kVehicleLayer;
    b.Mesh(&dial->transform(), "Face", b.shared.disc, {b.shared.dial}, Vector3(0), {90, 0, 0},
           {radius, 0.01f, radius});
    for (int tick = 0; tick <= 8; ++tick) {  // marks along the 240 degree sweep
        const float a = glm::radians(-120.f + 30.f * float(tick));
        b.Box(&dial->transform(), "Marca" + std::to_string(tick), {0.004f, 0.012f, 0.004f},
              {std::sin(a) * radius * 0.82f, std::cos(a) * radius * 0.82f, -0.007f},
              b.shared.chassis)
            ->transform()
            .SetLocalEulerAngles({0, 0, -glm::degrees(a)});
    }
    GameObject* pivot = kit::ChildAtLocal(&dial->transform(), "Ponteiro", {0, 0, -0.01f});
    pivot->layer = kVehicleLayer;
    b.Box(&pivot->transform(), "Agulha", {0.005f, radius * 0.8f, 0.004f}, {0, radius * 0.35f, 0},
          b.shared.needle);
}

// The instrument cluster above the steering wheel, facing the driver (its -Z): speedometer,
// rev counter, fuel dial, the gear's two seven-segment digits and the warning lamps, named as
// DashboardGauges finds them.
void AddInstruments(Builder& b, Vector3 at) {
    GameObject* panel = b.Point("Painel", at);
    Transform* p = &panel->transform();
    b.Box(p, "Fundo", {0.56f, 0.2f, 0.03f}, {0, 0, 0.02f}, b.shared.chassis);
    b.Box(p, "Viseira", {0.58f, 0.03f, 0.12f}, {0, 0.11f, -0.03f}, b.shared.plastic);
    AddDial(b, p, "MostradorVelocidade", {-0.15f, 0}, 0.08f);
    AddDial(b, p, "MostradorGiros", {0.15f, 0}, 0.08f);
    AddDial(b, p, "MostradorCombustivel", {0, 0.045f}, 0.04f);
    GameObject* gear = kit::ChildAtLocal(p, "Marcha", {0, -0.05f, -0.006f});
    gear->layer = kVehicleLayer;
    // Segments a..g of a digit 0.024 m wide and 0.044 m tall.
    const Vector3 segments[7][2] = {{{0, 0.022f, 0}, {0.02f, 0.004f, 0.003f}},
                                    {{0.012f, 0.011f, 0}, {0.004f, 0.018f, 0.003f}},
                                    {{0.012f, -0.011f, 0}, {0.004f, 0.018f, 0.003f}},
                                    {{0, -0.022f, 0}, {0.02f, 0.004f, 0.003f}},
                                    {{-0.012f, -0.011f, 0}, {0.004f, 0.018f, 0.003f}},
                                    {{-0.012f, 0.011f, 0}, {0.004f, 0.018f, 0.003f}},
                                    {{0, 0, 0}, {0.02f, 0.004f, 0.003f}}};
    for (int digit = 0; digit < 2; ++digit) {
        GameObject* d = kit::ChildAtLocal(&gear->transform(), digit == 0 ? "Dezena" : "Unidade",
                                          {digit == 0 ? -0.016f : 0.016f, 0, 0});
        d->layer = kVehicleLayer;
        // The names appended, not "S" + std::to_string(s): GCC 12 warns falsely on that.
        for (int s = 0; s < 7; ++s)
            b.Box(&d->transform(), std::string(1, 'S').append(std::to_string(s)), segments[s][1],
                  segments[s][0], b.shared.chassis);
    }
    for (auto [name, x, y] :
         {std::tuple{"LuzSetaEsquerda", -0.25f, 0.06f}, std::tuple{"LuzSetaDireita", 0.25f, 0.06f},
          std::tuple{"LuzFarolBaixo", -0.25f, -0.06f}, std::tuple{"LuzFarolAlto", 0.25f, -0.06f}})
        b.Box(p, name, {0.025f, 0.018f, 0.004f}, {x, y, -0.006f}, b.shared.chassis);
}

// Dashboard, steering wheel, seats, the seated driver and the hands; `seatX` is the driver's
// side (negative: left), eyes at `eye`. The wheel sits 0.5 m ahead of the eyes, 0.45 m lower.
void AddCab(Builder& b, Vector3 eye, float cabHalfWidth, float dashZ, bool passengerSeat) {
    const SharedParts& k = b.shared;
    Transform* r = &b.root.transform();
    float seatY = eye.y - 0.75f;
    b.Box(r, "PainelInstrumentos", {cabHalfWidth * 2 - 0.2f, 0.3f, 0.45f},
          {0, eye.y - 0.45f, dashZ}, k.plastic);
    AddInstruments(b, {eye.x, eye.y - 0.2f, std::min(dashZ - 0.2f, eye.z + 0.62f)});
    Vector3 wheelAt = eye + Vector3(0, -0.45f, 0.5f);
    // The wheel rolls about X; standing up and tilted towards the driver it is a steering wheel.
    b.Mesh(r, "Volante", k.steeringWheel, {k.plastic, k.chrome}, wheelAt, {0, 90, 0})
        ->transform()
        .SetLocalEulerAngles({-30, 90, 0});
    b.Box(r, "BancoMotorista", {0.55f, 0.12f, 0.55f}, {eye.x, seatY, eye.z - 0.15f}, k.seat);
    b.Box(r, "EncostoMotorista", {0.55f, 0.7f, 0.12f}, {eye.x, seatY + 0.4f, eye.z - 0.45f},
          k.seat);
    if (passengerSeat) {
        b.Box(r, "BancoPassageiro", {0.55f, 0.12f, 0.55f}, {-eye.x, seatY, eye.z - 0.15f}, k.seat);
        b.Box(r, "EncostoPassageiro", {0.55f, 0.7f, 0.12f}, {-eye.x, seatY + 0.4f, eye.z - 0.45f},
              k.seat);
    }
    b.Point("CamInterna", eye);
    b.Point("PassengerPivot", {-eye.x, seatY + 0.06f, eye.z - 0.15f});

    // The body seen from outside; the cab view switches it off and shows the hands instead.
    GameObject* driver = b.Point("Driver", {eye.x, seatY, eye.z - 0.15f});
    Transform* d = &driver->transform();
    // On the shell layer: the cab camera, sitting in the driver's head, never draws it.
    b.Box(d, "Tronco", {0.42f, 0.6f, 0.25f}, {0, 0.42f, -0.12f}, k.shirt, kVehicleShellLayer);
    b.Box(d, "Cabeca", {0.22f, 0.26f, 0.24f}, {0, 0.88f, -0.08f}, k.skin, kVehicleShellLayer);
    b.Box(d, "Pernas", {0.38f, 0.16f, 0.5f}, {0, 0.1f, 0.15f}, k.trousers, kVehicleShellLayer);
    b.Box(d, "Bracos", {0.56f, 0.12f, 0.4f}, {0, 0.45f, 0.15f}, k.shirt, kVehicleShellLayer);

    GameObject* hands = b.Point("Hands", wheelAt);
    GameObject* maos = kit::ChildAtLocal(&hands->transform(), "Maos");
    maos->layer = kVehicleLayer;
    for (float side : {-1.f, 1.f})
        b.Box(&maos->transform(), side < 0 ? "MaoEsquerda" : "MaoDireita", {0.08f, 0.1f, 0.12f},
              {side * 0.2f, 0.02f, -0.04f}, k.skin);
    hands->SetActive(false);  // the cab view shows them
}

// [SECTION] Trucks: tractor, dump, box. boxes: 0 frame, 1 cab, 2 body.

void BuildTruck(Builder& b, const VehicleDefinition& d) {
    const SharedParts& k = b.shared;
    Transform* r = &b.root.transform();
    BoxPart frame = BoxOr(d, 0, {{0, 1.1f, 0}, {2.5f, 1.2f, 6.2f}});
    BoxPart cab = BoxOr(d, 1, {{0, 2.6f, 2}, {2.5f, 1.8f, 2.2f}});
    float half = cab.size.x * 0.5f;
    float front = std::max(cab.center.z + cab.size.z * 0.5f, frame.center.z + frame.size.z * 0.5f);
    float rear = frame.center.z - frame.size.z * 0.5f;
    float frameTop = frame.center.y + frame.size.y * 0.5f;

    GameObject* body = b.Group("Carroceria");
    Transform* t = &body->transform();
    // Frame rails, bumper, tanks and the cab shell reaching down to the bumper.
    b.Box(t, "Longarinas", {1.0f, 0.3f, frame.size.z}, {0, frameTop - 0.35f, frame.center.z},
          k.chassis);
    b.Box(t, "ParaChoque", {cab.size.x, 0.45f, 0.3f}, {0, frame.center.y - 0.25f, front - 0.1f},
          k.chrome);
    b.Box(t, "TanqueCombustivel", {0.5f, 0.55f, 1.1f},
          {-half + 0.35f, frame.center.y - 0.1f, cab.center.z - cab.size.z * 0.5f - 0.6f},
          k.chrome);
    float cabBottom = frame.center.y - 0.1f;
    float cabTop = cab.center.y + cab.size.y * 0.5f;
    float cabZ = cab.center.z;
    float cabFront = cabZ + cab.size.z * 0.5f, cabRear = cabZ - cab.size.z * 0.5f;
    // The shell: the lower cab up to the windows, the roof, the back wall and the pillars, with
    // open windows between them so the cab's inside shows through the glass.
    const float beltY = cab.center.y - cab.size.y * 0.13f,
                windowTop = cab.center.y + cab.size.y * 0.37f;
    const float windowH = windowTop - beltY, windowMid = (beltY + windowTop) / 2;
    const float sideEnd = cabZ - cab.size.z * 0.1f;  // the side windows end here; sleeper behind
    b.Box(t, "Cabine", {cab.size.x, beltY - cabBottom, cab.size.z},
          {0, (cabBottom + beltY) / 2, cabZ}, k.paint, kVehicleShellLayer);
    b.Box(t, "Teto", {cab.size.x, cabTop - windowTop, cab.size.z},
          {0, (windowTop + cabTop) / 2, cabZ}, k.paint, kVehicleShellLayer);
    b.Box(t, "ParedeTraseira", {cab.size.x, windowH, 0.1f}, {0, windowMid, cabRear + 0.05f},
          k.paint, kVehicleShellLayer);
    for (float side : {-1.f, 1.f}) {
        const bool left = side < 0;
        b.Box(t, left ? "ColunaEsquerda" : "ColunaDireita", {0.1f, windowH, 0.12f},
              {side * (half - 0.05f), windowMid, cabFront - 0.06f}, k.paint, kVehicleShellLayer);
        b.Box(t, left ? "LateralTraseiraEsquerda" : "LateralTraseiraDireita",
              {0.06f, windowH, sideEnd - cabRear},
              {side * (half - 0.03f), windowMid, (sideEnd + cabRear) / 2}, k.paint,
              kVehicleShellLayer);
        // The livery: a stripe along each door and an accent band under the windows.
        b.Box(t, left ? "FaixaCabineEsquerda" : "FaixaCabineDireita",
              {0.02f, 0.16f, cab.size.z - 0.3f}, {side * (half + 0.01f), beltY - 0.25f, cabZ},
              k.stripe, kVehicleShellLayer);
        b.Box(t, left ? "DetalheCabineEsquerdo" : "DetalheCabineDireito",
              {0.02f, 0.06f, cab.size.z}, {side * (half + 0.01f), beltY - 0.03f, cabZ}, k.accent,
              kVehicleShellLayer);
        b.Box(t, left ? "JanelaEsquerda" : "JanelaDireita",
              {0.03f, windowH, cabFront - 0.12f - sideEnd},
              {side * (half - 0.03f), windowMid, (cabFront - 0.12f + sideEnd) / 2}, k.glass);
    }
    // The doors, hinged at their front edge: a skin over the lower cab and the side window.
    for (float side : {-1.f, 1.f}) {
        const bool left = side < 0;
        const float hingeZ = cabFront - 0.12f, length = hingeZ - sideEnd;
        GameObject* hinge = Hinge(b, t, left ? "PortaEsquerdaPivo" : "PortaDireitaPivo",
                                  {side * (half + 0.02f), 0, hingeZ});
        b.Box(&hinge->transform(), left ? "PortaEsquerda" : "PortaDireita",
              {0.04f, beltY - cabBottom - 0.15f, length},
              {0, (cabBottom + 0.1f + beltY) / 2, -length / 2}, k.paint, kVehicleShellLayer);
        if (Transform* window = t->Find(left ? "JanelaEsquerda" : "JanelaDireita"))
            window->SetParent(&hinge->transform(), true);
    }
    b.Box(t, "Parabrisa", {cab.size.x - 0.2f, windowH, 0.03f}, {0, windowMid, cabFront - 0.04f},
          k.glass);
    // The grille: a chrome frame with dark bars, the maker's badge above it.
    const float grilleY = cabBottom + 0.55f;
    b.Box(t, "Grade", {1.5f, 0.7f, 0.05f}, {0, grilleY, cabFront + 0.01f}, k.chrome);
    for (int bar = 0; bar < 4; ++bar)
        b.Box(t, "GradeBarra" + std::to_string(bar), {1.36f, 0.07f, 0.03f},
              {0, grilleY - 0.24f + 0.16f * float(bar), cabFront + 0.04f}, k.chassis);
    b.Box(t, "Emblema", {0.3f, 0.08f, 0.03f}, {0, grilleY + 0.42f, cabFront + 0.02f}, k.chrome);
    AddInterior(b, half, cab.center.y - 0.55f, beltY, windowTop, cabFront, cabRear);

    if (d.kind == "tractor") {
        b.Box(t, "Defletor", {cab.size.x - 0.2f, 0.5f, cab.size.z * 0.6f},
              {0, cabTop + 0.25f, cabZ - cab.size.z * 0.15f}, k.paint, kVehicleShellLayer);
        if (d.hitch)
            b.Box(t, "QuintaRoda", {1.2f, 0.12f, 1.2f}, *d.hitch + Vector3(0, -0.12f, 0),
                  k.chassis);
    } else if (d.kind == "dump") {
        BoxPart bed = BoxOr(d, 2, {{0, 2.3f, -1}, {2.5f, 1.2f, 5}});
        GameObject* cacamba = b.Group("Cacamba", t);
        Transform* c = &cacamba->transform();
        float floorY = bed.center.y - bed.size.y * 0.5f;
        b.Box(c, "Fundo", {bed.size.x, 0.12f, bed.size.z}, {0, floorY, bed.center.z}, k.paint);
        for (float side : {-1.f, 1.f})
            b.Box(c, side < 0 ? "LateralEsquerda" : "LateralDireita",
                  {0.08f, bed.size.y, bed.size.z},
                  {side * bed.size.x * 0.5f, bed.center.y, bed.center.z}, k.paint);
        b.Box(c, "Frente", {bed.size.x, bed.size.y + 0.3f, 0.1f},
              {0, bed.center.y + 0.15f, bed.center.z + bed.size.z * 0.5f}, k.paint);
        // The tailgate hangs from its top edge; the whole body tips about its rear floor edge.
        const float bedRear = bed.center.z - bed.size.z * 0.5f;
        GameObject* gate =
            Hinge(b, c, "TampaPivo", {0, bed.center.y + bed.size.y * 0.5f, bedRear - 0.05f});
        b.Box(&gate->transform(), "Tampa", {bed.size.x, bed.size.y, 0.08f},
              {0, -bed.size.y * 0.5f, 0}, k.paint);
        // The load (hidden until a job fills the bed).
        GameObject* load =
            b.Box(c, "CargaEntulho", {bed.size.x - 0.2f, bed.size.y * 0.7f, bed.size.z - 0.2f},
                  {0, floorY + bed.size.y * 0.4f, bed.center.z}, k.cargo);
        load->SetActive(false);
        Repivot(cacamba, {0, floorY, bedRear});
    } else {
        BoxPart box = BoxOr(d, 2, {{0, 2.6f, -1}, {2.5f, 2.4f, 5.4f}});
        b.Box(t, "Bau", box.size, box.center, k.body, kVehicleShellLayer);
        b.Box(t, "FaixaBau", {box.size.x + 0.02f, 0.25f, box.size.z + 0.02f},
              {0, box.center.y - box.size.y * 0.5f + 0.3f, box.center.z}, k.stripe,
              kVehicleShellLayer);
        // The rear door, hinged on the left, over the dark opening of the body.
        const float boxRear = box.center.z - box.size.z * 0.5f;
        b.Box(t, "AberturaBau", {box.size.x - 0.2f, box.size.y - 0.2f, 0.01f},
              {0, box.center.y, boxRear - 0.01f}, k.darkGlass);
        GameObject* door = Hinge(b, t, "PortaTraseiraPivo",
                                 {-box.size.x * 0.5f + 0.05f, box.center.y, boxRear - 0.04f});
        b.Box(&door->transform(), "PortaTraseira", {box.size.x - 0.1f, box.size.y - 0.1f, 0.04f},
              {box.size.x * 0.5f - 0.05f, 0, 0}, k.body);
        // The crates of a job (hidden until a job loads the body).
        GameObject* load = b.Group("CargaCaixas", t);
        const Vector3 inner = box.size - Vector3(0.3f, 0.4f, 0.4f);
        const float floorY = box.center.y - box.size.y * 0.5f + 0.2f;
        for (int row = 0; row < 3; ++row)
            for (float side : {-1.f, 1.f})
                b.Box(&load->transform(), "Caixa" + std::to_string(row) + (side < 0 ? "E" : "D"),
                      {inner.x * 0.45f, inner.y * 0.6f, inner.z * 0.3f},
                      {side * inner.x * 0.24f, floorY + inner.y * 0.3f,
                       box.center.z + inner.z * (float(row) - 1) * 0.32f},
                      k.cargo);
        load->SetActive(false);
    }

    float headY = cabBottom + 0.35f;
    AddLamps(b, cabFront + 0.03f, rear - 0.03f, half, headY, frame.center.y, true);
    AddMirrors(b, half, cab.center.y + 0.1f, cabFront - 0.2f, 0.5f);
    AddEngineParts(b, {0, grilleY, cabFront - 0.12f}, 0.3f,
                   {half - 0.2f, cabTop - 0.2f, cabRear - 0.12f}, 1.8f,
                   {-half + 0.2f, cabTop + 0.45f, cabFront - 0.4f});
    AddBeacon(b, {0, cabTop + (d.kind == "tractor" ? 0.6f : 0.1f), cabZ - 0.3f});
    Vector3 eye{-half * 0.45f, cab.center.y + 0.35f, cabZ + 0.05f};
    AddCab(b, eye, half, cabFront - 0.35f, true);
    b.Point("PivotCam", {0, cabTop, frame.center.z});
    (void)r;
}

// [SECTION] Bus: one long body, windows along both sides, the door on the right.

void BuildBus(Builder& b, const VehicleDefinition& d) {
    const SharedParts& k = b.shared;
    BoxPart s = BoxOr(d, 0, {{0, 1.9f, 0}, {2.55f, 2.9f, 12}});
    float half = s.size.x * 0.5f, front = s.center.z + s.size.z * 0.5f,
          rear = s.center.z - s.size.z * 0.5f;
    float bottom = s.center.y - s.size.y * 0.5f, top = s.center.y + s.size.y * 0.5f;
    GameObject* body = b.Group("Carroceria");
    Transform* t = &body->transform();
    b.Box(t, "Casco", s.size, s.center, k.paint, kVehicleShellLayer);
    b.Box(t, "Teto", {s.size.x - 0.1f, 0.15f, s.size.z - 0.6f}, {0, top + 0.07f, s.center.z},
          k.body, kVehicleShellLayer);
    b.Box(t, "Parabrisa", {s.size.x - 0.2f, s.size.y * 0.45f, 0.05f},
          {0, top - s.size.y * 0.3f, front + 0.01f}, k.darkGlass, kVehicleShellLayer);
    for (float side : {-1.f, 1.f})
        b.Box(t, side < 0 ? "JanelasEsquerda" : "JanelasDireita",
              {0.05f, s.size.y * 0.35f, s.size.z - 2.2f},
              {side * (half + 0.01f), top - s.size.y * 0.3f, s.center.z - 0.6f}, k.darkGlass,
              kVehicleShellLayer);
    b.Box(t, "VaoPorta", {0.02f, s.size.y * 0.78f, 0.98f},
          {half + 0.005f, bottom + s.size.y * 0.45f, front - 1.3f}, k.plastic, kVehicleShellLayer);
    b.Box(t, "Porta", {0.06f, s.size.y * 0.8f, 1.0f},
          {half + 0.04f, bottom + s.size.y * 0.45f, front - 1.3f}, k.darkGlass, kVehicleShellLayer);
    b.Box(t, "ParaChoque", {s.size.x, 0.35f, 0.2f}, {0, bottom + 0.2f, front}, k.chrome);
    // Seated passengers along both windows (hidden until a job boards them).
    GameObject* passengers = b.Group("CargaPassageiros", t);
    const int rows = std::max(2, int((s.size.z - 4) / 1.6f));
    for (int row = 0; row < rows; ++row)
        for (float side : {-1.f, 1.f}) {
            const float z = front - 3.f - 1.6f * float(row);
            const std::string id = std::to_string(row) + (side < 0 ? "E" : "D");
            b.Box(&passengers->transform(), "Passageiro" + id, {0.45f, 0.6f, 0.35f},
                  {side * (half - 0.6f), bottom + 1.45f, z}, k.shirt);
            b.Box(&passengers->transform(), "Cabeca" + id, {0.22f, 0.25f, 0.22f},
                  {side * (half - 0.6f), bottom + 1.9f, z}, k.skin);
        }
    passengers->SetActive(false);
    AddLamps(b, front + 0.03f, rear - 0.03f, half, bottom + 0.55f, bottom + 0.7f, true);
    AddMirrors(b, half, top - 0.8f, front - 0.2f, 0.45f);
    AddEngineParts(b, {0, bottom + 0.9f, rear + 0.3f}, 0.35f,
                   {half - 0.3f, bottom + 0.1f, rear - 0.05f}, 0.25f,
                   {-half + 0.3f, top + 0.45f, front - 0.8f});
    AddBeacon(b, {0, top + 0.2f, front - 1.5f});
    b.Box(t, "FaixaLateralEsquerda", {0.02f, 0.2f, s.size.z - 1},
          {-half - 0.01f, bottom + 1.05f, s.center.z}, k.stripe, kVehicleShellLayer);
    b.Box(t, "FaixaLateralDireita", {0.02f, 0.2f, s.size.z - 1},
          {half + 0.01f, bottom + 1.05f, s.center.z}, k.stripe, kVehicleShellLayer);
    Vector3 eye{-half * 0.5f, bottom + 1.9f, front - 1.1f};
    AddCab(b, eye, half, front - 0.5f, false);
    // The floor and lining the driver sees once the body is hidden.
    b.Box(&b.root.transform(), "Assoalho", {s.size.x - 0.12f, 0.04f, s.size.z - 0.2f},
          {0, bottom + 0.75f, s.center.z}, k.plastic);
    b.Point("PivotCam", {0, top, s.center.z});
}

// [SECTION] Cars: lower body and glasshouse; the towing car adds a ball on its hitch.

void BuildCar(Builder& b, const VehicleDefinition& d) {
    const SharedParts& k = b.shared;
    BoxPart lower = BoxOr(d, 0, {{0, 0.75f, 0}, {1.8f, 0.7f, 4.3f}});
    BoxPart upper = BoxOr(d, 1, {{0, 1.3f, -0.2f}, {1.6f, 0.5f, 2.2f}});
    float half = lower.size.x * 0.5f, front = lower.center.z + lower.size.z * 0.5f,
          rear = lower.center.z - lower.size.z * 0.5f;
    GameObject* body = b.Group("Carroceria");
    Transform* t = &body->transform();
    b.Box(t, "Lataria", lower.size, lower.center, k.paint, kVehicleShellLayer);
    b.Box(t, "Teto", {upper.size.x, 0.06f, upper.size.z * 0.8f},
          {0, upper.center.y + upper.size.y * 0.5f, upper.center.z}, k.paint, kVehicleShellLayer);
    b.Box(t, "Cabine", upper.size - Vector3(0, 0.05f, 0), upper.center, k.glass);
    // Pillars holding the roof, at the glasshouse's four corners.
    for (float side : {-1.f, 1.f})
        for (float end : {-1.f, 1.f})
            b.Box(t,
                  std::string("Coluna") + (end > 0 ? "Dianteira" : "Traseira") +
                      (side < 0 ? "Esquerda" : "Direita"),
                  {0.07f, upper.size.y - 0.05f, 0.1f},
                  {side * (upper.size.x * 0.5f - 0.03f), upper.center.y,
                   upper.center.z + end * (upper.size.z * 0.5f - 0.06f)},
                  k.paint, kVehicleShellLayer);
    b.Box(t, "FaixaCapo", {0.3f, 0.01f, front - upper.center.z - upper.size.z * 0.5f},
          {0, lower.center.y + lower.size.y * 0.5f + 0.005f,
           (front + upper.center.z + upper.size.z * 0.5f) / 2},
          k.stripe, kVehicleShellLayer);
    for (float side : {-1.f, 1.f})
        b.Box(t, side < 0 ? "FaixaLateralEsquerda" : "FaixaLateralDireita",
              {0.02f, 0.06f, lower.size.z - 0.4f},
              {side * (half + 0.01f), lower.center.y + 0.1f, lower.center.z}, k.accent,
              kVehicleShellLayer);
    // The front doors, hinged at the windscreen pillars.
    for (float side : {-1.f, 1.f}) {
        const bool left = side < 0;
        const float hingeZ = upper.center.z + upper.size.z * 0.5f, length = 1.1f;
        GameObject* hinge = Hinge(b, t, left ? "PortaEsquerdaPivo" : "PortaDireitaPivo",
                                  {side * (half + 0.015f), 0, hingeZ});
        b.Box(&hinge->transform(), left ? "PortaEsquerda" : "PortaDireita",
              {0.03f, lower.size.y - 0.15f, length}, {0, lower.center.y + 0.05f, -length / 2},
              k.paint, kVehicleShellLayer);
    }
    // The grille between the headlamps.
    b.Box(t, "Grade", {lower.size.x * 0.45f, 0.16f, 0.03f},
          {0, lower.center.y + lower.size.y * 0.1f, front + 0.01f}, k.chassis);
    for (float z : {front, rear})
        b.Box(t, z > 0 ? "ParaChoqueDianteiro" : "ParaChoqueTraseiro", {lower.size.x, 0.18f, 0.12f},
              {0, lower.center.y - lower.size.y * 0.3f, z}, k.plastic);
    // Parcels on a roof rack (hidden until a job loads them).
    GameObject* luggage = b.Group("CargaBagagem", t);
    const float roofY = upper.center.y + upper.size.y * 0.5f + 0.06f;
    b.Box(&luggage->transform(), "Bagageiro", {upper.size.x * 0.9f, 0.05f, upper.size.z * 0.7f},
          {0, roofY + 0.03f, upper.center.z}, k.chassis);
    b.Box(&luggage->transform(), "Volumes", {upper.size.x * 0.75f, 0.35f, upper.size.z * 0.55f},
          {0, roofY + 0.23f, upper.center.z}, k.cargo);
    luggage->SetActive(false);
    if (d.hitch)
        b.Mesh(t, "EngateBola", b.shared.beaconMesh, {k.chrome}, *d.hitch, Vector3(0),
               Vector3(0.6f, 0.8f, 0.6f));
    float lampY = lower.center.y + lower.size.y * 0.15f;
    AddLamps(b, front + 0.02f, rear - 0.02f, half + 0.1f, lampY, lampY, true);
    AddMirrors(b, half - 0.05f, upper.center.y - 0.1f, upper.center.z + upper.size.z * 0.45f,
               0.16f);
    AddEngineParts(b, {0, lower.center.y, front - 0.45f}, 0.2f,
                   {half - 0.35f, lower.center.y - lower.size.y * 0.45f, rear - 0.05f}, 0.2f,
                   {-half + 0.2f, upper.center.y + upper.size.y * 0.5f + 0.45f, rear + 0.6f});
    AddBeacon(b, {0, upper.center.y + upper.size.y * 0.5f + 0.1f, upper.center.z});
    Vector3 eye{-0.38f, upper.center.y + 0.05f, upper.center.z + 0.05f};
    AddCab(b, eye, upper.size.x * 0.5f, upper.center.z + upper.size.z * 0.5f - 0.1f, true);
    AddInterior(b, half, upper.center.y + 0.05f - 0.9f, lower.center.y + lower.size.y * 0.5f,
                upper.center.y + upper.size.y * 0.5f, upper.center.z + upper.size.z * 0.5f,
                upper.center.z - upper.size.z * 0.5f);
    b.Point("PivotCam", {0, upper.center.y + upper.size.y * 0.5f, lower.center.z});
}

// [SECTION] Trailers.

void BuildTrailer(Builder& b, const VehicleDefinition& d, TrailerBody body) {
    const SharedParts& k = b.shared;
    BoxPart s = BoxOr(d, 0, {{0, 2.6f, 0}, {2.5f, 2.8f, 13.6f}});
    float half = s.size.x * 0.5f, front = s.center.z + s.size.z * 0.5f,
          rear = s.center.z - s.size.z * 0.5f;
    float bottom = s.center.y - s.size.y * 0.5f;
    GameObject* group = b.Group("Carroceria");
    Transform* t = &group->transform();
    b.Box(t, "Longarinas", {1.0f, 0.3f, s.size.z}, {0, bottom - 0.15f, s.center.z}, k.chassis);
    b.Box(t, "ParaChoque", {s.size.x - 0.2f, 0.2f, 0.12f}, {0, bottom - 0.45f, rear + 0.1f},
          k.chassis);
    switch (body) {
        case TrailerBody::Bau:
        case TrailerBody::Frigorifico:
            b.Box(t, "Bau", s.size, s.center, k.body, kVehicleShellLayer);
            b.Box(t, "FaixaBau", {s.size.x + 0.02f, 0.2f, s.size.z + 0.02f},
                  {0, bottom + 0.3f, s.center.z}, k.stripe, kVehicleShellLayer);
            // Two rear doors over the dark opening, each hinged at its outer edge.
            b.Box(t, "AberturaBau", {s.size.x - 0.2f, s.size.y - 0.2f, 0.01f},
                  {0, s.center.y, rear - 0.01f}, k.darkGlass);
            for (float side : {-1.f, 1.f}) {
                const bool left = side < 0;
                GameObject* hinge =
                    Hinge(b, t, left ? "PortaTraseiraEsquerdaPivo" : "PortaTraseiraDireitaPivo",
                          {side * (half - 0.03f), s.center.y, rear - 0.04f});
                b.Box(&hinge->transform(), left ? "PortaTraseiraEsquerda" : "PortaTraseiraDireita",
                      {half - 0.05f, s.size.y - 0.1f, 0.04f}, {-side * (half - 0.05f) * 0.5f, 0, 0},
                      k.body);
            }
            if (body == TrailerBody::Frigorifico)
                b.Box(t, "UnidadeFrio", {1.8f, 1.0f, 0.4f}, {0, s.center.y + 0.6f, front + 0.2f},
                      k.plastic);
            break;
        case TrailerBody::Graneleiro:
            b.Box(t, "Assoalho", {s.size.x, 0.15f, s.size.z}, {0, bottom, s.center.z}, k.chassis);
            for (float side : {-1.f, 1.f})
                b.Box(t, side < 0 ? "GuardaEsquerda" : "GuardaDireita", {0.08f, 1.6f, s.size.z},
                      {side * half, bottom + 0.8f, s.center.z}, k.paint);
            for (float z : {front, rear})
                b.Box(t, z == front ? "GuardaFrente" : "GuardaTras", {s.size.x, 1.6f, 0.08f},
                      {0, bottom + 0.8f, z}, k.paint);
            b.Box(t, "Lona", {s.size.x, 0.3f, s.size.z}, {0, bottom + 1.75f, s.center.z}, k.tarp);
            break;
        case TrailerBody::Madeira: {
            b.Box(t, "Assoalho", {s.size.x, 0.15f, s.size.z}, {0, bottom, s.center.z}, k.chassis);
            int stakes = std::max(2, int(s.size.z / 3));
            for (int i = 0; i < stakes; ++i) {
                float z = rear + 0.3f + (s.size.z - 0.6f) * float(i) / float(stakes - 1);
                for (float side : {-1.f, 1.f})
                    b.Box(t, "Fueiro" + std::to_string(i) + (side < 0 ? "E" : "D"),
                          {0.1f, 1.5f, 0.1f}, {side * (half - 0.05f), bottom + 0.75f, z},
                          k.chassis);
            }
            // Two stacks of logs lying along the bed.
            for (int row = 0; row < 3; ++row)
                for (int col = 0; col < 5; ++col)
                    for (float zc : {s.center.z + s.size.z * 0.25f, s.center.z - s.size.z * 0.25f})
                        b.Mesh(t, "Tora", k.log, {k.wood},
                               {-0.9f + 0.45f * float(col), bottom + 0.3f + 0.42f * float(row), zc},
                               {90, 0, 0}, {1, s.size.z * 0.48f, 1});
            break;
        }
        case TrailerBody::Carretinha:
            b.Box(t, "Assoalho", {s.size.x, 0.1f, s.size.z}, {0, bottom + 0.15f, s.center.z},
                  k.chassis);
            for (float side : {-1.f, 1.f})
                b.Box(t, side < 0 ? "LateralEsquerda" : "LateralDireita", {0.05f, 0.45f, s.size.z},
                      {side * half, bottom + 0.4f, s.center.z}, k.paint);
            // The rear gate, hinged at the floor: lowered, it is the ramp.
            b.Box(&Hinge(b, t, "RampaPivo", {0, bottom + 0.175f, rear})->transform(), "Tampa",
                  {s.size.x, 0.45f, 0.05f}, {0, 0.225f, 0}, k.paint);
            if (d.kingpin)
                b.Box(t, "Cambao", {0.12f, 0.1f, d.kingpin->z - front + 0.1f},
                      {0, d.kingpin->y, (d.kingpin->z + front) * 0.5f}, k.chassis);
            break;
    }
    if (d.legs && body != TrailerBody::Carretinha)
        b.Box(t, "PesApoio", {d.legs->size.x, d.legs->size.y, 0.15f}, d.legs->center, k.chassis);
    float tailY = body == TrailerBody::Carretinha ? bottom + 0.3f : bottom - 0.2f;
    AddLamps(b, front, rear - 0.03f, half, 0, tailY, false);
    b.Point("PivotCam", {0, s.center.y + s.size.y * 0.5f, s.center.z});
}

}  // namespace

VisualBuilder MakeVehicleVisual(const std::string& kind, TrailerBody body) {
    // One set of shared parts per builder, made on first use and kept by the builder's copies.
    auto parts = std::make_shared<std::shared_ptr<SharedParts>>();
    return [kind, body, parts](GameObject& root, const VehicleDefinition& d) {
        if (!*parts) *parts = MakeSharedParts(kind, d.wheelRadius);
        Builder b{root, **parts};
        AddWheels(b, d.wheelRadius);
        if (kind == "tractor" || kind == "dump" || kind == "box")
            BuildTruck(b, d);
        else if (kind == "bus")
            BuildBus(b, d);
        else if (kind == "car" || kind == "car_towing")
            BuildCar(b, d);
        else
            BuildTrailer(b, d, kind == "car_trailer" ? TrailerBody::Carretinha : body);
    };
}

}  // namespace boleia::content
