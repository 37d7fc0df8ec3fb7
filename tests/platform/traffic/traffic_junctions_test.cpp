// Right of way at junctions: which movements through a crossing may go together, who waits and
// in what order; and the traffic itself at a four-way crossing, where vehicles from every side
// take turns without ever overlapping and without anyone standing for good.
#include "platform/traffic/traffic_junctions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

#include "platform/physics/physics.h"
#include "platform/roads/road_network.h"
#include "platform/traffic/traffic.h"
#include "support/test_world.h"

namespace boleia {
namespace {

using traffic::JunctionMove;
using traffic::JunctionTable;

std::vector<Vector3> Line(Vector3 from, Vector3 to, float step = 20) {
    std::vector<Vector3> pts;
    const float len = glm::distance(from, to);
    for (float d = 0; d <= len + 1e-3f; d += step) pts.push_back(from + (to - from) * (d / len));
    return pts;
}

// Two two-way streets crossing at the origin: "Leste" west to east, "Norte" south to north.
std::shared_ptr<RoadGraph> Crossing(float halfLengthM = 600) {
    auto g = std::make_shared<RoadGraph>();
    const RoadProfile street{1, 1, 3.5f, 0, 50};
    g->AddRoad("Leste", Line({-halfLengthM, 0, 0}, {halfLengthM, 0, 0}), street);
    g->AddRoad("Norte", Line({0, 0, -halfLengthM}, {0, 0, halfLengthM}), street);
    return g;
}

// The edge of `g` from the node nearest `a` to the node nearest `b`.
int EdgeBetween(const RoadGraph& g, Vector3 a, Vector3 b) {
    const int from = g.NearestNode(a), to = g.NearestNode(b);
    for (int e : g.node(from).outgoing)
        if (g.edge(e).to == to) return e;
    return -1;
}

struct Moves {
    std::shared_ptr<RoadGraph> g = Crossing();
    JunctionTable table;
    int centre = -1;
    Moves() {
        table.Build(*g);
        centre = g->NearestNode(Vector3(0));
    }
    // The movement of agent `id` coming in from the point `from` and leaving towards `to`.
    JunctionMove Move(int id, Vector3 from, Vector3 to) const {
        const int in = EdgeBetween(*g, from, Vector3(0));
        const int out = EdgeBetween(*g, Vector3(0), to);
        EXPECT_GE(in, 0);
        EXPECT_GE(out, 0);
        return table.MoveOf(*g, id, in, 0, out, 0, 0.9f);
    }
};

const Vector3 kWest{-20, 0, 0}, kEast{20, 0, 0}, kSouth{0, 0, -20}, kNorth{0, 0, 20};

TEST(Junctions, OnlyNodesWhereThreeOrMoreWaysMeetAreJunctionsWithAStopLineClearOfTheCrossRoad) {
    Moves m;
    EXPECT_TRUE(m.table.IsJunction(m.centre));
    EXPECT_FALSE(m.table.IsJunction(m.g->NearestNode(kWest)));        // a point along the street
    EXPECT_FALSE(m.table.IsJunction(m.g->NearestNode({600, 0, 0})));  // a dead end
    EXPECT_GT(m.table.ClearanceM(m.centre), 3.5f);  // past the cross street's far lane
    EXPECT_LT(m.table.ClearanceM(m.centre), 12.f);
    // A street that ends on another one (a T) makes a junction too.
    RoadGraph t;
    t.AddRoad("Rua", Line({-100, 0, 0}, {100, 0, 0}), RoadProfile{});
    t.AddRoad("Travessa", Line({0, 0, 0}, {0, 0, 100}), RoadProfile{});
    JunctionTable tt;
    tt.Build(t);
    EXPECT_TRUE(tt.IsJunction(t.NearestNode(Vector3(0))));
}

TEST(Junctions, WhichMovementsCrossAndWhichGoTogether) {
    Moves m;
    struct Case {
        const char* what;
        Vector3 aFrom, aTo, bFrom, bTo;
        bool conflict;
    } cases[] = {
        {"straight across each other", kSouth, kNorth, kWest, kEast, true},
        {"opposite ways straight on", kSouth, kNorth, kNorth, kSouth, false},
        {"left turn across the oncoming", kSouth, kWest, kNorth, kSouth, true},
        {"two right turns from opposite sides", kSouth, kEast, kNorth, kWest, false},
        {"right turn and the cross traffic from the left going on", kSouth, kEast, kWest, kEast,
         true},  // both end in the same lane
    };
    for (const Case& c : cases) {
        const JunctionMove a = m.Move(1, c.aFrom, c.aTo), b = m.Move(2, c.bFrom, c.bTo);
        EXPECT_EQ(m.table.Conflict(a, b), c.conflict) << c.what;
        EXPECT_EQ(m.table.Conflict(b, a), c.conflict) << c.what << " (the other way round)";
    }
    // One queue on one lane: they follow each other, whichever way each leaves.
    EXPECT_FALSE(m.table.Conflict(m.Move(1, kSouth, kNorth), m.Move(2, kSouth, kWest)));
}

TEST(Junctions, FirstComeFirstServedAndTheOldestWaiterGoesNext) {
    Moves m;
    const JunctionMove northbound = m.Move(1, kSouth, kNorth);
    const JunctionMove eastbound = m.Move(2, kWest, kEast);
    // Southbound: clear of the northbound way, across the eastbound one.
    const JunctionMove southbound = m.Move(3, kNorth, kSouth);
    long step = 1;
    double now = 0;
    auto next = [&] { ++step, now += 0.02; };
    ASSERT_TRUE(m.table.Request(m.centre, northbound, step, now));
    EXPECT_TRUE(m.table.Request(m.centre, northbound, step, now)) << "asking again is harmless";
    EXPECT_TRUE(m.table.Request(m.centre, m.Move(6, kNorth, kSouth), step, now))
        << "the opposite way goes at the same time";
    EXPECT_EQ(m.table.HolderCount(m.centre), 2);
    m.table.Release(m.centre, 6);
    // The cross traffic waits while the northbound one holds the junction.
    for (int i = 0; i < 50; ++i, next())
        ASSERT_FALSE(m.table.Request(m.centre, eastbound, step, now));
    // A later one clear of the holder but across the waiting eastbound waits behind it.
    EXPECT_FALSE(m.table.Request(m.centre, southbound, step, now)) << "jumped the line";
    next();
    EXPECT_FALSE(m.table.Request(m.centre, eastbound, step, now));
    EXPECT_FALSE(m.table.Request(m.centre, southbound, step, now));
    m.table.Release(m.centre, 1);
    next();
    EXPECT_FALSE(m.table.Request(m.centre, southbound, step, now)) << "jumped the line";
    EXPECT_TRUE(m.table.Request(m.centre, eastbound, step, now)) << "the oldest waiter goes";
    next();
    EXPECT_FALSE(m.table.Request(m.centre, southbound, step, now));
    m.table.Release(m.centre, 2);
    next();
    EXPECT_TRUE(m.table.Request(m.centre, southbound, step, now));
    // A waiter that stopped asking (taken back, or gone another way) holds nobody up.
    next();
    EXPECT_FALSE(m.table.Request(m.centre, eastbound, step, now));
    m.table.Release(m.centre, 3);
    step += 3;
    EXPECT_TRUE(m.table.Request(m.centre, m.Move(5, kNorth, kSouth), step, now));
    // Nor does one forgotten: everything it held or waited for is given up.
    m.table.Forget(5);
    EXPECT_EQ(m.table.HolderCount(m.centre), 0);
}

// The whole traffic at the crossing: streets 600 m each way from it, where vehicles turn round
// at the ends and come back, so the crossing sees a stream from every side.
class CrossingTraffic : public ::testing::Test {
protected:
    void SetUp() override {
        World& w = tw.world();
        GameObject* ground = w.CreateObject("Chao");
        auto* box = ground->AddComponent<BoxCollider>();
        box->size = Vector3(3000, 2, 3000);
        box->center = Vector3(0, -1, 0);
        graph = Crossing();
        w.CreateObject("Mapa")->AddComponent<RoadNetwork>()->graph = graph;
        eye = w.CreateObject("Olho");
        spawner = w.CreateObject("Trafego")->AddComponent<TrafficSpawner>();
        spawner->models = {
            {{"Carro", [](GameObject& root) { root.AddComponent<TrafficVehicle>(); }}, 3},
            {{"Onibus",
              [](GameObject& root) {
                  auto* v = root.AddComponent<TrafficVehicle>();
                  v->lengthM = 12, v->widthM = 2.5f, v->heightM = 3.2f;
                  v->maxSpeedKmh = 80, v->accelerationMs2 = 1;
              }},
             1}};
        spawner->viewer = &eye->transform();
        spawner->spawnMinM = 60;
        spawner->spawnMaxM = 450;
        spawner->despawnM = 2000;
    }

