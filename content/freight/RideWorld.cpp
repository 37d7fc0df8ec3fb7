// Building a world's passenger rides: points on the kerbs, passenger figures, markers.
#include "content/freight/RideWorld.h"

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "content/kit/SceneKit.h"
#include "jobs/MapIconAnimation.h"
#include "jobs/PassengerPose.h"
#include "platform/core/log.h"
#include "platform/render/mesh_builder.h"

namespace boleia::content {

namespace {

using json = nlohmann::json;

constexpr float kCrossingClearM = 10;  // a point this close to a crossing stands in it

bool OnLine(float offset, float block) {
    const float k = std::round(offset / block);
    return std::abs(offset - k * block) < 0.01f;
}

Prefab RideMarker(const char* name, Color color) {
    auto post = MeshBuilder::Cylinder(0.18f, 2.4f, 12);
    auto sign = MeshBuilder::Box({1.1f, 1.1f, 0.2f});
    auto ring = MeshBuilder::Cylinder(2.5f, 0.05f, 32);
    auto paint = kit::UnlitPaint(name, color);
    auto floor = kit::UnlitPaint(name, {color.r * 0.6f, color.g * 0.6f, color.b * 0.6f, 1});
    return Prefab{name, [=](GameObject& root) {
                      Transform* r = &root.transform();
                      kit::AddPart(r, "Circulo", ring, {floor}, {0, 0.03f, 0}, false);
                      kit::AddPart(r, "Poste", post, {paint}, {0, 1.2f, 0}, false);
                      kit::AddPart(r, "Icone", sign, {paint}, {0, 3.2f, 0}, false)
                          ->AddComponent<MapIconAnimation>();
                  }};
}

struct Look {
    Color shirt, trousers, skin, hair;
};

// An articulated figure of boxes, origin at the feet: hips, torso, head, arms and legs, each
// limb hanging from a joint that PassengerPose turns.
Prefab Figure(std::string name, Look look, float scale) {
    auto box = MeshBuilder::Box({1, 1, 1});
    auto shirt = kit::Paint(name + "Camisa", look.shirt);
    auto trousers = kit::Paint(name + "Calca", look.trousers);
    auto skin = kit::Paint(name + "Pele", look.skin);
    auto hair = kit::Paint(name + "Cabelo", look.hair);
    return Prefab{
        name, [=](GameObject& root) {
            auto* pose = root.AddComponent<PassengerPose>();
            pose->alturaQuadril = 0.92f * scale;
            Transform* hips = &kit::ChildAtLocal(&root.transform(), "Quadril")->transform();
            kit::AddBox(hips, "Bacia", box, Vector3(0.36f, 0.16f, 0.22f) * scale,
                        {0, 0.02f * scale, 0}, trousers);
            kit::AddBox(hips, "Tronco", box, Vector3(0.40f, 0.56f, 0.22f) * scale,
                        {0, 0.36f * scale, 0}, shirt);
            kit::AddBox(hips, "Cabeca", box, Vector3(0.21f, 0.25f, 0.23f) * scale,
                        {0, 0.79f * scale, 0}, skin);
            kit::AddBox(hips, "Cabelo", box, Vector3(0.23f, 0.08f, 0.25f) * scale,
                        {0, 0.93f * scale, -0.01f}, hair);
            Ref<Transform>* arms[] = {&pose->bracoEsquerdo, &pose->bracoDireito};
            Ref<Transform>* thighs[] = {&pose->coxaEsquerda, &pose->coxaDireita};
            Ref<Transform>* shins[] = {&pose->canelaEsquerda, &pose->canelaDireita};
            for (int s = 0; s < 2; ++s) {
                const float x = s == 0 ? -1.f : 1.f;
                const char* side = s == 0 ? "Esquerd" : "Direit";
                Transform* arm = &kit::ChildAtLocal(hips, std::string("Braco") + side + "o",
                                                    Vector3(0.26f * x, 0.6f, 0) * scale)
                                      ->transform();
                kit::AddBox(arm, "Manga", box, Vector3(0.11f, 0.58f, 0.11f) * scale,
                            {0, -0.28f * scale, 0}, shirt);
                *arms[s] = arm;
                Transform* thigh = &kit::ChildAtLocal(hips, std::string("Coxa") + side + "a",
                                                      Vector3(0.1f * x, 0, 0) * scale)
                                        ->transform();
                kit::AddBox(thigh, "Perna", box, Vector3(0.15f, 0.46f, 0.15f) * scale,
                            {0, -0.23f * scale, 0}, trousers);
                *thighs[s] = thigh;
                Transform* shin = &kit::ChildAtLocal(thigh, std::string("Canela") + side + "a",
                                                     Vector3(0, -0.46f, 0) * scale)
                                       ->transform();
                kit::AddBox(shin, "Canela", box, Vector3(0.13f, 0.44f, 0.13f) * scale,
                            {0, -0.22f * scale, 0}, trousers);
                kit::AddBox(shin, "Pe", box, Vector3(0.12f, 0.06f, 0.24f) * scale,
                            {0, -0.44f * scale, 0.05f * scale}, hair);
                *shins[s] = shin;
            }
            pose->quadril = hips;
            pose->Aplicar();
        }};
}

}  // namespace

bool ParseRideData(const std::string& text, std::vector<RidePointData>& out, std::string& error) {
    json j = json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object() || !j.contains("pontos") || !j["pontos"].is_array()) {
        error = "rides.json: expected an object with a list \"pontos\"";
        return false;
    }
    std::vector<RidePointData> points;
    for (size_t i = 0; i < j["pontos"].size(); ++i) {
        const json& p = j["pontos"][i];
        const std::string where = "rides.json: pontos[" + std::to_string(i) + "]";
        if (!p.is_object() || !p.value("cidade", json()).is_string() ||
            !p.value("nome", json()).is_string() || !p.value("calcada", json()).is_string() ||
            !p.value("at", json()).is_array() || p["at"].size() != 2 || !p["at"][0].is_number() ||
            !p["at"][1].is_number()) {
            error = where + ": needs \"cidade\", \"nome\", \"calcada\" and \"at\": [x, z]";
            return false;
        }
        RidePointData d;
        d.cidade = p["cidade"];
        d.nome = p["nome"];
        d.calcada = p["calcada"];
        d.at = {p["at"][0].get<float>(), p["at"][1].get<float>()};
        if (d.nome.empty()) {
            error = where + ": empty \"nome\"";
            return false;
        }
        points.push_back(std::move(d));
    }
    out = std::move(points);
    return true;
}

