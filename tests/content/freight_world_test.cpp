// The freight system of the game's map: each depot's points, markers and yard (clear of
// buildings, a bay with a lane ahead), trailers that stand in their bays, the loads inside the
// vehicle bodies, and a real truck that drives into a depot marker and gets the question.
#include <gtest/gtest.h>

#include "content/freight/FreightPanels.h"
#include "content/freight/FreightWorld.h"
#include "content/map/DepotYards.h"
#include "content/map/MapBuilder.h"
#include "content/scenes/Scenes.h"
#include "content/vehicles/GameVehicles.h"
#include "content/vehicles/VehicleTemplates.h"
#include "jobs/DepotYard.h"
#include "jobs/SetMiniMap.h"
#include "jobs/TriggerFrete.h"
#include "platform/automation/drive_commands.h"
#include "platform/physics/physics.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle/vehicle_settings.h"
#include "support/test_world.h"

namespace boleia::content {
namespace {

using SF = SistemaFrete;

// Runs the freight system on the full game map and checks it from static layout to live driving.
// The fixture builds the map first, then the freight system from the shipped data, then its panels
// under a HUD canvas, and the tests compare that world with the same data. Some tests only measure
// points, yards and buildings; others instantiate trailers and vehicles and step the physics. The
// last fixture test drives a truck into a depot marker and follows the question through to the
// freight list, and a separate test checks that the offline scene sets up the same system by
// itself.
struct FreightWorld : ::testing::Test {
    test::TestWorld t{0.02f};
    SistemaFrete* sistema = nullptr;
    FreightData data;

