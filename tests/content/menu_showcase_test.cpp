// The menu showcase drawn offscreen: the truck stands lit in the middle of the view, the menu
// camera is reused and its lens shift moves the picture, and the menu's UI draws over it. The
// PNG is kept in the working folder for a look.
#include "content/scenes/MenuShowcase.h"

#include <gtest/gtest.h>

#include "content/scenes/Scenes.h"
#include "platform/render/canvas2d.h"
#include "platform/render/render_test_window.h"
#include "platform/render/scene3d.h"
#include "platform/ui/ui_system.h"
#include "support/test_world.h"

namespace boleia::render {
namespace {

using namespace testing_support;

// Where the truck is on screen: the mean column of the pixels that change when it is hidden,
// and how many they are.
struct Silhouette {
    double x = 0;
    int pixels = 0;
};

Silhouette FindTruck(World& world, int w, int h) {
    GameObject* truck = world.Find("CaminhaoVitrine");
    EXPECT_NE(truck, nullptr);
    if (!truck) return {};
    Image with = FrameAndCapture(world, w, h);
    truck->SetActive(false);
    Image without = FrameAndCapture(world, w, h);
    truck->SetActive(true);
    Silhouette s;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (!Near(PixelAt(with, x, y), PixelAt(without, x, y), 12)) s.x += x, ++s.pixels;
    if (s.pixels) s.x /= s.pixels;
    return s;
}

TEST(MenuShowcase, TruckStandsLitInTheViewAndTheLensShiftMovesIt) {
    BOLEIA_OPEN_TEST_WINDOW(window, 320, 180);
    World world;
    Renderer3D* renderer = Renderer3D::Attach(world, window.get());
    GameObject* menuCamera = world.CreateObject("MenuCamera");
    menuCamera->tag = "MainCamera";
    Camera* camera = menuCamera->AddComponent<Camera>();
    AddMenuShowcase(world);
    EXPECT_EQ(world.FindGameObjectsWithTag("MainCamera").size(), 1u) << "the menu camera reused";
    EXPECT_EQ(camera->clearFlags, CameraClearFlags::Skybox);
    int spots = 0, shadowSuns = 0;
    for (Light* l : world.FindObjectsOfType<Light>()) {
        spots += l->type == LightType::Spot && l->enabled();
        shadowSuns += l->type == LightType::Directional && l->shadows != LightShadows::None;
    }
    EXPECT_EQ(spots, 2) << "both headlights on";
    EXPECT_EQ(shadowSuns, 1);

    // A plain view of the truck for these checks (the menu frames it off-centre).
    menuCamera->transform().SetPosition({6, 4, -11});
    menuCamera->transform().LookAt({0, 2, 0});
    Image plain = FrameAndCapture(world, 320, 180);
    std::string error;
    WritePNG("menu_showcase_truck.png", plain, &error);
    EXPECT_GT(renderer->stats().shadowCasters, 20);
    Silhouette centred = FindTruck(world, 320, 180);
    EXPECT_GT(centred.pixels, 320 * 180 / 10) << "the truck fills a good part of the view";
    EXPECT_NEAR(centred.x, 160, 40);
    // The view slides right by 30 % of its width, so the truck moves left by as much.
    camera->lensShift = {0.3f, 0};
    Silhouette shifted = FindTruck(world, 320, 180);
    EXPECT_NEAR(centred.x - shifted.x, 0.3 * 320, 12);
}

TEST(MenuShowcase, TheMenuDrawsOverTheShowcase) {
    BOLEIA_OPEN_TEST_WINDOW(window, 1280, 720);
    Canvas2D canvas;
    std::string error;
    ASSERT_TRUE(canvas.Init(&error)) << error;
    test::TestWorld t(0.02f);
    UISystem* ui = UISystem::Of(t.world());
    ui->SetCanvas2D(&canvas);
    ui->SetScreenSize(window->Width(), window->Height());
    Renderer3D::Attach(t.world(), window.get());
    t.store().SetInt("AGRADECIMENTO_100K", 1);  // no popup over the menu
    RegisterGameScenes(t.world());
    t.world().LoadSceneNow("Menu");
    AddMenuShowcase(t.world());
    t.Step(30);
    Image shot;
    ASSERT_TRUE(ReadScreen(window->Width(), window->Height(), &shot, &error)) << error;
    WritePNG("menu_showcase.png", shot, &error);
    EXPECT_FALSE(ui->clearScreen());
    EXPECT_EQ(t.world().Find("MenuCanvas/Fundo"), nullptr) << "the painted backdrop is off";
    // Sky at the top right, above the cards.
    Rgb sky = PixelAt(shot, 1270, 10);
    EXPECT_GT(sky.b, sky.r + 20);
}

}  // namespace
}  // namespace boleia::render
