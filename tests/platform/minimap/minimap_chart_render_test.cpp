// The full-screen map drawn for real (offscreen GL, 1280x720): the player's arrow and the GPS
// route where they are, a city's name in ink, and nothing of the HUD over the map. The PNG
// stays in the build folder for a look.
#include <gtest/gtest.h>

#include "../render/render_test_window.h"
#include "platform/minimap/minimap.h"
#include "platform/render/canvas2d.h"
#include "platform/render/capture.h"
#include "platform/roads/road_network.h"
#include "support/test_world.h"

namespace boleia {
namespace {

struct Rgb {
    int r, g, b;
};

Rgb At(const render::Image& image, Vector2 p) {
    const size_t i = (size_t(p.y) * size_t(image.width) + size_t(p.x)) * 4;
    return {image.rgba[i], image.rgba[i + 1], image.rgba[i + 2]};
}

// Pixels darker than text ink inside a box of half size `half` around `centre`.
int InkAround(const render::Image& image, Vector2 centre, Vector2 half) {
    int n = 0;
    for (int y = int(centre.y - half.y); y < int(centre.y + half.y); ++y)
        for (int x = int(centre.x - half.x); x < int(centre.x + half.x); ++x) {
            Rgb c = At(image, {float(x), float(y)});
            if (c.r + c.g + c.b < 240) ++n;
        }
    return n;
}

TEST(MiniMapChartRender, ShowsTheArrowTheRouteAndTheCityNamesOverTheHud) {
    BOLEIA_OPEN_TEST_WINDOW(window, 1280, 720);
    std::string error;
    render::Canvas2D canvas2d;
    ASSERT_TRUE(canvas2d.Init(&error)) << error;
    test::TestWorld tw(0.02f);
    World& w = tw.world();
    UISystem* ui = UISystem::Of(w);
    ui->SetCanvas2D(&canvas2d);
    ui->SetScreenSize(window->Width(), window->Height());

    // A highway from the south-west city to the north-east one.
    auto graph = std::make_shared<RoadGraph>();
    std::vector<Vector3> road;
    for (int i = 0; i <= 40; ++i) road.push_back({-2000 + i * 100.f, 0, -1500 + i * 75.f});
    graph->AddRoad("Rodovia", road, RoadProfile{2, 2, 3.6f, 2, 110});
    w.CreateObject("Map")->AddComponent<RoadNetwork>()->graph = graph;
    for (auto [name, x, z] : {std::tuple{"Norte", 2000.f, 1500.f}, {"Sul", -2000.f, -1500.f}}) {
        GameObject* city = w.CreateObject(name);
        city->transform().SetPosition({x, 0, z});
        auto* m = city->AddComponent<MapMarker>();
        m->label = name;
        m->extentM = {120, 120};
    }
    // The vehicle on the highway a quarter of the way, heading north-east; the job at the end.
    GameObject* vehicle = w.CreateObject("Vehicle");
    vehicle->transform().SetPositionAndRotation(
        {-1000, 0, -750}, glm::angleAxis(std::atan2(100.f, 75.f), Vector3(0, 1, 0)));
    GameObject* target = w.CreateObject("Destino");
    target->transform().SetPosition({1900, 0, 1425});
    auto* route = w.CreateObject("RotaGPS")->AddComponent<MiniMapRoute>();
    route->SetPoints(&vehicle->transform(), &target->transform());

    // The HUD: a red panel over the whole screen, on the usual canvas.
    GameObject* hud = CreateCanvas(w, "HudCanvas");
    Rect(*CreatePanel(&hud->transform(), "Tudo", {1, 0, 0, 1}, 0))->SetStretch();
    GameObject* mapCanvas = CreateCanvas(w, "MapaCanvas", 1000);
    GameObject* panel = CreatePanel(&mapCanvas->transform(), "MapaCompleto", {0, 0, 0, 1}, 0);
    Rect(*panel)->SetStretch();
    GameObject* carta = w.CreateObject("Carta", &panel->transform());
    Rect(*carta)->SetStretch();
    auto* chart = carta->AddComponent<MiniMapChart>();
    chart->route = route;
    chart->player = &vehicle->transform();
    tw.Step();
    chart->CollectMarkers();
    chart->FitAll();
    tw.Step(2);

    render::Image image;
    ASSERT_TRUE(render::ReadScreen(window->Width(), window->Height(), &image, &error)) << error;
    render::WritePNG("full_map_screenshot.png", image, &error);

    int red = 0;
    for (int y = 0; y < image.height; y += 8)
        for (int x = 0; x < image.width; x += 8) {
            Rgb c = At(image, {float(x), float(y)});
            if (c.r > 200 && c.g < 60 && c.b < 60) ++red;
        }
    EXPECT_EQ(red, 0) << "the HUD shows through the map";

    // The arrow: orange just ahead of the vehicle's spot, towards the north-east.
    const Vector2 spot = chart->ToCanvas({-1000, -750});
    const Rgb arrow = At(image, spot + glm::normalize(Vector2(100, -75)) * 5.f);
    EXPECT_GT(arrow.r, 200);
    EXPECT_LT(arrow.b, 90);
    EXPECT_GT(arrow.r, arrow.g + 60);

    // The route: blue half way between the vehicle and the destination, not behind the vehicle.
    auto blue = [&](Vector2 worldXZ) {
        Rgb c = At(image, chart->ToCanvas(worldXZ));
        return c.b > 180 && c.r < 100;
    };
    EXPECT_TRUE(blue({450, 337.5f}));
    EXPECT_FALSE(blue({-1500, -1125}));

    // "Norte" in ink just above its city's area; plain land has none.
    EXPECT_GT(InkAround(image, chart->ToCanvas({2000, 1620}) - Vector2(0, 14), {36, 10}), 40);
    EXPECT_EQ(InkAround(image, chart->ToCanvas({1500, -1200}), {36, 10}), 0);
}

}  // namespace
}  // namespace boleia