    // Do the footprints of two vehicles overlap (boxes on the ground, separating axes)?
    static bool Overlap(const TrafficVehicle& a, const TrafficVehicle& b) {
        auto corners = [](const TrafficVehicle& v, Vector2 out[4]) {
            const Vector3 f = v.transform().rotation() * Vector3(0, 0, 1);
            Vector2 fw = glm::normalize(Vector2(f.x, f.z));
            Vector2 side(fw.y, -fw.x);
            const Vector3 p = v.transform().position();
            const Vector2 c(p.x, p.z);
            fw *= v.lengthM / 2, side *= v.widthM / 2;
            out[0] = c + fw + side, out[1] = c + fw - side, out[2] = c - fw - side,
            out[3] = c - fw + side;
        };
        Vector2 pa[4], pb[4];
        corners(a, pa);
        corners(b, pb);
        for (const Vector2* poly : {pa, pb})
            for (int i = 0; i < 2; ++i) {
                const Vector2 axis = poly[i + 1] - poly[i];
                float amin = 1e9f, amax = -1e9f, bmin = 1e9f, bmax = -1e9f;
                for (int k = 0; k < 4; ++k) {
                    amin = std::min(amin, glm::dot(pa[k], axis));
                    amax = std::max(amax, glm::dot(pa[k], axis));
                    bmin = std::min(bmin, glm::dot(pb[k], axis));
                    bmax = std::max(bmax, glm::dot(pb[k], axis));
                }
                if (amax < bmin || bmax < amin) return false;
            }
        return true;
    }