bool PlaceRidePoints(const MapData& map, const std::vector<RidePointData>& points,
                     std::vector<RidePointPlacement>& out, std::string& error) {
    std::vector<RidePointPlacement> placed;
    std::map<std::string, int> perCity;
    for (size_t i = 0; i < points.size(); ++i) {
        const RidePointData& p = points[i];
        const std::string where =
            "rides.json: pontos[" + std::to_string(i) + "] \"" + p.nome + "\"";
        const CityData* city = map.FindCity(p.cidade);
        if (!city) {
            error = where + ": no city \"" + p.cidade + "\" on the map";
            return false;
        }
        // Offsets from the grid's south-west corner; streets run every blockSize.
        const float u = p.at.x + city->width() / 2, v = p.at.y + city->depth() / 2;
        const bool inside = u >= 0 && u <= city->width() && v >= 0 && v <= city->depth();
        const bool northSouth = OnLine(u, city->blockSize), eastWest = OnLine(v, city->blockSize);
        if (!inside || northSouth == eastWest) {
            error = where + ": not on a street of " + city->name + " between two crossings";
            return false;
        }
        const float along = northSouth ? v : u;
        const float toCrossing =
            std::abs(along - std::round(along / city->blockSize) * city->blockSize);
        if (toCrossing < kCrossingClearM) {
            error = where + ": too close to a crossing";
            return false;
        }
        Vector3 side{0};
        if (northSouth && p.calcada == "E") side = {1, 0, 0};
        if (northSouth && p.calcada == "W") side = {-1, 0, 0};
        if (eastWest && p.calcada == "N") side = {0, 0, 1};
        if (eastWest && p.calcada == "S") side = {0, 0, -1};
        if (side == Vector3(0)) {
            error = where + ": a " + (northSouth ? "north-south" : "east-west") +
                    " street has no kerb \"" + p.calcada + "\"";
            return false;
        }
        const Vector3 onStreet = city->center + Vector3(p.at.x, 0, p.at.y);
        RidePointPlacement r;
        r.id = p.cidade + "_" + std::to_string(perCity[p.cidade]++);
        r.nome = p.nome + ", " + city->name;
        r.coleta = onStreet + side * kRideLaneOffsetM;
        r.passageiro = onStreet + side * kRidePavementOffsetM;
        r.facing = -side;
        placed.push_back(std::move(r));
    }
    out = std::move(placed);
    return true;
}

