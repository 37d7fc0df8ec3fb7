// The minimap drawn for real (offscreen GL): the route line ahead of the vehicle in the
// camera's picture, heading up, and the picture copied into a UI image.
#include <gtest/gtest.h>

#include "../render/render_test_window.h"
#include "../render/scene3d.h"
#include "platform/minimap/minimap.h"
#include "platform/render/render_texture.h"
#include "platform/render/texture.h"
#include "platform/roads/road_network.h"

namespace boleia {
namespace {

using render::testing_support::PixelAt;

bool Blue(render::testing_support::Rgb p) {
    return p.b > 150 && p.b > p.r + 60 && p.b > p.g + 20;
}

TEST(MiniMapRender, ThePictureShowsTheRouteAheadOfTheVehicle) {
    BOLEIA_OPEN_TEST_WINDOW(window, 320, 240);
    World world;
    Renderer3D::Attach(world, window.get());
    auto graph = std::make_shared<RoadGraph>();
    std::vector<Vector3> road;
    for (int i = -10; i <= 10; ++i) road.push_back({0, 0, i * 20.f});
    graph->AddRoad("Road", road, RoadProfile{1, 1, 3.5f, 0, 60});
    world.CreateObject("Map")->AddComponent<RoadNetwork>()->graph = graph;

    GameObject* vehicle = world.CreateObject("Vehicle");
    vehicle->transform().SetPosition({1.75f, 0, 0});
    auto* cam =
        world.CreateObject("MiniMapCamera", &vehicle->transform())->AddComponent<MiniMapCamera>();
    GameObject* target = world.CreateObject("Target");
    target->transform().SetPosition({1.75f, 0, 195});
    auto* route = world.CreateObject("Route")->AddComponent<MiniMapRoute>();
    route->SetPoints(&vehicle->transform(), &target->transform());
    GameObject* holder = world.CreateObject("MiniMap");
    holder->tag = kMiniMapRenderTag;
    Image* corner = world.CreateObject("Imagem", &holder->transform())->AddComponent<Image>();
    auto* renderer = holder->AddComponent<MiniMapRenderer>();
    renderer->display = corner;
    renderer->SetCamera(cam);
    for (int i = 0; i < 3; ++i) world.Frame(0.02f);

    render::Image seen;
    std::string error;
    ASSERT_TRUE(cam->picture()->ReadPixels(&seen, &error)) << error;
    ASSERT_EQ(seen.width, 256);
    // Heading up: the route runs from the centre to the top of the picture, not below it.
    EXPECT_TRUE(Blue(PixelAt(seen, 128, 60)));
    EXPECT_TRUE(Blue(PixelAt(seen, 128, 110)));
    EXPECT_FALSE(Blue(PixelAt(seen, 128, 200)));
    EXPECT_FALSE(Blue(PixelAt(seen, 40, 60)));

    // The corner image got the same picture as an uploaded texture.
    ASSERT_TRUE(corner->texture);
    EXPECT_EQ(corner->texture->Width(), 256);
}

}  // namespace
}  // namespace boleia
