// RoadServices: toll plazas, fuel stations and speed cameras along the map's roads.
#include "content/map/RoadServices.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "content/kit/SceneKit.h"
#include "content/map/SignText.h"
#include "platform/automation/drive_checkpoints.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_builder.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle/vehicle_settings.h"
#include "road/BarrierTurn.h"
#include "road/CancelaStrayTrigger.h"
#include "road/Pedagio.h"
#include "road/PedagioCloseTrigger.h"
#include "road/PedagioMulta.h"
#include "road/PostoSystem.h"
#include "road/Radar.h"

namespace boleia::content {

namespace {

// [SECTION] Shared parts
struct Parts {
    std::shared_ptr<Mesh> box = MeshBuilder::Box(Vector3(1));
    std::shared_ptr<Material> concrete = kit::Paint("ConcretoPedagio", {0.72f, 0.72f, 0.70f, 1});
    std::shared_ptr<Material> booth = kit::Paint("Cabine", {0.93f, 0.93f, 0.90f, 1}, 0.4f);
    std::shared_ptr<Material> glass = kit::Paint("Vidro", {0.25f, 0.38f, 0.48f, 1}, 0.9f);
    std::shared_ptr<Material> red = kit::Paint("BracoVermelho", {0.85f, 0.12f, 0.10f, 1}, 0.5f);
    std::shared_ptr<Material> white = kit::Paint("BracoBranco", {0.96f, 0.96f, 0.96f, 1}, 0.5f);
    std::shared_ptr<Material> canopy = kit::Paint("Cobertura", {0.16f, 0.36f, 0.62f, 1});
    std::shared_ptr<Material> asphalt = kit::Paint("PatioAsfalto", {0.30f, 0.30f, 0.31f, 1}, 0.1f);
    std::shared_ptr<Material> pump = kit::Paint("Bomba", {0.92f, 0.55f, 0.10f, 1}, 0.4f);
    std::shared_ptr<Material> steel = kit::Paint("Poste", {0.55f, 0.57f, 0.60f, 1}, 0.5f, 0.6f);
    std::shared_ptr<Material> dark = kit::Paint("Radar", {0.12f, 0.13f, 0.15f, 1}, 0.6f);
    std::shared_ptr<Material> signRed = kit::UnlitPaint("PlacaAro", {0.82f, 0.08f, 0.08f, 1});
    std::shared_ptr<Material> signWhite = kit::UnlitPaint("PlacaFundo", {0.97f, 0.97f, 0.97f, 1});
    std::shared_ptr<Material> signText = kit::UnlitPaint("PlacaNumero", {0.05f, 0.05f, 0.05f, 1});
};

Vector3 Flat(Vector3 v) {
    v.y = 0;
    float l = glm::length(v);
    return l > 1e-5f ? v / l : Vector3(0, 0, 1);
}

// The right of travel along `dir` (+X right, +Y up, +Z forward).
Vector3 RightOf(const Vector3& dir) {
    return {dir.z, 0, -dir.x};
}

// A frame whose +Z runs along `forward`.
Quaternion Facing(const Vector3& forward) {
    Vector3 z = Flat(forward), y(0, 1, 0), x = RightOf(z);
    return glm::quat_cast(glm::mat3(x, y, z));
}

// An object at `at` whose +Z runs along `forward`.
GameObject* Placed(Transform* parent, std::string name, Vector3 at, Vector3 forward) {
    GameObject* go = kit::ChildAtWorld(parent, std::move(name), at);
    go->transform().SetRotation(Facing(forward));
    return go;
}

BoxCollider* Zone(GameObject& go, Vector3 size) {
    auto* box = go.AddComponent<BoxCollider>();
    box->isTrigger = true;
    box->size = size;
    box->center = {0, size.y / 2, 0};
    return box;
}

void Solid(GameObject& go, Vector3 size, Vector3 center) {
    auto* box = go.AddComponent<BoxCollider>();
    box->size = size;
    box->center = center;
}

// Highway sample `i`: where it is and which way it runs.
struct Station {
    Vector3 at{0}, dir{0, 0, 1}, right{1, 0, 0};
};
Station SampleOf(const HighwayLayout& h, int i) {
    const int last = int(h.centre.size()) - 1;
    i = std::clamp(i, 1, last - 1);
    Station s;
    s.at = h.centre[size_t(i)];
    s.dir = Flat(h.centre[size_t(i + 1)] - h.centre[size_t(i - 1)]);
    s.right = RightOf(s.dir);
    return s;
}

// The straightest sample around `fraction` of the highway (turn over ±8 samples).
int StraightestAround(const HighwayLayout& h, float fraction) {
    const int n = int(h.centre.size());
    const int centre = int(float(n - 1) * fraction);
    int best = centre;
    float bestTurn = 1e9f;
    for (int i = std::max(9, centre - 15); i <= std::min(n - 10, centre + 15); ++i) {
        Vector3 a = Flat(h.centre[size_t(i)] - h.centre[size_t(i - 8)]);
        Vector3 b = Flat(h.centre[size_t(i + 8)] - h.centre[size_t(i)]);
        float turn = 1 - glm::dot(a, b) + 0.0005f * float(std::abs(i - centre));
        if (turn < bestTurn) bestTurn = turn, best = i;
    }
    return best;
}

// A paved strip beside a highway from sample `from` to `to`, between `inner` and `outer` metres
// right of the travel direction (side +1 forward, -1 backward): solid and drawn.
GameObject* Apron(Transform* parent, std::string name, const HighwayLayout& h, int from, int to,
                  int side, float inner, float outer, const Parts& parts) {
    from = std::max(1, from);
    to = std::min(int(h.centre.size()) - 2, to);
    Vector3 origin = h.centre[size_t(from)];
    GameObject* go = kit::ChildAtWorld(parent, std::move(name), origin);
    // The strip's points are world offsets: it must not turn with the plaza it belongs to.
    go->transform().SetRotation(QuaternionIdentity());
    std::vector<Vector3> v;
    std::vector<int> idx;
    std::vector<uint32_t> tri;
    for (int i = from; i <= to; ++i) {
        Station s = SampleOf(h, i);
        Vector3 r = s.right * float(side);
        Vector3 base = s.at - origin + Vector3(0, 0.03f, 0);
        v.push_back(base + r * inner);
        v.push_back(base + r * outer);
    }
    for (int k = 0; k + 1 < int(v.size()) / 2; ++k) {
        int a = 2 * k, b = a + 1, c = a + 2, d = a + 3;
        // Upward faces: the winding depends on which side the strip lies.
        if (side > 0)
            for (int q : {a, c, b, b, c, d}) idx.push_back(q);
        else
            for (int q : {a, b, c, b, d, c}) idx.push_back(q);
    }
    for (int q : idx) tri.push_back(uint32_t(q));
    auto* collider = go->AddComponent<MeshCollider>();
    collider->vertices = v;
    collider->indices = idx;
    collider->friction = 1.0f;
    auto mesh = std::make_shared<Mesh>();
    mesh->SetVertices(v);
    mesh->SetTriangles(tri);
    mesh->RecalculateNormals();
    kit::PaintPart(*go, mesh, {parts.asphalt}, false);
    return go;
}

// A round speed-limit sign on a post, facing the traffic that reads it (`facing` towards it).
void LimitSign(Transform* parent, std::string name, Vector3 at, Vector3 facing, int kmh,
               const Parts& parts) {
    GameObject* sign = Placed(parent, std::move(name), at, facing);
    Transform* t = &sign->transform();
    kit::AddBox(t, "Haste", parts.box, {0.1f, 2.4f, 0.1f}, {0, 1.2f, 0}, parts.steel);
    GameObject* ring = kit::AddPart(t, "Aro", MeshBuilder::Cylinder(0.5f, 0.04f, 28),
                                    {parts.signRed}, {0, 2.6f, 0.06f});
    ring->transform().SetLocalEulerAngles({90, 0, 0});
    GameObject* face = kit::AddPart(t, "Fundo", MeshBuilder::Cylinder(0.4f, 0.05f, 28),
                                    {parts.signWhite}, {0, 2.6f, 0.07f});
    face->transform().SetLocalEulerAngles({90, 0, 0});
    if (auto text = BuildSignTextMesh({std::to_string(kmh)}, {0.6f, 0.34f}))
        kit::AddPart(t, "Numero", text, {parts.signText}, {0, 2.6f, 0.1f}, false);
    auto* post = sign->AddComponent<BoxCollider>();
    post->size = {0.12f, 2.4f, 0.12f};
    post->center = {0, 1.2f, 0};
}

// [SECTION] Toll plazas
void AddLane(Pedagio& plaza, Transform* t, int n, Vector3 laneCentre, Vector3 dir, Vector3 right,
             float laneWidth, const Parts& parts) {
    // The payment zone before the barrier line.
    GameObject* zone =
        Placed(t, "Faixa" + std::to_string(n), laneCentre - dir * 9.f + Vector3(0, 0.05f, 0), dir);
    Collider* trigger = Zone(*zone, {laneWidth - 0.6f, 4, 12});
    // The arm: pivot at the lane's right edge, the arm across the lane to the left; it turns
    // about its X axis (pointing back along the lane): 0 across the lane, 90 straight up.
    Vector3 pivot = laneCentre + right * (laneWidth * 0.5f - 0.2f) + Vector3(0, 1.05f, 0);
    GameObject* holder = kit::ChildAtWorld(t, "Cancela" + std::to_string(n), pivot);
    holder->transform().SetRotation(glm::quat_cast(glm::mat3(-dir, Vector3(0, 1, 0), right)));
    kit::AddBox(&holder->transform(), "Coluna", parts.box, {0.35f, 1.1f, 0.35f}, {0, -0.5f, 0},
                parts.concrete);
    GameObject* arm = kit::ChildAtLocal(&holder->transform(), "Braco");
    const float length = laneWidth - 0.5f;
    for (int s = 0; s < 4; ++s)
        kit::AddBox(&arm->transform(), "Faixa" + std::to_string(s), parts.box,
                    {0.12f, 0.12f, length / 4}, {0, 0, -(float(s) + 0.5f) * length / 4},
                    s % 2 ? parts.white : parts.red);
    Solid(*arm, {0.12f, 0.12f, length}, {0, 0, -length / 2});
    plaza.cancelas.push_back({trigger, &arm->transform(), 90, Pedagio::EixoRotacao::X});
    // The same arm opens for the road traffic that waits in front of it.
    auto* gate = zone->AddComponent<CancelaStrayTrigger>();
    gate->cancela = &arm->transform();
    gate->anguloAbertura = 90;
}

void AddPlaza(Transform* parent, const HighwayLayout& h, float fraction, const Parts& parts) {
    const int i = StraightestAround(h, fraction);
    Station s = SampleOf(h, i);
    GameObject* go = Placed(parent, "Pedagio_" + h.id, s.at, s.dir);
    Transform* t = &go->transform();
    auto* plaza = go->AddComponent<Pedagio>();
    const RoadProfileData& p = h.profile;
    const float lw = p.laneWidth, half = p.median * 0.5f;
    int lane = 0;
    for (int side : {1, -1}) {
        Vector3 dir = s.dir * float(side), right = s.right * float(side);
        for (int k = 0; k < p.lanesPerDirection; ++k) {
            Vector3 centre = s.at + right * (half + lw * (float(k) + 0.5f));
            AddLane(*plaza, t, lane++, centre, dir, right, lw, parts);
            // An island with its booth on the kerb side of each lane, at the barrier line.
            Vector3 island = s.at + right * (half + lw * float(k + 1) + 0.05f);
            GameObject* booth = Placed(t, "Cabine" + std::to_string(lane), island, dir);
            const bool outer = k + 1 == p.lanesPerDirection;
            const float w = outer ? 1.3f : 0.5f;
            Vector3 off = right * (outer ? 0.65f : 0.0f);
            booth->transform().SetPosition(island + off);
            Transform* b = &booth->transform();
            kit::AddBox(b, "Ilha", parts.box, {w, 0.2f, 10}, {0, 0.1f, 2}, parts.concrete);
            kit::AddBox(b, "Guarita", parts.box, {w, 2.3f, 2.2f}, {0, 1.35f, 4.5f}, parts.booth);
            kit::AddBox(b, "Janela", parts.box, {w + 0.02f, 0.8f, 1.6f}, {0, 1.8f, 4.5f},
                        parts.glass);
            Solid(*booth, {w, 2.5f, 2.2f}, {0, 1.25f, 4.5f});
        }
        // The exit zone after the barriers: leaving it closes every barrier of the plaza.
        const float across = half + lw * float(p.lanesPerDirection) + p.shoulder;
        GameObject* exit = Placed(t, side > 0 ? "SaidaIda" : "SaidaVolta",
                                  s.at + dir * 28.f + right * (across * 0.5f), dir);
        Zone(*exit, {across, 5, 6});
        exit->AddComponent<PedagioCloseTrigger>()->pedagio = plaza;
        // The way round the booths: a paved strip beyond the shoulder, with the fine zone at
        // the barrier line. Only an unpaid passage leads there.
        const float outer = half + lw * float(p.lanesPerDirection) + p.shoulder;
        GameObject* bypass = Apron(t, side > 0 ? "DesvioIda" : "DesvioVolta", h, i - 9, i + 9, side,
                                   outer - 0.4f, outer + 6.5f, parts);
        GameObject* fine =
            Placed(&bypass->transform(), "Multa", s.at + right * (outer + 2.2f), dir);
        Zone(*fine, {8.5f, 5, 5});
        fine->AddComponent<PedagioMulta>();
    }
    // The roof over the lanes.
    const float span = 2 * (half + lw * float(p.lanesPerDirection) + 2);
    kit::AddBox(t, "Cobertura", parts.box, {span, 0.5f, 11}, {0, 6.6f, 4.5f}, parts.canopy);
    for (float x : {-span / 2 + 0.3f, span / 2 - 0.3f})
        kit::AddBox(t, "Pilar", parts.box, {0.4f, 6.4f, 0.4f}, {x, 3.2f, 4.5f}, parts.concrete);
}

// [SECTION] Fuel stations
float kPrices[] = {5.49f, 5.89f, 6.19f, 5.19f, 6.49f, 5.79f, 6.89f, 5.39f,
                   6.09f, 5.99f, 6.39f, 5.69f, 6.59f, 5.29f, 6.79f, 5.59f};

void AddPumps(Transform* t, Vector3 at, Vector3 dir, Vector3 out, const Parts& parts) {
    GameObject* island = Placed(t, "Ilha", at, dir);
    Transform* i = &island->transform();
    kit::AddBox(i, "Base", parts.box, {1.0f, 0.2f, 9}, {0, 0.1f, 0}, parts.concrete);
    for (float z : {-2.5f, 2.5f}) {
        kit::AddBox(i, "Bomba", parts.box, {0.7f, 1.7f, 0.9f}, {0, 1.05f, z}, parts.pump);
        kit::AddBox(i, "Visor", parts.box, {0.72f, 0.35f, 0.5f}, {0, 1.5f, z}, parts.dark);
    }
    Solid(*island, {1.0f, 1.9f, 7}, {0, 0.95f, 0});
    // The roof over the pumps, reaching a little over the pump lane.
    GameObject* roof = Placed(t, "Cobertura", at - out * 0.5f, dir);
    kit::AddBox(&roof->transform(), "Teto", parts.box, {4.5f, 0.4f, 12}, {0, 6.4f, 0},
                parts.canopy);
    for (float z : {-5.f, 5.f})
        kit::AddBox(&roof->transform(), "Pilar", parts.box, {0.3f, 6.2f, 0.3f}, {0, 3.1f, z},
                    parts.concrete);
}

PostoSystem* AddStation(Transform* parent, std::string name, int n) {
    GameObject* go = kit::ChildAtLocal(parent, std::move(name));
    auto* posto = go->AddComponent<PostoSystem>();
    (void)n;
    return posto;
}

void AddPumpZone(PostoSystem& posto, Transform* t, int k, Vector3 at, Vector3 dir, float width,
                 float price) {
    GameObject* zone = Placed(t, "Bomba" + std::to_string(k), at + Vector3(0, 0.05f, 0), dir);
    Zone(*zone, {width, 4, 12});
    posto.postos.push_back({price, zone});
}

void AddCityStation(Transform* parent, const CityLayout& c, const RoadProfileData& street, int n,
                    const Parts& parts) {
    if (c.streets.empty() || c.streets.front().size() < 3) return;
    const auto& line = c.streets.front();
    Vector3 a = line[0], b = line[1];
    Vector3 dir = Flat(b - a), right = RightOf(dir);
    Vector3 mid = (a + b) * 0.5f;
    // The side away from the city centre: the plate's margin beside the edge street.
    float side = glm::dot(right, mid - c.center) >= 0 ? 1.f : -1.f;
    Vector3 out = right * side;
    PostoSystem* posto = AddStation(parent, "Posto_" + c.id, n);
    Transform* t = &posto->transform();
    const float price = StationPricePerLitre(n);
    AddPumpZone(*posto, t, 0, mid, dir, 2 * street.HalfWidth(), price);
    AddPumps(t, mid + out * (street.HalfWidth() + 1.2f), dir, out, parts);
}

void AddHighwayStation(Transform* parent, const HighwayLayout& h, float fraction, int n,
                       const Parts& parts) {
    const int i = StraightestAround(h, fraction);
    Station s = SampleOf(h, i);
    const RoadProfileData& p = h.profile;
    const float edge = p.HalfWidth();
    PostoSystem* posto = AddStation(parent, "Posto_" + h.id, n);
    Transform* t = &posto->transform();
    posto->transform().SetPosition(s.at);
    Apron(t, "Patio", h, i - 7, i + 7, 1, edge - 0.4f, edge + 16, parts);
    const float price = StationPricePerLitre(n);
    // Two lanes of pumps on the forecourt, beside the forward carriageway.
    for (int k = 0; k < 2; ++k) {
        Vector3 lane = s.at + s.right * (edge + 3.5f + 7.f * float(k));
        AddPumpZone(*posto, t, k, lane, s.dir, 4.5f, price);
        AddPumps(t, lane + s.right * 3.0f, s.dir, s.right, parts);
    }
}

// [SECTION] Speed cameras
Radar* AddCamera(Transform* parent, std::string name, Vector3 zoneAt, Vector3 dir, Vector3 right,
                 float width, float poleOffset, float limit, const Parts& parts) {
    GameObject* go = Placed(parent, std::move(name), zoneAt + Vector3(0, 0.05f, 0), dir);
    Zone(*go, {width, 4, 6});
    auto* radar = go->AddComponent<Radar>();
    radar->velocidade = limit;
    // The pole beside the road, its box looking back at the traffic that comes.
    GameObject* pole = Placed(&go->transform(), "Poste", zoneAt + right * poleOffset, -dir);
    Transform* p = &pole->transform();
    kit::AddBox(p, "Haste", parts.box, {0.18f, 4.2f, 0.18f}, {0, 2.1f, 0}, parts.steel);
    kit::AddBox(p, "Caixa", parts.box, {0.6f, 0.55f, 0.8f}, {0, 4.35f, 0}, parts.dark);
    kit::AddBox(p, "Lente", parts.box, {0.3f, 0.3f, 0.05f}, {0, 4.35f, 0.42f}, parts.glass);
    Solid(*pole, {0.2f, 4.4f, 0.2f}, {0, 2.2f, 0});
    // The camera: a little back from the pole, looking at the zone from where the vehicle
    // comes, so the photo shows the front of the vehicle.
    GameObject* camObject =
        kit::ChildAtWorld(&go->transform(), "Camera",
                          zoneAt + right * (poleOffset - 0.5f) + Vector3(0, 4.2f, 0) + dir * 2.f);
    camObject->transform().LookAt(zoneAt - dir * 10.f + Vector3(0, 0.8f, 0));
    auto* cam = camObject->AddComponent<Camera>();
    cam->fieldOfView = 38;
    cam->farClipPlane = 250;
    cam->allowHDR = false;
    cam->SetEnabled(false);  // drawn only for a photo
    radar->camRadar = cam;
    return radar;
}

void AddHighwayCameras(Transform* parent, const HighwayLayout& h, float fraction, float limit,
                       bool paired, const Parts& parts) {
    const RoadProfileData& p = h.profile;
    const float carriage = p.median * 0.5f + p.laneWidth * float(p.lanesPerDirection);
    const int i = StraightestAround(h, fraction);
    Radar* first = nullptr;
    for (int k = 0; k < (paired ? 2 : 1); ++k) {
        Station s = SampleOf(h, i + 15 * k);
        Vector3 zone = s.at + s.right * (p.median * 0.5f + carriage) * 0.5f;
        Radar* r = AddCamera(parent, "Radar_" + h.id + "_" + std::to_string(k), zone, s.dir,
                             s.right, carriage + 1, carriage + p.shoulder + 0.6f, limit, parts);
        if (first) {
            first->outroRadarProximo = r;
            r->outroRadarProximo = first;
        } else {
            first = r;
        }
        Station sign = SampleOf(h, i + 15 * k - 8);
        LimitSign(&r->transform(), "Placa", sign.at + sign.right * (carriage + p.shoulder + 0.8f),
                  -sign.dir, int(limit), parts);
    }
}

// A pair of cameras mid-block on a city street, one for each way, each with the limit posted
// on its approach.
void AddCityCamera(Transform* parent, const CityLayout& c, const RoadProfileData& street,
                   const Parts& parts) {
    if (c.streets.size() < 2 || c.streets.back().size() < 3) return;
    const auto& line = c.streets.back();
    const Vector3 a = line[1], b = line[2], mid = (a + b) * 0.5f;
    const float half = street.HalfWidth();
    Radar* first = nullptr;
    for (int k = 0; k < 2; ++k) {
        const Vector3 from = k == 0 ? a : b;
        Vector3 dir = Flat((k == 0 ? b : a) - from), right = RightOf(dir);
        Radar* r =
            AddCamera(parent, "Radar_" + c.id + "_" + std::to_string(k),
                      mid + right * (half * 0.5f), dir, right, half, half * 0.5f + 0.8f, 60, parts);
        LimitSign(&r->transform(), "Placa", from + dir * 12.f + right * (half + 0.6f), -dir, 60,
                  parts);
        if (first) {
            first->outroRadarProximo = r;
            r->outroRadarProximo = first;
        } else {
            first = r;
        }
    }
}

// [SECTION] The robot driver's toll lanes
void ListTollLanes(World& world, std::vector<DriveCheckpoint>& out) {
    for (Pedagio* plaza : world.FindObjectsOfType<Pedagio>()) {
        for (size_t i = 0; i < plaza->cancelas.size(); ++i) {
            Collider* zone = plaza->cancelas[i].trigger.get();
            if (!zone) continue;
            DriveCheckpoint c;
            c.name = plaza->gameObject().name + " faixa " + std::to_string(i);
            c.position = zone->transform().position();
            c.forward = zone->transform().forward();
            c.halfLengthM = 5;
            c.halfWidthM = 1.8f;
            Ref<Pedagio> ref(plaza);
            const int lane = int(i);
            c.isOpen = [ref, lane] {
                Pedagio* p = ref.get();
                if (!p || size_t(lane) >= p->cancelasAbertas.size()) return true;
                const Pedagio::Cancelas& l = p->cancelas[size_t(lane)];
                Transform* arm = l.cancela.get();
                if (!arm) return true;
                float now = arm->localEulerAngles()[int(l.eixoRotacao)];
                return p->cancelasAbertas[size_t(lane)] &&
                       std::abs(ShortestTurnDegrees(now, l.angle)) < 2;
            };
            c.act = [ref, lane] {
                Pedagio* p = ref.get();
                if (!p || p->cancelaAtivaIndex != lane) return;
                GameObject* panel = p->painelPagamentoUI.get();
                if (panel && !panel->activeInHierarchy()) return;
                if (Button* pay = p->botaoPagamento.get()) pay->Press();
            };
            out.push_back(std::move(c));
        }
    }
}

}  // namespace

float StationPricePerLitre(int n) {
    return kPrices[size_t(std::abs(n)) % std::size(kPrices)];
}

void AddRoadServices(GameObject& root, const MapLayout& layout) {
    Parts parts;
    GameObject* services = kit::ChildAtLocal(&root.transform(), kRoadServicesName);
    Transform* plazas = &kit::ChildAtLocal(&services->transform(), "Pedagios")->transform();
    Transform* stations = &kit::ChildAtLocal(&services->transform(), "Postos")->transform();
    Transform* cameras = &kit::ChildAtLocal(&services->transform(), "Radares")->transform();

    // Toll plazas: São Paulo–Santos, São Paulo–Rio and two more out of São Paulo.
    for (const char* id : {"imigrantes", "dutra", "bandeirantes", "castello", "regis"})
        if (const HighwayLayout* h = layout.FindHighway(id); h && h->centre.size() > 40)
            AddPlaza(plazas, *h, 0.55f, parts);

    int n = 0;
    for (const CityLayout& c : layout.cities)
        AddCityStation(stations, c, layout.streetProfile, n++, parts);
    for (const HighwayLayout& h : layout.highways)
        if (h.lengthM / 1000.f * layout.kmScale > 200 && h.centre.size() > 40)
            AddHighwayStation(stations, h, 0.35f, n++, parts);

    for (const CityLayout& c : layout.cities)
        AddCityCamera(cameras, c, layout.streetProfile, parts);
    const float limits[] = {80, 90, 100, 110};
    int k = 0;
    for (const HighwayLayout& h : layout.highways) {
        if (h.centre.size() < 40) continue;
        AddHighwayCameras(cameras, h, 0.2f, limits[size_t(k) % 4], h.lengthM > 1500, parts);
        ++k;
    }

    SetDriveCheckpointSource(ListTollLanes);
    // Fuel keeps the vehicle package's own burn (fuelDistanceScale 1): burning more per metre
    // for the map's shown kilometres emptied a loaded tank within one job.
}

}  // namespace boleia::content
