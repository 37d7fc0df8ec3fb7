// The traffic spawner on flat ground: it keeps the asked number of vehicles on real lanes
// around the viewer and out of sight, drives them with a body whose velocity is their speed,
// stops them before solid things on the lane and lets them go on, slows them for a sharp
// corner, and hands a rammed vehicle to the physics without launching it.
#include "platform/traffic/traffic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "platform/minimap/minimap_route.h"  // ClosestPointOnSegment
#include "platform/physics/physics.h"
#include "platform/roads/polyline.h"
#include "platform/roads/road_network.h"
#include "support/test_world.h"

namespace boleia {
namespace {

// A plain model: the vehicle's size only (the spawner adds body and collider).
Prefab PlainCar() {
    return {"Carro", [](GameObject& root) {
                auto* v = root.AddComponent<TrafficVehicle>();
                v->lengthM = 4.4f;
            }};
}

class Traffic : public ::testing::Test {
protected:
    // `road`: the points of one two-way road (one lane each way unless `lanes` says more).
    void Build(const std::vector<Vector3>& road, int lanes = 1, float limitKmh = 80) {
        World& w = tw.world();
        GameObject* ground = w.CreateObject("Chao");
        auto* box = ground->AddComponent<BoxCollider>();
        box->size = Vector3(6000, 2, 6000);
        box->center = Vector3(0, -1, 0);
        graph = std::make_shared<RoadGraph>();
        graph->AddRoad("Estrada", road, RoadProfile{lanes, lanes, 3.5f, 1, limitKmh});
        w.CreateObject("Mapa")->AddComponent<RoadNetwork>()->graph = graph;
        eye = w.CreateObject("Olho");
        GameObject* go = w.CreateObject("Trafego");
        spawner = go->AddComponent<TrafficSpawner>();
        spawner->models = {{PlainCar(), 1}};
        spawner->viewer = &eye->transform();
    }

    static std::vector<Vector3> Straight(float fromX, float toX, float step = 10) {
        std::vector<Vector3> pts;
        for (float x = fromX; x <= toX + 1e-3f; x += step) pts.push_back({x, 0, 0});
        return pts;
    }

    // Flat distance from p to the nearest lane centre of any edge.
    float DistanceToALane(const Vector3& p) const {
        float best = std::numeric_limits<float>::infinity();
        for (int e = 0; e < graph->edgeCount(); ++e) {
            const RoadEdge& E = graph->edge(e);
            Vector3 a = graph->node(E.from).position, b = graph->node(E.to).position;
            for (int l = 0; l < E.laneCount; ++l) {
                Vector3 r = roads::RightOf(b - a) * graph->LaneOffset(e, l);
                Vector3 q = ClosestPointOnSegment(p, a + r, b + r, nullptr);
                best = std::min(best, glm::distance(Vector2(p.x, p.z), Vector2(q.x, q.z)));
            }
        }
        return best;
    }

    std::vector<TrafficVehicle*> Vehicles() const {
        std::vector<TrafficVehicle*> out;
        spawner->ActiveVehicles(out);
        return out;
    }