std::string DefaultRidePath() {
    return std::string(BOLEIA_CONTENT_DIR) + "/data/rides.json";
}

std::vector<Prefab> MakeMenFigures() {
    return {Figure("Carlos",
                   {{0.15f, 0.35f, 0.7f, 1},
                    {0.2f, 0.2f, 0.25f, 1},
                    {0.78f, 0.58f, 0.44f, 1},
                    {0.12f, 0.08f, 0.05f, 1}},
                   1.0f),
            Figure("HomemCamisaVerde",
                   {{0.2f, 0.55f, 0.3f, 1},
                    {0.35f, 0.3f, 0.25f, 1},
                    {0.55f, 0.38f, 0.26f, 1},
                    {0.05f, 0.04f, 0.03f, 1}},
                   1.03f),
            Figure("HomemCamisaBranca",
                   {{0.92f, 0.92f, 0.9f, 1},
                    {0.15f, 0.2f, 0.35f, 1},
                    {0.9f, 0.72f, 0.6f, 1},
                    {0.35f, 0.25f, 0.12f, 1}},
                   0.98f)};
}

std::vector<Prefab> MakeWomenFigures() {
    return {Figure("Ana",
                   {{0.85f, 0.2f, 0.3f, 1},
                    {0.2f, 0.22f, 0.4f, 1},
                    {0.82f, 0.62f, 0.5f, 1},
                    {0.2f, 0.12f, 0.06f, 1}},
                   0.94f),
            Figure("MulherBlusaAmarela",
                   {{0.95f, 0.8f, 0.2f, 1},
                    {0.25f, 0.25f, 0.28f, 1},
                    {0.5f, 0.34f, 0.24f, 1},
                    {0.04f, 0.03f, 0.03f, 1}},
                   0.95f),
            Figure("MulherBlusaLilas",
                   {{0.6f, 0.45f, 0.8f, 1},
                    {0.9f, 0.9f, 0.88f, 1},
                    {0.92f, 0.76f, 0.64f, 1},
                    {0.6f, 0.45f, 0.2f, 1}},
                   0.92f)};
}

SistemaCorridas* AddRideSystem(World& world, SistemaFrete* frete) {
    std::optional<MapData> map = LoadDefaultMapData();
    if (!map) return nullptr;  // the map logged why
    std::ifstream in(DefaultRidePath());
    std::stringstream text;
    text << in.rdbuf();
    std::vector<RidePointData> data;
    std::vector<RidePointPlacement> points;
    std::string error;
    if (!in || !ParseRideData(text.str(), data, error) ||
        !PlaceRidePoints(*map, data, points, error)) {
        Log::Error("[CORRIDAS] " + (error.empty() ? DefaultRidePath() + " cannot be read" : error));
        return nullptr;
    }
    world.BeginBuild();
    GameObject* root = world.CreateObject(kRideSystemName);
    auto* corridas = root->AddComponent<SistemaCorridas>();
    corridas->escalaMapa = map->kmScale;
    corridas->npcsHomens = MakeMenFigures();
    corridas->npcsMulheres = MakeWomenFigures();
    corridas->iconeColetaModelo = RideMarker("MarcadorColeta", {0.2f, 0.55f, 1.0f, 1});
    corridas->iconeDestinoModelo = RideMarker("MarcadorDestinoCorrida", {0.2f, 0.9f, 0.35f, 1});
    GameObject* pontos = world.CreateObject("Pontos", &root->transform());
    for (const RidePointPlacement& p : points) {
        GameObject* go = world.CreateObject(p.id, &pontos->transform());
        go->transform().SetPosition(p.coleta);
        auto ponto = std::make_shared<SistemaCorridas::PontoCorrida>();
        ponto->nome = p.nome;
        ponto->pontoColeta = &kit::ChildAtWorld(&go->transform(), "Coleta", p.coleta)->transform();
        Transform* npc =
            &kit::ChildAtWorld(&go->transform(), "Passageiro", p.passageiro)->transform();
        npc->SetRotation(glm::quatLookAt(-p.facing, Vector3(0, 1, 0)));
        ponto->pontoSpawnNPC = npc;
        corridas->pontosCorrida.push_back(std::move(ponto));
    }
    if (frete) {
        corridas->sistemaFrete = frete;
        frete->sistemaCorridas = corridas;
    }
    world.EndBuild();
    return corridas;
}

}  // namespace boleia::content
