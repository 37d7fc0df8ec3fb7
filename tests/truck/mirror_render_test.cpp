// The rear-view mirrors drawn for real (one of the render tests that the GLES pass repeats):
// each mirror camera of the tractor draws what stands behind the truck into its small 16-bit
// texture, and a glass material shows that texture on screen.
#include <gtest/gtest.h>

#include "content/vehicles/GameVehicles.h"
#include "platform/physics/physics.h"
#include "platform/render/image.h"
#include "platform/render/render_test_window.h"
#include "platform/render/scene3d.h"
#include "platform/sky/sky_lighting.h"
#include "support/test_world.h"
#include "truck/Retrovisor.h"

namespace boleia::content {
namespace {

using namespace render::testing_support;

bool Reddish(Rgb p) {
    return p.r > 90 && p.r > p.g + 50 && p.r > p.b + 50;
}

double RedShare(const render::Image& image) {
    int red = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) red += Reddish(PixelAt(image, x, y)) ? 1 : 0;
    return double(red) / double(std::max(1, image.width * image.height));
}

TEST(MirrorRender, EachMirrorShowsTheWallBehindTheTruck) {
    constexpr int kW = 320, kH = 180;
    BOLEIA_OPEN_TEST_WINDOW(window, kW, kH);
    test::TestWorld tw;
    World& world = tw.world();
    Renderer3D::Attach(world, window.get());
    world.BeginBuild();
    GameObject* ground = world.CreateObject("Chao");
    ground->AddComponent<MeshFilter>()->mesh = MeshBuilder::Plane(400, 400);
    ground->AddComponent<MeshRenderer>()->sharedMaterials = {
        Colored("Standard", {0.30f, 0.45f, 0.20f, 1})};
    Light* sun = world.CreateObject("Sun")->AddComponent<Light>();
    GameObject* sky = world.CreateObject("Sky");
    auto* calendar = sky->AddComponent<SkyCalendar>();
    calendar->minutesPerSecond = 0;
    calendar->SetTime(12, 0);
    auto* lighting = sky->AddComponent<SkyLighting>();
    lighting->calendar = calendar;
    lighting->sun = sun;
    // A red wall across the road 30 m behind the truck, taller than the mirrors see.
    AddBox(world, "Muro", {0, 15, -30}, Colored("Unlit", {0.9f, 0.1f, 0.1f, 1}), {160, 30, 1});
    GameObject* truck = world.Instantiate(MakeGameVehicleTemplate("tractor_unit"), {0, 0.05f, 0},
                                          QuaternionIdentity());
    // A screen camera far ahead, facing a pane that wears the left mirror's glass.
    Camera* eye = AddCamera(world, {500, 5, -3}, {0, 0, 1, 1});
    eye->farClipPlane = 50;
    world.EndBuild();
    if (auto* rb = truck->GetComponent<Rigidbody>()) rb->isKinematic = true;
    auto* mirrors = truck->GetComponent<Retrovisor>();
    ASSERT_NE(mirrors, nullptr);
    ASSERT_TRUE(mirrors->materialEsquerdo && mirrors->materialDireito);
    AddBox(world, "Vidro", {500, 5, 0}, mirrors->materialEsquerdo, {6, 4, 0.05f});

    for (int i = 0; i < 6; ++i) world.Frame(0.02f);
    ASSERT_GE(mirrors->rendersEsquerda(), 2);
    ASSERT_GE(mirrors->rendersDireita(), 2);
    for (const auto& [side, texture] :
         {std::pair{"left", mirrors->rtEsquerda}, std::pair{"right", mirrors->rtDireita}}) {
        ASSERT_TRUE(texture) << side;
        EXPECT_EQ(texture->format(), RenderTextureFormat::RGB565);
        render::Image seen;
        std::string error;
        ASSERT_TRUE(texture->ReadPixels(&seen, &error)) << side << ": " << error;
        render::WritePNG(std::string("mirror_") + side + ".png", seen, &error);
        EXPECT_GT(RedShare(seen), 0.3) << "the " << side << " mirror shows the wall behind";
    }
    render::Image screen = FrameAndCapture(world, kW, kH);
    std::string error;
    render::WritePNG("mirror_glass.png", screen, &error);
    EXPECT_TRUE(Reddish(PixelAt(screen, kW / 2, kH / 2))) << "the glass shows the mirror's picture";
}

}  // namespace
}  // namespace boleia::content
