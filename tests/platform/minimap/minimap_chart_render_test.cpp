// The full-screen map drawn for real (offscreen GL, 1280x720): the player's arrow and the GPS
// route where they are, a city's name in ink and none over the arrow, and nothing of the HUD
// over the map. The PNGs stay in the build folder for a look.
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

void AddCity(World& w, const char* name, Vector2 xz, float extentM) {
    GameObject* city = w.CreateObject(name);
    city->transform().SetPosition({xz.x, 0, xz.y});
    auto* m = city->AddComponent<MapMarker>();
    m->label = name;
    m->extentM = {extentM, extentM};
}

// The full-screen map as the game stacks it: its own canvas over the HUD's, the chart filling it.
MiniMapChart* AddFullMap(World& w) {
    GameObject* mapCanvas = CreateCanvas(w, "MapaCanvas", 1000);
    GameObject* panel = CreatePanel(&mapCanvas->transform(), "MapaCompleto", {0, 0, 0, 1}, 0);
    Rect(*panel)->SetStretch();
    GameObject* carta = w.CreateObject("Carta", &panel->transform());
    Rect(*carta)->SetStretch();
    return carta->AddComponent<MiniMapChart>();
}

// Opens the chart on everything, draws it and keeps the picture as `png` in the build folder.
bool Shoot(test::TestWorld& tw, MiniMapChart& chart, const render::Window& window, const char* png,
           render::Image* image, std::string* error) {
    tw.Step();
    chart.CollectMarkers();
    chart.FitAll();
    tw.Step(2);
    if (!render::ReadScreen(window.Width(), window.Height(), image, error)) return false;
    render::WritePNG(png, *image, error);
    return true;
}

// A 1280x720 window that the world's UI draws into, with two cities far apart ("Norte" to
// the north-east, "Sul" to the south-west) that set the scale of the fitted map.
class MiniMapChartRender : public ::testing::Test {
protected:
    void SetUp() override {
        BOLEIA_OPEN_TEST_WINDOW(opened, 1280, 720);
        window = std::move(opened);
        ASSERT_TRUE(canvas2d.Init(&error)) << error;
        UISystem* ui = UISystem::Of(tw.world());
        ui->SetCanvas2D(&canvas2d);
        ui->SetScreenSize(window->Width(), window->Height());
        AddCity(tw.world(), "Norte", {2000, 1500}, 120);
        AddCity(tw.world(), "Sul", {-2000, -1500}, 120);
    }

    std::unique_ptr<render::Window> window;
    std::string error;
    render::Canvas2D canvas2d;
    test::TestWorld tw{0.02f};
};

TEST_F(MiniMapChartRender, ShowsTheArrowTheRouteAndTheCityNamesOverTheHud) {
    World& w = tw.world();

    // A highway from the south-west city to the north-east one.
    auto graph = std::make_shared<RoadGraph>();
    std::vector<Vector3> road;
    for (int i = 0; i <= 40; ++i) road.push_back({-2000 + i * 100.f, 0, -1500 + i * 75.f});
    graph->AddRoad("Rodovia", road, RoadProfile{2, 2, 3.6f, 2, 110});
    w.CreateObject("Map")->AddComponent<RoadNetwork>()->graph = graph;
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
    MiniMapChart* chart = AddFullMap(w);
    chart->route = route;
    chart->player = &vehicle->transform();
    render::Image image;
    ASSERT_TRUE(Shoot(tw, *chart, *window, "full_map_screenshot.png", &image, &error)) << error;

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

// The player in São Paulo with a town just south (Santos): the town's name would sit on the
// arrow above the town, so it goes below it; the city's name goes beside the arrow, a step
// farther out; the arrow stays clear of ink.
TEST_F(MiniMapChartRender, NoLabelSitsOnThePlayersArrow) {
    World& w = tw.world();
    AddCity(w, "Santos", {0, -60}, 20);
    AddCity(w, "São Paulo", {0, 0}, 20);
    GameObject* vehicle = w.CreateObject("Vehicle");
    MiniMapChart* chart = AddFullMap(w);
    chart->player = &vehicle->transform();
    render::Image image;
    ASSERT_TRUE(Shoot(tw, *chart, *window, "full_map_arrow_label.png", &image, &error)) << error;

    // The town is close enough on screen for its name above it to reach the arrow.
    const Vector2 arrow = chart->ToCanvas({0, 0}), town = chart->ToCanvas({0, -60});
    ASSERT_LT(town.y - arrow.y, 30.f);
    EXPECT_EQ(InkAround(image, arrow, {20, 20}), 0) << "a label over the arrow";
    EXPECT_GT(InkAround(image, town + Vector2(0, 40), {40, 30}), 40) << "Santos is not below";
    EXPECT_GT(InkAround(image, arrow + Vector2(110, 0), {60, 12}), 40) << "São Paulo is gone";
}

}  // namespace
}  // namespace boleia