    // The streets' dead ends, where vehicles turn round, are no part of this.
    static bool NearTheCrossing(const TrafficVehicle& v) {
        const Vector3 p = v.transform().position();
        return std::abs(p.x) < 150 && std::abs(p.z) < 150;
    }

    static std::string Where(const TrafficVehicle& v) {
        const Vector3 p = v.transform().position();
        char line[96];
        std::snprintf(line, sizeof line, "(%.1f, %.1f) %.0f km/h%s", double(p.x), double(p.z),
                      double(v.speedKmh), v.yielding ? " yielding" : "");
        return line;
    }

    test::TestWorld tw{0.02f};
    std::shared_ptr<RoadGraph> graph;
    GameObject* eye = nullptr;
    TrafficSpawner* spawner = nullptr;
};

TEST_F(CrossingTraffic, VehiclesFromEverySideTakeTurnsWithoutOverlapOrDeadlock) {
    spawner->SetVehicleCount(14);
    ASSERT_TRUE(tw.StepUntil([&] { return spawner->activeCount() == 14; }, 50 * 20));
    std::map<const TrafficVehicle*, float> still;  // seconds standing, by vehicle
    std::map<const TrafficVehicle*, int> quarter;  // the quadrant it was last in
    int crossings = 0, overlaps = 0, yieldingSeen = 0;
    float longestStill = 0;
    std::vector<TrafficVehicle*> vs;
    for (int i = 0; i < 50 * 240; ++i) {
        tw.Step();
        spawner->ActiveVehicles(vs);
        for (size_t a = 0; a < vs.size(); ++a) {
            for (size_t b = a + 1; b < vs.size(); ++b)
                if (NearTheCrossing(*vs[a]) && Overlap(*vs[a], *vs[b])) {
                    if (overlaps++ < 3)
                        ADD_FAILURE() << vs[a]->gameObject().name << " at " << Where(*vs[a])
                                      << " and " << vs[b]->gameObject().name << " at "
                                      << Where(*vs[b]) << " overlap at step " << i;
                }
            TrafficVehicle* v = vs[a];
            float& s = still[v];
            s = v->speedKmh < 0.5f ? s + 0.02f : 0;
            longestStill = std::max(longestStill, s);
            yieldingSeen += v->yielding ? 1 : 0;
            const Vector3 p = v->transform().position();
            const int q = (p.x > 0 ? 1 : 0) + (p.z > 0 ? 2 : 0);
            if (glm::length(Vector2(p.x, p.z)) < 15) {
                auto it = quarter.find(v);
                if (it != quarter.end() && it->second != q) ++crossings;
            }
            quarter[v] = q;
        }
    }
    EXPECT_EQ(overlaps, 0);
    EXPECT_GT(crossings, 20) << "the crossing saw little traffic";
    EXPECT_GT(yieldingSeen, 0) << "nobody ever waited at the stop line";
    EXPECT_LT(longestStill, 40.f) << "a vehicle stood for good";
    EXPECT_EQ(spawner->activeCount(), 14);
    for (TrafficVehicle* v : vs) EXPECT_FALSE(v->crashed);
}

TEST_F(CrossingTraffic, AVehicleWaitingAtTheStopLineStandsClearOfTheCrossStreet) {
    spawner->SetVehicleCount(14);
    float nearestWaiting = 1e9f;
    std::vector<TrafficVehicle*> vs;
    for (int i = 0; i < 50 * 90; ++i) {
        tw.Step();
        spawner->ActiveVehicles(vs);
        for (TrafficVehicle* v : vs)
            if (v->yielding && v->speedKmh < 0.5f) {
                // Its front bumper, measured along its way to the crossing's centre line.
                const Vector3 p = v->transform().position();
                const float centre = std::max(std::abs(p.x), std::abs(p.z));
                nearestWaiting = std::min(nearestWaiting, centre - v->lengthM / 2);
            }
    }
    ASSERT_LT(nearestWaiting, 1e9f) << "nobody waited";
    // Short of the cross street's far lane with room for a bus to turn in front of it, but at
    // the stop line, not far back.
    EXPECT_GT(nearestWaiting, 3.5f + 5.f);
    EXPECT_LT(nearestWaiting, 11.f);
}

}  // namespace
}  // namespace boleia
