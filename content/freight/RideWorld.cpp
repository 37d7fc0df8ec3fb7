// Building a world's passenger rides: points on the kerbs, passenger figures, markers.
#include "content/freight/RideWorld.h"

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "content/character/CharacterModel.h"
#include "content/kit/SceneKit.h"
#include "jobs/MapIconAnimation.h"
#include "jobs/PassengerPose.h"
#include "platform/core/log.h"
#include "platform/render/mesh_builder.h"

namespace boleia::content {

namespace {

using json = nlohmann::json;

// The test against this is strict, so a point exactly 10 m from a crossing passes and one at 9.9 m
// fails.
constexpr float kCrossingClearM = 10;  // a point this close to a crossing stands in it

// Tells whether `offset` lies on a multiple of `block`, within 1 cm to absorb float rounding. With
// a block of 120, 240.004 rounds to k = 2 and is 0.004 off, so it is on the line; 245 is 5 off and
// is not.
bool OnLine(float offset, float block) {
    const float k = std::round(offset / block);
    return std::abs(offset - k * block) < 0.01f;
}

// The meshes and paints are made once here and captured by copy in the build function, so markers
// built from one prefab share them.
Prefab RideMarker(const char* name, Color color) {
    auto post = MeshBuilder::Cylinder(0.18f, 2.4f, 12);
    auto sign = MeshBuilder::Box({1.1f, 1.1f, 0.2f});
    auto ring = MeshBuilder::Cylinder(2.5f, 0.05f, 32);
    auto paint = kit::UnlitPaint(name, color);
    // The ring is the same colour at 60%, with alpha fixed at 1: {0.2, 0.55, 1.0} becomes {0.12,
    // 0.33, 0.6}.
    auto floor = kit::UnlitPaint(name, {color.r * 0.6f, color.g * 0.6f, color.b * 0.6f, 1});
    return Prefab{name, [=](GameObject& root) {
                      Transform* r = &root.transform();
                      kit::AddPart(r, "Circulo", ring, {floor}, {0, 0.03f, 0}, false);
                      // The height 1.2 is half the post's 2.4 m; change the two together.
                      kit::AddPart(r, "Poste", post, {paint}, {0, 1.2f, 0}, false);
                      // The animation component goes on the sign's own object, so the post and the
                      // ring do not carry it.
                      kit::AddPart(r, "Icone", sign, {paint}, {0, 3.2f, 0}, false)
                          ->AddComponent<MapIconAnimation>();
                  }};
}

struct Look {
    Color shirt, trousers, skin, hair;
};

// A passenger: the game's person (content/character) in the passenger's colours, scaled to
// their height, origin at the feet; PassengerPose turns the model's own hips, thighs, shins and
// arms between standing and seated.
Prefab Figure(std::string name, Look look, float scale) {
    // Filled outside the build function and captured by copy, so the prefab can be built long
    // after `look` has gone.
    CharacterLook person;
    person.shirt = look.shirt;
    person.trousers = look.trousers;
    person.skin = look.skin;
    person.hair = look.hair;
    return Prefab{name, [=](GameObject& root) {
                      GameObject* model =
                          BuildCharacterModel(root.world(), &root.transform(), "Modelo", person);
                      // The scale goes on the model, not on the root, so the root that carries
                      // PassengerPose keeps its own scale.
                      model->transform().localScale = Vector3(scale);
                      // The pose is PassengerPose's: the model's own clips stay off.
                      if (auto* anim = model->GetComponent<Animator>()) {
                          anim->states.clear();
                          anim->transitions.clear();
                      }
                      auto* pose = root.AddComponent<PassengerPose>();
                      // At a figure scale of 1.03 this comes to about 0.98 m under an unscaled
                      // root, so it needs no adjusting per figure.
                      pose->alturaQuadril = 0.95f;  // in the model's own (scaled) space
                      Transform* m = &model->transform();
                      // The joints are looked up by name, so these strings must match the names in
                      // the model that BuildCharacterModel makes.
                      pose->quadril = m->FindDescendant("Quadril");
                      pose->coxaEsquerda = m->FindDescendant("CoxaEsquerda");
                      pose->coxaDireita = m->FindDescendant("CoxaDireita");
                      pose->canelaEsquerda = m->FindDescendant("CanelaEsquerda");
                      pose->canelaDireita = m->FindDescendant("CanelaDireita");
                      pose->bracoEsquerdo = m->FindDescendant("BracoEsquerdo");
                      pose->bracoDireito = m->FindDescendant("BracoDireito");
                      // Comes last because the height and the seven joints must be set before the
                      // pose is applied.
                      pose->Aplicar();
                  }};
}

}  // namespace

// Entries are checked in order and the first bad one ends the parse. They collect in a local list,
// so `out` keeps its old contents on failure.
bool ParseRideData(const std::string& text, std::vector<RidePointData>& out, std::string& error) {
    // The `false` turns exceptions off: malformed text comes back as a discarded value, which the
    // next test catches.
    json j = json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object() || !j.contains("pontos") || !j["pontos"].is_array()) {
        error = "rides.json: expected an object with a list \"pontos\"";
        return false;
    }
    std::vector<RidePointData> points;
    for (size_t i = 0; i < j["pontos"].size(); ++i) {
        const json& p = j["pontos"][i];
        const std::string where = "rides.json: pontos[" + std::to_string(i) + "]";
        // The order matters. `value` throws on anything but an object, so that is tested first; a
        // missing key yields a null json and fails like a wrong type. The size of "at" is checked
        // before its elements are read.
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
        // An empty `calcada` is not caught here; PlaceRidePoints refuses it because it matches no
        // side.
        if (d.nome.empty()) {
            error = where + ": empty \"nome\"";
            return false;
        }
        points.push_back(std::move(d));
    }
    out = std::move(points);
    return true;
}