    void SetUp() override {
        // The settings are static and can carry over from an earlier test in the same process, so
        // they are reset before the world is built.
        VehicleSettings::Reset();
        t.world().MakeCurrent();
        BuildMapWorld(t.world());
        std::string error;
        ASSERT_TRUE(LoadFreightData(DefaultFreightPath(), data, error)) << error;
        sistema = AddFreightSystem(t.world(), data, error);
        ASSERT_NE(sistema, nullptr) << error;
        GameObject* canvas = CreateCanvas(t.world(), "HudCanvas");
        AddFreightPanels(*sistema, &canvas->transform());
        t.Step(3);
    }
    GameObject* Site(const std::string& id) {
        return t.world().Find(std::string(kMapRootName) + "/Depots/" + id);
    }
    bool QuestionOpen() const { return sistema->painelConfirmarFretes->activeSelf(); }
};

TEST_F(FreightWorld, EveryDepotHasItsPointsAndEntryMarker) {
    // The loop below pairs depots by index, so the sizes must agree and the system must keep the
    // order of the data.
    ASSERT_EQ(sistema->pontosDeFrete.size(), data.depots.size());
    ASSERT_EQ(sistema->cargas.size(), data.cargas.size());
    for (size_t i = 0; i < data.depots.size(); ++i) {
        const auto& p = sistema->pontosDeFrete[i];
        GameObject* site = Site(data.depots[i].site);
        ASSERT_NE(site, nullptr) << data.depots[i].site;
        EXPECT_EQ(p->nome, data.depots[i].nome);
        EXPECT_FALSE(p->cidade.empty());
        // Compares the objects themselves, not their positions: the system must refer to the
        // site's own child transforms.
        EXPECT_EQ(p->pontoStart.get(), site->transform().Find("Start"));
        EXPECT_EQ(p->pontoFinish.get(), site->transform().Find("Finish"));
        EXPECT_EQ(p->pontoSpawnTrailer.get(), site->transform().Find("Trailer"));
        // The marker is found by the depot's display name, so a change to 'nome' in the data also
        // changes this path.
        GameObject* marker = t.world().Find("SistemaFrete/Origem_" + p->nome);
        ASSERT_NE(marker, nullptr) << p->nome;
        EXPECT_FLOAT_EQ(marker->GetComponent<SphereCollider>()->radius, kDepotMarkerRadiusM);
        // The ground under every point is the flat city plate.
        for (Transform* point : {p->pontoStart.get(), p->pontoFinish.get()}) {
            RaycastHit hit;
            // The ray starts 20 above the point and is 40 long, so it also finds ground that lies
            // up to 20 too low. Trigger volumes are ignored because they are not ground.
            ASSERT_TRUE(Physics::Raycast(point->position() + Vector3(0, 20, 0), {0, -1, 0}, hit, 40,
                                         kDefaultRaycastLayers, QueryTriggerInteraction::Ignore));
            EXPECT_NEAR(hit.point.y, point->position().y, 0.05f) << p->nome;
            // A normal with y above 0.99 allows a slope of about 8 degrees at most.
            EXPECT_GT(hit.normal.y, 0.99f);
        }
    }
    for (const auto& c : sistema->cargas) {
        EXPECT_TRUE(c->icone) << c->nome;
        const bool trailer = c->tipoPermitido == TipoCaminhao::Reboque ||
                             c->tipoPermitido == TipoCaminhao::CarroReboque;
        EXPECT_EQ(bool(c->modeloReboque), trailer) << c->nome;
    }
}

TEST_F(FreightWorld, YardsAreClearLinedUpBaysWithTheMarkerAheadOfTheKingpin) {
    std::vector<GroundRect> buildings;
    // Collects building footprints by name prefix, inactive objects included. "Buildings" also
    // starts with the prefix but is left out by its exact name.
    for (GameObject* root : t.world().RootObjects())
        for (Transform* tr : root->GetComponentsInChildren<Transform>(true))
            if (tr->gameObject().name.rfind("Building", 0) == 0 &&
                tr->gameObject().name != "Buildings") {
                // Takes the scale as the full size around the centre: x 10 with scale 4 spans 8 to
                // 12. This holds for unit-sized, unrotated boxes whose parents are not scaled.
                Vector3 c = tr->position(), s = tr->localScale;
                buildings.push_back(
                    {{c.x - s.x / 2, c.z - s.z / 2}, {c.x + s.x / 2, c.z + s.z / 2}});
            }
    // Keeps the overlap checks from passing on an empty list if the buildings are ever renamed.
    ASSERT_GT(buildings.size(), 100u);
    for (const FreightDepotData& d : data.depots) {
        DepotYard* yard = Site(d.site)->GetComponent<DepotYard>();
        ASSERT_NE(yard, nullptr);
        GroundRect y{yard->yardMin, yard->yardMax}, lane{yard->laneMin, yard->laneMax};
        Vector2 size = lane.max - lane.min;
        // A lane may run along x or z, so the longer side is compared with the length and the
        // shorter with the width.
        EXPECT_NEAR(std::max(size.x, size.y), kYardLaneLengthM, 0.01f) << d.site;
        EXPECT_NEAR(std::min(size.x, size.y), kYardLaneWidthM, 0.01f) << d.site;
        for (const GroundRect& b : buildings) {
            EXPECT_FALSE(b.Overlaps(y)) << d.site << " yard";
            EXPECT_FALSE(b.Overlaps(lane)) << d.site << " lane";
        }
        const Vector3 f = yard->laneDirection;
        const Vector3 toStart = yard->start - yard->kingpin;
        // Projects the start point onto the lane direction, which must have unit length. With
        // direction (0, 0, 1) and an offset of (0.5, 0, 20), ahead is 20 and the sideways
        // remainder is 0.5, within the limit of 1 checked below.
        const float ahead = glm::dot(toStart, f);
        EXPECT_GE(ahead, 15) << d.site;
        EXPECT_LE(ahead, 30) << d.site;
        EXPECT_LT(glm::length(toStart - f * ahead), 1) << "on the lane's line: " << d.site;
        // A trailer faces its local +Z, so a dot product of 1 means that it points out along the
        // lane.
        EXPECT_NEAR(glm::dot(yard->trailerRotation * Vector3(0, 0, 1), f), 1, 1e-4f);
        EXPECT_NE(Site(d.site)->transform().Find("Patio"), nullptr) << "painted yard " << d.site;
    }
}

TEST_F(FreightWorld, ACargoTrailerStandsStillInItsBay) {
    for (const char* site : {"sao_paulo_2", "santos_1", "curitiba_2"}) {
        for (size_t k : {size_t(0), data.cargas.size() - 1}) {  // a semi-trailer, a car trailer
            const auto& carga = sistema->cargas[k];
            // The loop takes the first and last cargo of the data, and both must be trailer
            // cargoes. Appending a body cargo to the file makes this fail.
            ASSERT_TRUE(carga->modeloReboque);
            Transform* bay = Site(site)->transform().Find("Trailer");
            GameObject* trailer =
                t.world().Instantiate(carga->modeloReboque, bay->position(), bay->rotation());
            EXPECT_EQ(trailer->tag, "Trailer");
            EXPECT_NE(trailer->GetComponent<net::NetworkObject>(), nullptr);
            // A plain Instantiate leaves the network object unspawned; the trailer is a local
            // object here.
            EXPECT_FALSE(trailer->GetComponent<net::NetworkObject>()->IsSpawned());
            t.StepSeconds(4);
            // Drift is measured on the ground plane only, since the trailer may settle in height.
            // Separate checks limit the tilt to about 11 degrees and catch a trailer that sinks
            // through the ground.
            Vector3 moved = trailer->transform().position() - bay->position();
            EXPECT_LT(glm::length(Vector2(moved.x, moved.z)), 0.3f) << site << " " << carga->nome;
            EXPECT_GT(trailer->transform().up().y, 0.98f) << site << " " << carga->nome;
            EXPECT_GT(trailer->transform().position().y, bay->position().y - 0.6f);
            t.world().Destroy(trailer);
            // Lets the world process the removal before the next trailer is placed in the same
            // bay.
            t.Step();
        }
    }
}

TEST_F(FreightWorld, BodyCargoLoadsAreHiddenInsideTheVehiclesThatCarryThem) {
    // Trailer kinds are absent because their cargoes name no inner object and are skipped below. A
    // body cargo for a new vehicle kind needs a row here, or the lookup fails.
    const std::map<TipoCaminhao, const char*> files{{TipoCaminhao::Cacamba, "dump_truck"},
                                                    {TipoCaminhao::Carroceria, "box_truck"},
                                                    {TipoCaminhao::Onibus, "bus"},
                                                    {TipoCaminhao::Carro, "car"}};
    int checked = 0;
    for (const auto& c : sistema->cargas) {
        if (c->nomeObjetoInterno.empty()) continue;
        auto file = files.find(c->tipoPermitido);
        ASSERT_NE(file, files.end()) << c->nome;
        Prefab vehicle = MakeGameVehicleTemplate(file->second);
        ASSERT_TRUE(vehicle);
        // Placed 500 below the origin, well away from the map's ground.
        GameObject* v = t.world().Instantiate(vehicle, Vector3(0, -500, 0), QuaternionIdentity());
        Transform* load = SF::FindDeepChild(&v->transform(), c->nomeObjetoInterno);
        ASSERT_NE(load, nullptr) << c->nomeObjetoInterno << " in " << file->second;
        EXPECT_FALSE(load->gameObject().activeSelf());
        EXPECT_GT(load->gameObject().GetComponentsInChildren<Transform>(true).size(), 0u);
        t.world().Destroy(v);
        ++checked;
    }
    // Cargoes without an inner object are skipped, so this count proves that the loop really
    // examined some vehicles.
    EXPECT_GE(checked, 4);
}

TEST_F(FreightWorld, ATruckDrivenIntoARealDepotMarkerGetsTheQuestion) {
    GameObject* site = Site("sao_paulo_2");
    DepotYard* yard = site->GetComponent<DepotYard>();
    Transform* start = site->transform().Find("Start");
    // From the far end of the yard's lane, facing the bay, the way a player lines up.
    const Vector3 from = yard->kingpin + yard->laneDirection * 38.f;
    auto def = FindVehicleDefinition("tractor_unit");
    ASSERT_TRUE(def);
    // The truck looks against the lane direction, towards the bay. It starts 38 from the kingpin
    // while the start point lies 15 to 30 from it, so the marker is on the way. atan2(x, z) gives
    // the yaw from +Z: a heading of (1, 0, 0) turns it by 90 degrees.
    const Vector3 back = -yard->laneDirection;
    GameObject* truck =
        t.world().Instantiate(MakeVehiclePrefab(*def), from + Vector3(0, 0.3f, 0),
                              glm::angleAxis(std::atan2(back.x, back.z), Vector3(0, 1, 0)));
    truck->tag = "Truck";
    auto* vehicle = truck->GetComponent<VehicleController>();
    t.StepSeconds(1);
    // Checked after a second of settling, so the question that opens later must come from the
    // drive and not from the spawn position.
    EXPECT_FALSE(QuestionOpen());
    RouteDriver driver(*vehicle, {truck->transform().position(), start->position()});
    bool arrived = false;
    // At most 3000 steps of 0.02, which is 60 simulated seconds. The driver sets the controls
    // before each world step.
    for (int i = 0; i < 60 * 50 && !arrived; ++i) {
        arrived = driver.Step(0.02f) == RouteDriver::Status::Arrived;
        t.Step();
    }
    ASSERT_TRUE(arrived);
    ASSERT_TRUE(t.StepUntil([&] { return QuestionOpen(); }, 100));
    // Index 1 ties this test to the order of the data: sao_paulo_2 has to stay the second depot in
    // freight.json.
    EXPECT_EQ(sistema->origemPergunta, sistema->pontosDeFrete[1]);
    // Keeps the truck standing in the marker while the panels are used.
    driver.HoldBrakes();
    ASSERT_TRUE(t.world()
                    .Find("HudCanvas/Fretes/PainelConfirmarFretes/btnVerFretes")
                    ->GetComponent<Button>()
                    ->Press());
    EXPECT_TRUE(sistema->painelSelecionarFrete->activeSelf());
    EXPECT_GT(sistema->contentFretes->childCount(), 0);
    EXPECT_NE(t.world().Find("HudCanvas/Fretes/PainelSelecionarFrete/ListaFretes/ContentFretes/#0"),
              nullptr);
}

// Goes through the registered scene builder instead of the fixture, so the scene itself must add
// the freight system, its panels and the minimap link.
TEST(FreightScenes, TheOfflineWorldHoldsTheFreightSystemAndItsPanels) {
    test::TestWorld t{0.02f};
    t.world().MakeCurrent();
    t.world().RegisterScene("OFFLINE", BuildOfflineScene);
    ASSERT_TRUE(t.world().LoadSceneNow("OFFLINE"));
    t.Step(3);
    auto* sistema = t.world().FindObjectOfType<SistemaFrete>();
    ASSERT_NE(sistema, nullptr);
    EXPECT_FALSE(sistema->modoOnline);
    EXPECT_TRUE(sistema->gpsMiniMap);
    EXPECT_GE(sistema->pontosDeFrete.size(), 20u);
    EXPECT_NE(t.world().Find("HudCanvas/Fretes"), nullptr);
}

}  // namespace
}  // namespace boleia::content
