// The 3D renderer drawn offscreen and checked by pixels: colours, emission, render textures,
// render scale, culling, instancing, shadows, post-processing and the UI on top.
#include "platform/render/renderer3d.h"

#include <gtest/gtest.h>

#include "platform/render/gpu_instancing.h"
#include "platform/render/render_texture.h"
#include "platform/render/texture.h"
#include "platform/ui/ui_system.h"
#include "render_test_window.h"
#include "scene3d.h"

namespace boleia::render {
namespace {

using namespace testing_support;

// The render scale and low-power tests spell out sizes worked out from 160 by 100, such as 80 by
// 50 and 96 by 60, so changing these means changing those numbers too.
constexpr int kW = 160, kH = 100;
// Matches the default background of AddCamera, so a pixel of this colour is one where nothing was
// drawn.
constexpr Rgb kBlue{0, 0, 255};

// Run once on desktop GL 3.3 core and once on GLES 3.0, the phones' path.
class Renderer3DTest : public testing::TestWithParam<bool> {};

TEST_P(Renderer3DTest, RedUnlitBoxInFrontOfTheCameraIsRedAtTheCentre) {
    // Must come first, because the macro leaves the test when no suitable context can be made. It
    // also declares the window before the world, so the world, whose renderer holds the window's
    // pointer, is destroyed while the window still exists.
    BOLEIA_OPEN_TEST_WINDOW(window, kW, kH, GetParam());
    World world;
    Renderer3D* renderer = Renderer3D::Attach(world, window.get());
    AddCamera(world);
    AddBox(world, "Box", {0, 0, 0}, Colored("Unlit", Color::Red()));

    Image shot = FrameAndCapture(world, kW, kH);
    EXPECT_TRUE(Near(PixelAt(shot, kW / 2, kH / 2), {255, 0, 0}));
    EXPECT_TRUE(Near(PixelAt(shot, 2, 2), kBlue)) << "the solid clear colour around the box";
    EXPECT_EQ(renderer->internalWidth(), kW);
    EXPECT_GE(renderer->stats().drawCalls, 1);
    // A box is 12 triangles, so the count shows that nothing else was added to the scene's total.
    EXPECT_EQ(renderer->stats().triangles, 12);
}

TEST_P(Renderer3DTest, PicturesShowUprightOnMeshes) {
    BOLEIA_OPEN_TEST_WINDOW(window, kW, kH, GetParam());
    World world;
    Renderer3D::Attach(world, window.get());
    AddCamera(world);
    // Top row red, bottom row green, as a picture file stores them; made in code.
    const uint8_t pixels[] = {255, 0, 0, 255, 255, 0, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255};
    std::string error;
    auto picture = Texture::FromRGBA(2, 2, pixels, &error);
    ASSERT_TRUE(picture) << error;
    auto material = Material::Create("Unlit");
    material->SetTexture("_MainTex", picture);
    AddBox(world, "Poster", {0, 0, 0}, material, {4, 4, 0.1f});
    // Row 0 of the capture is the top of the window. Rows 20 and 80 lie on either side of the
    // middle, so a picture drawn upside down would swap the two colours.
    Image shot = FrameAndCapture(world, kW, kH);
    EXPECT_TRUE(Near(PixelAt(shot, kW / 2, 20), {255, 0, 0})) << "top";
    EXPECT_TRUE(Near(PixelAt(shot, kW / 2, 80), {0, 255, 0})) << "bottom";
}

TEST_P(Renderer3DTest, EmissionKeywordBrightensALitSurface) {
    BOLEIA_OPEN_TEST_WINDOW(window, kW, kH, GetParam());
    World world;
    Renderer3D::Attach(world, window.get());
    AddCamera(world);
    // The dark grey leaves room for red to rise by more than 150 before it reaches 255.
    auto material = Colored("Standard", {0.2f, 0.2f, 0.2f, 1});
    ASSERT_TRUE(material->HasProperty("_EmissionColor"));
    material->SetColor("_EmissionColor", {0.8f, 0, 0, 1});
    AddBox(world, "Lamp", {0, 0, 0}, material);
    AddSun(world, {30, 0, 0});

    // The emission colour is already set, so the keyword is the one thing that differs between the
    // frames.
    material->DisableKeyword("_EMISSION");
    Rgb off = PixelAt(FrameAndCapture(world, kW, kH), kW / 2, kH / 2);
    material->EnableKeyword("_EMISSION");
    Rgb on = PixelAt(FrameAndCapture(world, kW, kH), kW / 2, kH / 2);
    EXPECT_GT(on.r, off.r + 150) << "emission adds its colour";
    // The emission colour has no green, so the green channel must hold still while red rises.
    EXPECT_NEAR(on.g, off.g, 3) << "and only its colour";
    // Switching back must restore the first picture, which shows that the keyword is followed from
    // frame to frame and leaves nothing behind.
    material->DisableKeyword("_EMISSION");
    Rgb offAgain = PixelAt(FrameAndCapture(world, kW, kH), kW / 2, kH / 2);
    EXPECT_TRUE(Near(offAgain, off, 2));
}

TEST_P(Renderer3DTest, RenderTextureReadsBackWhatItsCameraSaw) {
    BOLEIA_OPEN_TEST_WINDOW(window, kW, kH, GetParam());
    World world;
    Renderer3D::Attach(world, window.get());
    AddBox(world, "Green", {0, 0, 0}, Colored("Unlit", Color::Green()));
    // The mirror camera looks at the green box from the side, off-screen, by hand only.
    Camera* mirror = AddCamera(world, {-5, 0, 0}, {1, 1, 0, 1});
    // A quarter turn about Y makes the camera at x = -5 look along +X, towards the box at the
    // origin.
    mirror->transform().SetEulerAngles({0, 90, 0});
    for (RenderTextureFormat format : {RenderTextureFormat::ARGB32, RenderTextureFormat::RGB565}) {
        auto target = std::make_shared<RenderTexture>(64, 32, 16, format);
        mirror->targetTexture = target;
        // A disabled camera is left out of the world's frames, so the picture in the target comes
        // from the Render call below.
        mirror->SetEnabled(false);
        // Constructing the texture creates nothing on the GPU; the first render into it does.
        EXPECT_FALSE(target->IsCreated());
        mirror->Render();
        ASSERT_TRUE(target->IsCreated());
        Image seen;
        std::string error;
        ASSERT_TRUE(target->ReadPixels(&seen, &error)) << error;
        ASSERT_EQ(seen.width, 64);
        ASSERT_EQ(seen.height, 32);
        EXPECT_TRUE(Near(PixelAt(seen, 32, 16), {0, 255, 0}, 8)) << int(format);
        EXPECT_TRUE(Near(PixelAt(seen, 1, 1), {255, 255, 0}, 8)) << int(format);
    }
    // A box showing the texture on screen carries the picture on.
    Camera* screen = AddCamera(world, {0, 0, -20});
    screen->transform().localPosition = {0, 0, -20};
    auto shows = Material::Create("Unlit");
    // After the loop the mirror still holds the last target, the RGB565 one, with the picture from
    // its manual render. The camera is still disabled, so the target is shown as it was left.
    shows->SetTexture("_MainTex", mirror->targetTexture);
    AddBox(world, "Screen", {0, 0, -17}, shows, {2, 2, 0.1f});
    Image shot = FrameAndCapture(world, kW, kH);
    Rgb centre = PixelAt(shot, kW / 2, kH / 2);
    EXPECT_GT(centre.g, 200);
    // Low blue tells the textured box apart from the blue background.
    EXPECT_LT(centre.b, 40);
}

TEST_P(Renderer3DTest, RenderScaleChangesTheInternalSize) {
    BOLEIA_OPEN_TEST_WINDOW(window, kW, kH, GetParam());
    World world;
    Renderer3D* renderer = Renderer3D::Attach(world, window.get());
    AddCamera(world);
    AddBox(world, "Box", {0, 0, 0}, Colored("Unlit", Color::Red()));
    struct Case {
        float scale;
        int width, height;
    };
    // One world and one renderer go through the cases in turn, so each step also resizes buffers
    // left from the step before: 80 by 50, up to 320 by 200, down to 40 by 25 and back to the
    // window's size.
    for (Case c : {Case{0.5f, 80, 50}, Case{2, 320, 200}, Case{0.25f, 40, 25}, Case{1, kW, kH}}) {
        RenderSettings::Of(world).pipeline.renderScale = c.scale;
        Image shot = FrameAndCapture(world, kW, kH);
        EXPECT_EQ(renderer->internalWidth(), c.width) << c.scale;
        EXPECT_EQ(renderer->internalHeight(), c.height) << c.scale;
        // Still the full window: the picture is upscaled, not drawn in a corner.
        EXPECT_TRUE(Near(PixelAt(shot, kW / 2, kH / 2), {255, 0, 0})) << c.scale;
        // The opposite corner must hold the clear colour; a small picture left unscaled in one
        // corner would miss either this pixel or the centre.
        EXPECT_TRUE(Near(PixelAt(shot, kW - 2, kH - 2), kBlue)) << c.scale;
    }
}

TEST_P(Renderer3DTest, CullingMaskHidesALayer) {
    BOLEIA_OPEN_TEST_WINDOW(window, kW, kH, GetParam());
    World world;
    Renderer3D* renderer = Renderer3D::Attach(world, window.get());
    Camera* camera = AddCamera(world);
    GameObject* box = AddBox(world, "Box", {0, 0, 0}, Colored("Unlit", Color::Red()));
    box->layer = 8;
    // Clears bit 8 and leaves the other 31 layers visible, so the box is the one thing the camera
    // drops.
    camera->cullingMask = ~(1u << 8);
    Image hidden = FrameAndCapture(world, kW, kH);
    EXPECT_TRUE(Near(PixelAt(hidden, kW / 2, kH / 2), kBlue));
    // A renderer on a masked layer is not counted as visible, so it is dropped before drawing
    // rather than drawn without effect.
    EXPECT_EQ(renderer->stats().visibleRenderers, 0);
    // The reverse mask, with bit 8 alone, must bring the box back without any change to the
    // object.
    camera->cullingMask = 1u << 8;
    Image shown = FrameAndCapture(world, kW, kH);
    EXPECT_TRUE(Near(PixelAt(shown, kW / 2, kH / 2), {255, 0, 0}));
}

TEST_P(Renderer3DTest, ObjectsOutsideTheViewAreCulled) {
    BOLEIA_OPEN_TEST_WINDOW(window, kW, kH, GetParam());
    World world;
    Renderer3D* renderer = Renderer3D::Attach(world, window.get());
    AddCamera(world);
    auto red = Colored("Unlit", Color::Red());
    // One box is in view and each of the others fails differently: one is behind the camera at z =
    // -5, one is far off to the side, and one is past the far plane.
    AddBox(world, "InFront", {0, 0, 0}, red);
    AddBox(world, "Behind", {0, 0, -10}, red);
    AddBox(world, "FarLeft", {-40, 0, 0}, red);
    AddBox(world, "BeyondFar", {0, 0, 2000}, red);
    FrameAndCapture(world, kW, kH);
    EXPECT_EQ(renderer->stats().visibleRenderers, 1);
    EXPECT_EQ(renderer->stats().culledRenderers, 3);
    // The triangles of a single box confirm that the culled three were not sent to be drawn.
    EXPECT_EQ(renderer->stats().triangles, 12);
}

TEST_P(Renderer3DTest, RepeatedPropsShareOneInstancedDrawWithTheSamePicture) {
    BOLEIA_OPEN_TEST_WINDOW(window, kW, kH, GetParam());
    World world;
    Renderer3D* renderer = Renderer3D::Attach(world, window.get());
    Camera* camera = AddCamera(world, {0, 0, -12});
    AddSun(world, {40, 20, 0});
    // One mesh and one material are shared by all 20 objects, which is what allows them to go into
    // a single instanced draw.
    auto mesh = MeshBuilder::Box(Vector3(0.8f));
    auto material = Colored("Standard", {0.9f, 0.6f, 0.2f, 1});
    for (int i = 0; i < 20; ++i) {
        GameObject* prop = world.CreateObject("Cone");
        // Lays out 5 columns and 4 rows centred on the view. For i = 7 the column is 2 and the row
        // is 1, so x = 2 * 1.5 - 3 = 0 and y = 1.2 - 1.8 = -0.6. The row needs the integer
        // division.
        prop->transform().localPosition = {float(i % 5) * 1.5f - 3, float(i / 5) * 1.2f - 1.8f, 0};
        // Each prop has its own turn, so its lighting differs and a wrong matrix for one instance
        // would show in the comparison.
        prop->transform().SetLocalEulerAngles({0, float(i) * 17, 0});
        prop->AddComponent<MeshFilter>()->mesh = mesh;
        prop->AddComponent<MeshRenderer>()->sharedMaterials = {material};
    }
    renderer->instancing = false;
    Image separate = FrameAndCapture(world, kW, kH);
    // Kept as a baseline because a frame may hold draws other than the props; the difference is
    // tested, not the total.
    int separateCalls = renderer->stats().drawCalls;
    renderer->instancing = true;
    Image batched = FrameAndCapture(world, kW, kH);
    // Twenty separate draws become one, which saves 19.
    EXPECT_EQ(renderer->stats().drawCalls, separateCalls - 19);
    EXPECT_EQ(renderer->stats().instancedBatches, 1);
    // Triangles are counted for each instance, so batching must not lower the number: 20 * 12 =
    // 240.
    EXPECT_EQ(renderer->stats().triangles, 20 * 12);
    int differing = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            differing += !Near(PixelAt(separate, x, y), PixelAt(batched, x, y), 2);
    // Allows two pixels of the 16,000 to differ, since the two paths may round differently at an
    // edge.
    EXPECT_LE(differing, 2);

    // A manager pointed at another camera keeps this one drawing object by object.
    GameObject* managerObject = world.CreateObject("GPUInstancer");
    auto* manager = managerObject->AddComponent<GpuInstancingManager>();
    FrameAndCapture(world, kW, kH);
    // A manager with no camera set is enough to stop batching for this view, although
    // renderer->instancing is still true.
    EXPECT_EQ(renderer->stats().instancedBatches, 0);
    // Naming this camera allows its batches again.
    manager->SetCamera(camera);
    FrameAndCapture(world, kW, kH);
    EXPECT_EQ(renderer->stats().instancedBatches, 1);
}

TEST_P(Renderer3DTest, SunShadowDarkensTheGroundUntilTheDistanceIsZero) {
    BOLEIA_OPEN_TEST_WINDOW(window, kW, kH, GetParam());
    World world;
    Renderer3D* renderer = Renderer3D::Attach(world, window.get());
    // Looking straight down at the origin; a roof beside the view ray, the sun slanting so
    // the roof's shadow falls on the origin.
    Camera* camera = AddCamera(world, {0, 12, 0});
    // A pitch of 90 degrees turns the view from +Z to straight down, so the centre pixel shows the
    // ground at the origin.
    camera->transform().SetEulerAngles({90, 0, 0});
    GameObject* ground = world.CreateObject("Ground");
    ground->AddComponent<MeshFilter>()->mesh = MeshBuilder::Plane(40, 40, 4, 4);
    ground->AddComponent<MeshRenderer>()->sharedMaterials = {
        Colored("Standard", {0.8f, 0.8f, 0.8f, 1})};
    // The roof covers z from -4.5 to -1.5 and so stays clear of the view ray at z = 0. At 45
    // degrees the sunlight moves one unit along +Z for each unit it falls, so light that meets the
    // roof at (0, 3, -3) would have reached the ground at the origin.
    AddBox(world, "Roof", {0, 3, -3}, Colored("Standard", Color::White()), {3, 0.2f, 3});
    AddSun(world, {45, 0, 0}, 1, LightShadows::Hard);

    RenderSettings& settings = RenderSettings::Of(world);
    // Changes the settings, draws a new frame and returns the sum of the centre pixel's channels,
    // from 0 to 765.
    auto originBrightness = [&](float shadowDistance, int quality) {
        settings.pipeline.shadowDistance = shadowDistance;
        settings.qualityLevel = quality;
        Image shot = FrameAndCapture(world, kW, kH);
        return PixelAt(shot, kW / 2, kH / 2).Sum();
    };
    // With a distance of 0 no casters are drawn, so this is the brightness of the unshadowed
    // ground that the later frames are compared with.
    int lit = originBrightness(0, 1);
    EXPECT_EQ(renderer->stats().shadowCasters, 0);
    for (int quality : {0, 1, 2}) {
        EXPECT_LT(originBrightness(100, quality), lit - 100) << quality;
        EXPECT_EQ(renderer->stats().shadowCasters, 2) << quality;  // roof and ground
    }
    // Back at distance 0 the ground must be as bright as at first, so no shadow map from the
    // earlier frames is still applied.
    EXPECT_NEAR(originBrightness(0, 1), lit, 1);
    // Beyond the shadow distance the ground is lit again.
    EXPECT_NEAR(originBrightness(5, 1), lit, 1);
}

TEST_P(Renderer3DTest, PostProcessingVolumeDarkensTheCornersWhileEnabled) {
    BOLEIA_OPEN_TEST_WINDOW(window, kW, kH, GetParam());
    World world;
    Renderer3D::Attach(world, window.get());
    // An even grey with no objects in view, so any difference between corner and centre comes from
    // post-processing.
    AddCamera(world, {0, 0, -5}, {0.5f, 0.5f, 0.5f, 1});
    GameObject* volumeObject = world.CreateObject("Global Volume");
    auto* volume = volumeObject->AddComponent<PostProcessVolume>();
    volume->vignette = 0.8f;
    // Tone mapping and bloom are turned off so that the vignette is tested by itself.
    volume->toneMapping = false;
    volume->bloom = 0;
    Image with = FrameAndCapture(world, kW, kH);
    EXPECT_LT(PixelAt(with, 1, 1).Sum() + 60, PixelAt(with, kW / 2, kH / 2).Sum());
    volume->SetEnabled(false);
    Image without = FrameAndCapture(world, kW, kH);
    // With the volume disabled the frame must be flat again, corner and centre alike.
    EXPECT_TRUE(Near(PixelAt(without, 1, 1), PixelAt(without, kW / 2, kH / 2), 2));
}

TEST_P(Renderer3DTest, BloomSpreadsLightAroundAnEmissiveLamp) {
    BOLEIA_OPEN_TEST_WINDOW(window, kW, kH, GetParam());
    World world;
    Renderer3D::Attach(world, window.get());
    AddCamera(world, {0, 0, -8}, {0, 0, 0, 1});
    // With a black surface, a black background and no sun, the lamp's emission is the one light in
    // the scene.
    auto lamp = Colored("Standard", Color::Black());
    // Values above 1 make the lamp much brighter than the screen can show, which gives bloom
    // plenty of light to spread.
    lamp->SetColor("_EmissionColor", {6, 6, 6, 1});
    lamp->EnableKeyword("_EMISSION");
    AddBox(world, "Lamp", {0, 0, 0}, lamp, Vector3(0.4f));
    auto* volume = world.CreateObject("Volume")->AddComponent<PostProcessVolume>();
    volume->vignette = 0;
    volume->bloom = 0;
    // Samples 12 pixels to the right of the centre, beside the small lamp, first without bloom as
    // a baseline.
    int beside = PixelAt(FrameAndCapture(world, kW, kH), kW / 2 + 12, kH / 2).Sum();
    volume->bloom = 1.5f;
    int glowing = PixelAt(FrameAndCapture(world, kW, kH), kW / 2 + 12, kH / 2).Sum();
    EXPECT_GT(glowing, beside + 20);
}

// The low-power level (quality 0, a phone on battery) draws fewer pixels and no
// post-processing, whatever the pipeline and the volume ask for; medium gives them back.
TEST_P(Renderer3DTest, TheLowPowerLevelCapsTheRenderScaleAndDropsPostProcessing) {
    BOLEIA_OPEN_TEST_WINDOW(window, kW, kH, GetParam());
    World world;
    Renderer3D* renderer = Renderer3D::Attach(world, window.get());
    AddCamera(world, {0, 0, -5}, {0.5f, 0.5f, 0.5f, 1});
    auto* volume = world.CreateObject("Global Volume")->AddComponent<PostProcessVolume>();
    volume->vignette = 0.8f;
    volume->toneMapping = false;
    volume->bloom = 0;
    RenderSettings& rs = RenderSettings::Of(world);
    // The pipeline asks for full size, so the smaller size measured below comes from the quality
    // level.
    rs.pipeline.renderScale = 1;
    rs.qualityLevel = 0;
    Image low = FrameAndCapture(world, kW, kH);
    EXPECT_EQ(renderer->internalWidth(), 96) << "160 × the level's 0.6";
    EXPECT_EQ(renderer->internalHeight(), 60);
    // The volume is still enabled with a strong vignette, so an even frame means the level skipped
    // it.
    EXPECT_TRUE(Near(PixelAt(low, 1, 1), PixelAt(low, kW / 2, kH / 2), 2)) << "no vignette";
    // Nothing but the level changes here; both the full size and the vignette must return by
    // themselves.
    rs.qualityLevel = 1;
    Image medium = FrameAndCapture(world, kW, kH);
    EXPECT_EQ(renderer->internalWidth(), kW);
    EXPECT_LT(PixelAt(medium, 1, 1).Sum() + 60, PixelAt(medium, kW / 2, kH / 2).Sum());
}

TEST_P(Renderer3DTest, UiDrawsOverThe3DViewWithoutClearingIt) {
    BOLEIA_OPEN_TEST_WINDOW(window, kW, kH, GetParam());
    World world;
    UISystem* ui = UISystem::Of(world);  // added before the renderer, still draws after it
    Renderer3D::Attach(world, window.get());
    // This frame has to run before a camera exists, because the clear flag is read after each
    // frame and must change once a camera appears.
    world.Frame(0.02f);
    EXPECT_TRUE(ui->clearScreen()) << "no camera: the UI clears the screen itself";
    AddCamera(world);
    world.Frame(0.02f);
    // If the UI still cleared the screen now, it would wipe the 3D picture beneath it.
    EXPECT_FALSE(ui->clearScreen());
}

// The parameter is passed on to the window helper, so it decides the context and BOLEIA_TEST_GLES
// has no say in these tests.
INSTANTIATE_TEST_SUITE_P(Contexts, Renderer3DTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             // The names end up in the test names, which accept letters and digits
                             // but no spaces or dots.
                             return info.param ? "Gles3" : "DesktopGL";
                         });

// [SECTION] Headless
TEST(Renderer3DHeadless, WithoutAWindowEverythingIsKeptAndNothingDrawn) {
    World world;
    Renderer3D* renderer = Renderer3D::Attach(world, nullptr);
    Camera* camera = AddCamera(world);
    auto target = std::make_shared<RenderTexture>(320, 180, 16, RenderTextureFormat::RGB565);
    camera->targetTexture = target;
    camera->fieldOfView = 42;
    AddBox(world, "Box", {0, 0, 0}, Colored("Unlit", Color::Red()));
    world.Frame(0.02f);
    // Rendering by hand without a window must return quietly and leave the target uncreated.
    camera->Render();
    EXPECT_FALSE(target->IsCreated());
    EXPECT_EQ(target->width(), 320);
    EXPECT_EQ(target->depth(), 16);
    // Size, depth and format are held by the object itself, so they can be read even though no GPU
    // texture exists.
    EXPECT_EQ(target->format(), RenderTextureFormat::RGB565);
    EXPECT_EQ(camera->fieldOfView, 42);
    EXPECT_EQ(renderer->stats().drawCalls, 0);
    std::string error;
    // Asking for the texture directly does fail, and the reason is given in the error text.
    EXPECT_FALSE(target->Create(&error));
    EXPECT_NE(error.find("no GL context"), std::string::npos);
}

}  // namespace
}  // namespace boleia::render