// Turns each point into world positions by finding which street line it is on, how far the nearest
// crossing is and which way its kerb lies. One bad point rejects the whole list and leaves `out`
// as it was.
bool PlaceRidePoints(const MapData& map, const std::vector<RidePointData>& points,
                     std::vector<RidePointPlacement>& out, std::string& error) {
    std::vector<RidePointPlacement> placed;
    // Numbers the points of each city separately, from 0 in list order. Inserting a point before
    // others of its city therefore shifts their ids, which become object names in AddRideSystem.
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
        // The borders count as inside, so the streets along the grid's outer edge can hold points.
        const bool inside = u >= 0 && u <= city->width() && v >= 0 && v <= city->depth();
        // A constant u means a north-south street, a constant v an east-west one. In a 480 x 480
        // city with blocks of 120, `at` [20, 120] gives u = 260 and v = 360: v is 3 blocks, u is
        // on no line, so the street runs east-west.
        const bool northSouth = OnLine(u, city->blockSize), eastWest = OnLine(v, city->blockSize);
        // Equal flags cover two refusals at once: both true is a crossing, both false is the
        // interior of a block.
        if (!inside || northSouth == eastWest) {
            error = where + ": not on a street of " + city->name + " between two crossings";
            return false;
        }
        // The coordinate that varies along the street measures the distance to crossings. In the
        // example it is u = 260, whose nearest crossing is at 240, so the point is 20 m clear.
        const float along = northSouth ? v : u;
        const float toCrossing =
            std::abs(along - std::round(along / city->blockSize) * city->blockSize);
        if (toCrossing < kCrossingClearM) {
            error = where + ": too close to a crossing";
            return false;
        }
        // Zero stands for "no such kerb": it survives when `calcada` is an unknown letter or
        // belongs to the other street direction, such as "E" on an east-west street.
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
        // `at` is a map pair, so its y, metres north, becomes the world's z.
        const Vector3 onStreet = city->center + Vector3(p.at.x, 0, p.at.y);
        RidePointPlacement r;
        r.id = p.cidade + "_" + std::to_string(perCity[p.cidade]++);
        r.nome = p.nome + ", " + city->name;
        // Both places lie on the same side of the centre line. For kerb "S" and `at` [20, 120],
        // the car stops at z = 117.5 and the passenger stands at z = 114.5 from the city centre,
        // facing +z.
        r.coleta = onStreet + side * kRideLaneOffsetM;
        r.passageiro = onStreet + side * kRidePavementOffsetM;
        r.facing = -side;
        placed.push_back(std::move(r));
    }
    out = std::move(placed);
    return true;
}