    test::TestWorld tw{0.02f};
    std::shared_ptr<RoadGraph> graph;
    GameObject* eye = nullptr;
    TrafficSpawner* spawner = nullptr;
};

TEST_F(Traffic, KeepsTheCountOnRealLanesOutOfSightAndRemovesThemAtZero) {
    Build(Straight(-3000, 3000), 2);
    spawner->SetVehicleCount(12);
    tw.Step(3);  // a first batch, before anyone moved
    for (TrafficVehicle* v : Vehicles()) {
        const Vector3 p = v->transform().position();
        EXPECT_GE(std::abs(p.x), spawner->spawnMinM - 10) << "spawned in sight";
        EXPECT_LE(std::abs(p.x), spawner->spawnMaxM + 10);
    }
    ASSERT_TRUE(tw.StepUntil([&] { return spawner->activeCount() == 12; }, 500));
    tw.StepSeconds(5);
    EXPECT_EQ(spawner->activeCount(), 12);
    for (TrafficVehicle* v : Vehicles()) {
        EXPECT_EQ(v->gameObject().tag, "Traffic");
        EXPECT_LT(DistanceToALane(v->transform().position()), 0.3f) << v->gameObject().name;
        EXPECT_FALSE(v->crashed);
    }
    // Driving away from the viewer, they are taken back and replaced.
    eye->transform().SetPosition({1500, 0, 0});
    tw.StepSeconds(3);
    EXPECT_EQ(spawner->activeCount(), 12);
    for (TrafficVehicle* v : Vehicles())
        EXPECT_LE(std::abs(v->transform().position().x - 1500), spawner->despawnM + 50);

    spawner->SetVehicleCount(0);
    tw.Step();
    EXPECT_EQ(spawner->activeCount(), 0);
}

TEST_F(Traffic, TheBodyMovesAtTheVehiclesOwnSpeedAlongItsLane) {
    Build(Straight(-3000, 3000));
    spawner->SetVehicleCount(1);
    ASSERT_TRUE(tw.StepUntil([&] { return spawner->activeCount() == 1; }, 200));
    tw.StepSeconds(4);
    TrafficVehicle* v = Vehicles().front();
    auto* rb = v->GetComponent<Rigidbody>();
    ASSERT_NE(rb, nullptr);
    EXPECT_TRUE(rb->isKinematic);
    const Vector3 p0 = v->transform().position();
    tw.StepSeconds(1);
    const Vector3 p1 = v->transform().position();
    const float measured = glm::length(p1 - p0);
    EXPECT_GT(v->speedKmh, 50.f);
    EXPECT_NEAR(rb->speed(), v->speedKmh / 3.6f, 0.5f);
    EXPECT_NEAR(measured, v->speedKmh / 3.6f, 1.0f);
    EXPECT_LT(std::abs(rb->velocity().z), 0.2f);  // along the road (east or west)
    EXPECT_LE(v->speedKmh, 80.5f);                // the lane's limit
}

TEST_F(Traffic, StopsBeforeASolidObstacleOnTheLaneAndGoesOnWhenItIsGone) {
    Build(Straight(-3000, 3000));
    // A closed barrier across both lanes, 100 m east of the viewer; the eastbound lane (south of
    // the centre line) brings traffic from the west.
    GameObject* barrier = tw.world().CreateObject("Cancela");
    barrier->transform().SetPosition({100, 1, 0});
    auto* arm = barrier->AddComponent<BoxCollider>();
    arm->size = {0.3f, 0.3f, 9};
    spawner->spawnMinM = 150;
    spawner->spawnMaxM = 300;
    spawner->SetVehicleCount(6);
    // Wait until the first one heading east stands at the barrier.
    auto standing = [&] {
        for (TrafficVehicle* v : Vehicles())
            if (v->transform().position().x < 100 && v->transform().position().z < 0 &&
                v->speedKmh < 0.5f && v->transform().position().x > 50)
                return v;
        return static_cast<TrafficVehicle*>(nullptr);
    };
    ASSERT_TRUE(tw.StepUntil([&] { return standing() != nullptr; }, 50 * 60));
    TrafficVehicle* first = standing();
    const float front = first->transform().position().x + first->lengthM / 2;
    EXPECT_LT(front, 100 - 0.15f - 1.0f);  // short of the arm, with room
    EXPECT_GT(front, 100 - 0.15f - 12.f);
    EXPECT_EQ(first->blockedBy, "Cancela");
    EXPECT_TRUE(first->braking);
    tw.StepSeconds(5);
    EXPECT_LT(first->speedKmh, 0.5f);  // it waits
    tw.world().Destroy(barrier);
    tw.StepSeconds(6);
    EXPECT_GT(first->speedKmh, 15.f);
    EXPECT_GT(first->transform().position().x, 100.f);
    for (TrafficVehicle* v : Vehicles()) EXPECT_EQ(v->contacts, 0);
}

TEST_F(Traffic, SlowsForASharpCornerAndFollowsTheRoadRoundIt) {
    // One way: east 600 m, then a right-angle corner north.
    std::vector<Vector3> road = Straight(0, 600, 20);
    for (int i = 1; i <= 30; ++i) road.push_back({600, 0, i * 20.f});
    World& w = tw.world();
    Build({{-5000, 0, -5000}, {-5000, 0, -4990}});  // ground, viewer and spawner
    graph = std::make_shared<RoadGraph>();
    graph->AddRoad("Estrada", road, RoadProfile{1, 0, 3.5f, 0, 80});
    w.Find("Mapa")->GetComponent<RoadNetwork>()->graph = graph;
    eye->transform().SetPosition({300, 0, -300});  // the ring reaches the eastward stretch only
    spawner->spawnMinM = 250;
    spawner->spawnMaxM = 330;
    spawner->SetVehicleCount(1);
    float cornerKmh = 0, topKmh = 0;
    for (int i = 0; i < 50 * 40; ++i) {
        tw.Step();
        for (TrafficVehicle* v : Vehicles()) {
            const Vector3 p = v->transform().position();
            topKmh = std::max(topKmh, v->speedKmh);
            if (glm::distance(Vector2(p.x, p.z), Vector2(600, 0)) < 6)
                cornerKmh = std::max(cornerKmh, v->speedKmh);
            EXPECT_LT(DistanceToALane(p), 3.0f);  // corners are cut a little, never left
        }
    }
    EXPECT_GT(topKmh, 50.f);
    EXPECT_GT(cornerKmh, 0.f) << "never went round the corner";
    EXPECT_LT(cornerKmh, 35.f);
}

TEST_F(Traffic, ARammedVehicleIsHandedToThePhysicsAndSlidesWithoutTakingOff) {
    Build(Straight(-3000, 3000));
    spawner->SetVehicleCount(1);
    ASSERT_TRUE(tw.StepUntil([&] { return spawner->activeCount() == 1; }, 200));
    tw.StepSeconds(2);
    TrafficVehicle* v = Vehicles().front();
    // A heavy block running into it from behind, 8 m/s faster.
    auto* carBody = v->GetComponent<Rigidbody>();
    const Vector3 vel = carBody->velocity();
    const Vector3 dir = glm::normalize(vel);
    GameObject* ram = tw.world().CreateObject("Bloco");
    ram->transform().SetPosition(v->transform().position() - dir * (v->lengthM / 2 + 1.3f) +
                                 Vector3(0, 1.02f, 0));
    auto* ramBox = ram->AddComponent<BoxCollider>();
    ramBox->size = {2, 2, 2};
    auto* rb = ram->AddComponent<Rigidbody>();
    rb->mass = 8000;
    rb->SetVelocity(vel + dir * 8.f);
    ASSERT_TRUE(tw.StepUntil([&] { return v->crashed; }, 200));
    EXPECT_EQ(v->contacts, 1);
    auto* body = v->GetComponent<Rigidbody>();
    EXPECT_FALSE(body->isKinematic);
    float highest = 0;
    for (int i = 0; i < 50 * 8; ++i) {
        tw.Step();
        highest = std::max(highest, v->transform().position().y);
    }
    EXPECT_LT(highest, 1.5f) << "launched";
    EXPECT_LT(body->speed(), 1.f) << "slid to rest";
    // Out of sight and at rest, it is taken back and a new one drives.
    eye->transform().SetPosition(v->transform().position() + Vector3(0, 0, 400));
    spawner->crashRestSeconds = 2;
    tw.StepSeconds(4);
    EXPECT_EQ(spawner->activeCount(), 1);
    EXPECT_FALSE(Vehicles().front()->crashed);
}

TEST_F(Traffic, NearTheViewerABodyAboutToRamItHandsItOverBeforeTheContact) {
    Build(Straight(-3000, 3000));
    spawner->SetVehicleCount(1);
    ASSERT_TRUE(tw.StepUntil([&] { return spawner->activeCount() == 1; }, 200));
    tw.StepSeconds(2);
    TrafficVehicle* v = Vehicles().front();
    auto* carBody = v->GetComponent<Rigidbody>();
    const Vector3 vel = carBody->velocity();
    const Vector3 dir = glm::normalize(vel);
    eye->transform().SetPosition(v->transform().position());  // the player's camera is here
    GameObject* ram = tw.world().CreateObject("Bloco");
    ram->transform().SetPosition(v->transform().position() - dir * (v->lengthM / 2 + 1.6f) +
                                 Vector3(0, 1.02f, 0));
    ram->AddComponent<BoxCollider>()->size = {2, 2, 2};
    auto* rb = ram->AddComponent<Rigidbody>();
    rb->mass = 8000;
    rb->SetVelocity(vel + dir * 8.f);
    ASSERT_TRUE(tw.StepUntil([&] { return v->crashed; }, 200));
    EXPECT_EQ(v->contacts, 0);  // dynamic before the two touched
    EXPECT_FALSE(carBody->isKinematic);
    ASSERT_TRUE(tw.StepUntil([&] { return v->contacts == 1; }, 50));
    tw.Step(2);
    // Momentum shared by mass: the 8 t block goes on at about 7 m/s over the car's old speed.
    EXPECT_GT(rb->speed(), glm::length(vel) + 3.f) << "the block was stopped as by a wall";
}

TEST_F(Traffic, HeldUpForLongByABodyThatStandsItGivesUpOutOfViewAndAtLastInView) {
    Build(Straight(-3000, 3000));
    // A parked truck across both lanes (a dynamic body, as the player's vehicle is), 100 m east.
    GameObject* truck = tw.world().CreateObject("Caminhao");
    truck->transform().SetPosition({100, 1.01f, 0});
    truck->AddComponent<BoxCollider>()->size = {2.5f, 2, 9};
    truck->AddComponent<Rigidbody>()->mass = 15000;
    // The camera stands beside the road looking at the stretch before the truck.
    eye->transform().SetPosition({80, 2, 40});
    eye->transform().LookAt({80, 0, 0});
    spawner->spawnMinM = 150;
    spawner->spawnMaxM = 300;
    spawner->heldSeconds = 5;
    spawner->stuckSeconds = 20;
    spawner->SetVehicleCount(3);
    auto standing = [&] {
        for (TrafficVehicle* v : Vehicles())
            if (v->blockedBy == "Caminhao" && v->speedKmh < 0.5f) return v;
        return static_cast<TrafficVehicle*>(nullptr);
    };
    auto stillThere = [&](TrafficVehicle* v, Vector3 at) {
        const auto vs = Vehicles();
        return std::find(vs.begin(), vs.end(), v) != vs.end() &&
               glm::distance(v->transform().position(), at) < 1;
    };
    ASSERT_TRUE(tw.StepUntil([&] { return standing() != nullptr; }, 50 * 60));
    TrafficVehicle* first = standing();
    const Vector3 at = first->transform().position();
    tw.StepSeconds(8);  // past heldSeconds, but in view: it waits
    EXPECT_TRUE(stillThere(first, at));
    // The camera turns away: it gives up and a new one takes its place on the road.
    eye->transform().LookAt({80, 2, 100});
    tw.StepSeconds(1);
    EXPECT_FALSE(stillThere(first, at));
    EXPECT_TRUE(tw.StepUntil([&] { return spawner->activeCount() == 3; }, 50 * 5));
    // In view, one held for stuckSeconds goes all the same: a stand-off never lasts.
    eye->transform().LookAt({80, 0, 0});
    ASSERT_TRUE(tw.StepUntil([&] { return standing() != nullptr; }, 50 * 120));
    TrafficVehicle* second = standing();
    const Vector3 at2 = second->transform().position();
    tw.StepSeconds(15);
    EXPECT_TRUE(stillThere(second, at2));
    tw.StepSeconds(8);
    EXPECT_FALSE(stillThere(second, at2));
    for (TrafficVehicle* v : Vehicles()) EXPECT_EQ(v->contacts, 0);
}

}  // namespace
}  // namespace boleia
