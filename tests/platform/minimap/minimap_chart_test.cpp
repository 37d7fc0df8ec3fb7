// The full-screen map's view: fitted to the whole country on opening, panned by dragging,
// zoomed by the wheel and by pinching about the pointer, kept within its zoom limits.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/minimap/minimap.h"
#include "platform/roads/road_network.h"
#include "support/test_world.h"

namespace boleia {
namespace {

// A country 4 km by 3 km: two cities joined by a highway, a depot, the vehicle.
struct MapScene {
    test::TestWorld tw;
    GameObject* vehicle = nullptr;
    MiniMapChart* chart = nullptr;
    MiniMapFullView* view = nullptr;
    GameObject* panel = nullptr;

    // Builds the scene in the order its parts refer to each other: the road graph, the markers,
    // the vehicle with its minimap camera, the tagged renderer showing that camera, then the
    // canvas with the panel, chart and view. A test starts with the map closed and calls `Open`
    // itself.
    MapScene() {
        World& w = tw.world();
        auto graph = std::make_shared<RoadGraph>();
        std::vector<Vector3> road;
        // 41 points, each 100 m east and 75 m north of the last, run from (-2000, -1500) to (2000,
        // 1500), so the highway ends exactly on the two cities.
        for (int i = 0; i <= 40; ++i) road.push_back({-2000 + i * 100.f, 0, -1500 + i * 75.f});
        graph->AddRoad("Rodovia", road, RoadProfile{2, 2, 3.6f, 2, 110});
        w.CreateObject("Map")->AddComponent<RoadNetwork>()->graph = graph;
        for (auto [name, x, z] : {std::tuple{"Norte", 2000.f, 1500.f}, {"Sul", -2000.f, -1500.f}}) {
            GameObject* city = w.CreateObject(name);
            city->transform().SetPosition({x, 0, z});
            auto* m = city->AddComponent<MapMarker>();
            m->label = name;
            // The extent reaches 120 m to each side of the city, so Norte at (2000, 1500) pushes
            // the country's edge to (2120, 1620), and Sul does the same at (-2120, -1620). The
            // tests below rely on these corners.
            m->extentM = {120, 120};
        }
        GameObject* depot = w.CreateObject("Deposito");
        // Lies within Norte's extent (1880 to 2120 east, 1380 to 1620 north), so the depot adds a
        // marker without moving the corners the tests expect.
        depot->transform().SetPosition({1950, 0, 1400});
        depot->AddComponent<MapMarker>()->kind = MapMarkerKind::Depot;

        vehicle = w.CreateObject("Vehicle");
        vehicle->transform().SetPosition({0, 0, 0});
        auto* cam =
            w.CreateObject("MiniMapCamera", &vehicle->transform())->AddComponent<MiniMapCamera>();
        GameObject* holder = w.CreateObject("MiniMap");
        holder->tag = kMiniMapRenderTag;
        auto* renderer = holder->AddComponent<MiniMapRenderer>();
        renderer->display = w.CreateObject("Imagem", &holder->transform())->AddComponent<Image>();
        renderer->SetCamera(cam);

        GameObject* canvas = CreateCanvas(w, "MapaCanvas", 1000);
        panel = CreatePanel(&canvas->transform(), "MapaCompleto", {0, 0, 0, 1}, 0);
        Rect(*panel)->SetStretch();
        GameObject* carta = w.CreateObject("Carta", &panel->transform());
        Rect(*carta)->SetStretch();
        chart = carta->AddComponent<MiniMapChart>();
        carta->AddComponent<MiniMapChartInput>();
        view = w.CreateObject("MiniMapFullView")->AddComponent<MiniMapFullView>();
        view->panel = panel;
        view->chart = chart;
        // One step runs with the view wired up, and the panel, left active above, is expected to
        // be hidden after it.
        tw.Step();
    }