// The folder comes from a macro, so it is fixed at compile time.
std::string DefaultRidePath() {
    return std::string(BOLEIA_CONTENT_DIR) + "/data/rides.json";
}

// The four colours follow the field order of Look: shirt, trousers, skin, hair. The last number is
// the height scale.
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

// Loads and checks all the data before touching the world, so a null return leaves no half-built
// objects behind. Text goes through ParseRideData, then PlaceRidePoints, and the placements become
// objects.
SistemaCorridas* AddRideSystem(World& world, SistemaFrete* frete) {
    std::optional<MapData> map = LoadDefaultMapData();
    if (!map) return nullptr;  // the map logged why
    std::ifstream in(DefaultRidePath());
    std::stringstream text;
    text << in.rdbuf();
    std::vector<RidePointData> data;
    std::vector<RidePointPlacement> points;
    std::string error;
    // The tests run left to right and stop at the first failure, so a file that did not open
    // leaves `error` empty. An empty file does open, and is refused by the parser.
    if (!in || !ParseRideData(text.str(), data, error) ||
        !PlaceRidePoints(*map, data, points, error)) {
        Log::Error("[CORRIDAS] " + (error.empty() ? DefaultRidePath() + " cannot be read" : error));
        return nullptr;
    }
    // No path returns between this and EndBuild, so the two calls stay paired; keep new failure
    // checks above.
    world.BeginBuild();
    GameObject* root = world.CreateObject(kRideSystemName);
    auto* corridas = root->AddComponent<SistemaCorridas>();
    corridas->escalaMapa = map->kmScale;
    corridas->npcsHomens = MakeMenFigures();
    corridas->npcsMulheres = MakeWomenFigures();
    // These are prefabs held by the system; no marker is placed in the world here.
    corridas->iconeColetaModelo = RideMarker("MarcadorColeta", {0.2f, 0.55f, 1.0f, 1});
    corridas->iconeDestinoModelo = RideMarker("MarcadorDestinoCorrida", {0.2f, 0.9f, 0.35f, 1});
    GameObject* pontos = world.CreateObject("Pontos", &root->transform());
    for (const RidePointPlacement& p : points) {
        GameObject* go = world.CreateObject(p.id, &pontos->transform());
        // The point's object stands at the pick-up place, so "Coleta" coincides with it and
        // "Passageiro" is 3 m away.
        go->transform().SetPosition(p.coleta);
        auto ponto = std::make_shared<SistemaCorridas::PontoCorrida>();
        ponto->nome = p.nome;
        ponto->pontoColeta = &kit::ChildAtWorld(&go->transform(), "Coleta", p.coleta)->transform();
        Transform* npc =
            &kit::ChildAtWorld(&go->transform(), "Passageiro", p.passageiro)->transform();
        // quatLookAt turns the local -z axis to the given direction under GLM's default
        // right-handed convention, so negating `facing` makes +z look at the street. `facing` is
        // horizontal and never parallel to the up vector.
        npc->SetRotation(glm::quatLookAt(-p.facing, Vector3(0, 1, 0)));
        ponto->pontoSpawnNPC = npc;
        corridas->pontosCorrida.push_back(std::move(ponto));
    }
    // Both pointers are set together, so neither system knows the other without being known in
    // return.
    if (frete) {
        corridas->sistemaFrete = frete;
        frete->sistemaCorridas = corridas;
    }
    world.EndBuild();
    return corridas;
}

}  // namespace boleia::content