    UIRect Area() const { return Rect(*chart)->rect(); }
    // `button` is 1 to press, 0 to release and -1 to move only. The move is queued before the
    // button, so a press or release happens at `at`, and each call takes one step of the world.
    void Mouse(Vector2 at, int button = -1) {
        tw.input().QueueMouseMove(at);
        if (button >= 0) tw.input().QueueMouseButton(0, button == 1);
        tw.Step();
    }
};

TEST(MiniMapChart, OpensOnTheWholeCountryWithTheVehicleAndEveryMarker) {
    MapScene s;
    EXPECT_FALSE(s.panel->activeSelf());
    s.view->Open();
    EXPECT_TRUE(s.panel->activeSelf());
    // The two cities and the depot.
    EXPECT_EQ(s.chart->markers().size(), 3u);
    EXPECT_EQ(s.chart->player.get(), &s.vehicle->transform());
    const UIRect a = s.Area();
    // Two opposite corners of the marked area, city extents included, and the vehicle at the
    // middle: if the fit used only the cities' centres, the corners could fall outside.
    for (Vector2 p : {Vector2(2120, 1620), Vector2(-2120, -1620), Vector2(0, 0)}) {
        Vector2 c = s.chart->ToCanvas(p);
        EXPECT_TRUE(a.Contains(c)) << p.x << "," << p.y << " drawn at " << c.x << "," << c.y;
    }
    // North up, east right.
    EXPECT_LT(s.chart->ToCanvas({0, 1000}).y, s.chart->ToCanvas({0, 0}).y);
    EXPECT_GT(s.chart->ToCanvas({1000, 0}).x, s.chart->ToCanvas({0, 0}).x);

    // Press and release go in separate steps, so the key is seen going down once; the map must
    // stay closed after the release too.
    s.tw.input().QueueKey("M", true);
    s.tw.Step();
    s.tw.input().QueueKey("M", false);
    s.tw.Step();
    EXPECT_FALSE(s.view->isOpen());
    EXPECT_FALSE(s.panel->activeSelf());
}

TEST(MiniMapChart, DraggingMovesTheGroundWithThePointer) {
    MapScene s;
    s.view->Open();
    s.tw.Step();
    s.chart->ZoomAt({640, 360}, 4);  // room to pan
    const Vector2 from{400, 300}, to{700, 450};
    // The ground point under the pointer at the press is the reference: after the drag the same
    // point must be drawn where the pointer was released.
    const Vector2 ground = s.chart->ToWorld(from);
    s.Mouse(from, 1);
    // Five moves of (60, 30) each, from (460, 330) to (700, 450). An error made per move would add
    // up and show in the final position.
    for (int i = 1; i <= 5; ++i) s.Mouse(from + (to - from) * (float(i) / 5));
    s.Mouse(to, 0);
    const Vector2 now = s.chart->ToCanvas(ground);
    EXPECT_NEAR(now.x, to.x, 1.0f);
    EXPECT_NEAR(now.y, to.y, 1.0f);
    EXPECT_EQ(s.chart->gameObject().GetComponent<MiniMapChartInput>()->pointersDown(), 0);
}

TEST(MiniMapChart, TheWheelZoomsAboutThePointerWithinItsLimits) {
    MapScene s;
    s.view->Open();
    s.tw.Step();
    const Vector2 at{900, 200};
    s.tw.input().QueueMouseMove(at);
    s.tw.Step();
    const Vector2 ground = s.chart->ToWorld(at);
    const float before = s.chart->metresPerUnit;
    s.tw.input().QueueScroll(2);
    s.tw.Step();
    // Each notch divides the scale by 1.25, so two notches leave before / 1.5625; fewer metres per
    // unit means closer.
    EXPECT_NEAR(s.chart->metresPerUnit, before / (1.25f * 1.25f), before * 1e-3f);
    Vector2 still = s.chart->ToCanvas(ground);
    EXPECT_NEAR(still.x, at.x, 1.0f);
    EXPECT_NEAR(still.y, at.y, 1.0f);

    struct Case {
        float notches;
        bool closest;
    };
    // Sixty notches are far more than the range holds, so the scale must stop exactly on its
    // limit. The second case starts from the closest scale and crosses the whole range outwards.
    for (Case c : {Case{60, true}, Case{-60, false}}) {
        s.tw.input().QueueScroll(c.notches);
        s.tw.Step();
        if (c.closest)
            EXPECT_FLOAT_EQ(s.chart->metresPerUnit, s.chart->closestMetresPerUnit);
        else
            EXPECT_FLOAT_EQ(s.chart->metresPerUnit, s.chart->farthestMetresPerUnit());
    }
}

TEST(MiniMapChart, SpreadingTwoFingersZoomsInAboutThem) {
    MapScene s;
    s.view->Open();
    s.tw.Step();
    const Vector2 mid{640, 360};
    const Vector2 ground = s.chart->ToWorld(mid);
    const float before = s.chart->metresPerUnit;
    // Places the fingers at equal distances left and right of `mid`, so their midpoint never moves
    // and only the gap changes. Both touches are queued before the step, so one step sees the pair
    // move together.
    auto touch = [&](float gap, TouchPhase phase) {
        s.tw.input().QueueTouch(1, mid - Vector2(gap / 2, 0), phase);
        s.tw.input().QueueTouch(2, mid + Vector2(gap / 2, 0), phase);
        s.tw.Step();
    };
    touch(100, TouchPhase::Began);
    for (float gap = 120; gap <= 300; gap += 20) touch(gap, TouchPhase::Moved);
    // Lifted at the last gap, so ending the touch adds no zoom of its own.
    touch(300, TouchPhase::Ended);
    // The gap grew three times: three times closer.
    EXPECT_NEAR(s.chart->metresPerUnit, before / 3, before * 1e-3f);
    Vector2 still = s.chart->ToCanvas(ground);
    EXPECT_NEAR(still.x, mid.x, 2.0f);
    EXPECT_NEAR(still.y, mid.y, 2.0f);
}

TEST(MiniMapChart, PanningStopsWithTheCountryStillOnScreen) {
    MapScene s;
    s.view->Open();
    s.tw.Step();
    s.chart->ZoomAt({640, 360}, 8);
    // Dragging right and down pulls the ground that way, so the centre travels west and north.
    // Fifty drags of 5000 units overshoot by far, and the centre must stop on the corner of the
    // marked area instead of running on.
    for (int i = 0; i < 50; ++i) s.chart->Pan({5000, 5000});
    EXPECT_NEAR(s.chart->centreM.x, -2120, 1);  // the far west edge of everything marked
    EXPECT_NEAR(s.chart->centreM.y, 1620, 1);
}

}  // namespace
}  // namespace boleia
