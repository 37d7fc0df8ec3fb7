// The vehicle models drawn offscreen: each of the six stands out of the picture, the trailers
// too, and the lineup is kept as a PNG in the working folder for a look.
#include <gtest/gtest.h>

#include "content/vehicles/GameVehicles.h"
#include "platform/physics/physics.h"
#include "platform/render/image.h"
#include "platform/render/mesh_builder.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_test_window.h"
#include "platform/render/renderer3d.h"
#include "platform/render/scene3d.h"
#include "support/test_world.h"

namespace boleia::content {
namespace {

using namespace render::testing_support;

TEST(VehicleRender, EveryModelShowsInTheLineup) {
    BOLEIA_OPEN_TEST_WINDOW(window, 640, 360);
    test::TestWorld tw;
    World& world = tw.world();
    Renderer3D::Attach(world, window.get());
    world.BeginBuild();
    GameObject* ground = world.CreateObject("Chao");
    ground->AddComponent<MeshFilter>()->mesh = MeshBuilder::Plane(200, 200);
    auto asphalt = Material::Create("Standard");
    asphalt->SetColor({0.25f, 0.26f, 0.28f, 1});
    ground->AddComponent<MeshRenderer>()->sharedMaterials = {asphalt};
    std::vector<GameObject*> shown;
    float x = -21;
    for (const char* file :
         {"tractor_unit", "dump_truck", "box_truck", "bus", "car", "car_towing"}) {
        Prefab p = MakeGameVehicleTemplate(file);
        ASSERT_TRUE(p) << file;
        GameObject* v =
            world.Instantiate(p, {x, 0.05f, 0}, glm::quat(glm::radians(Vector3(0, 150, 0))));
        shown.push_back(v);
        x += 8.5f;
    }
    Prefab trailer = MakeGameTrailerTemplate("semi_trailer_3axle", TrailerBody::Madeira, 0);
    shown.push_back(
        world.Instantiate(trailer, {-4, 0.05f, 16}, glm::quat(glm::radians(Vector3(0, 90, 0)))));
    AddSun(world, {40, -30, 0}, 1.1f);
    Camera* camera = AddCamera(world, {0, 14, -30});
    camera->transform().LookAt({0, 1.5f, 3});
    world.EndBuild();
    // Held still: the picture is of the models, not of the suspension settling.
    for (GameObject* v : shown)
        if (auto* rb = v->GetComponent<Rigidbody>()) rb->isKinematic = true;

    render::Image picture = FrameAndCapture(world, 640, 360);
    std::string error;
    render::WritePNG("vehicle_models_lineup.png", picture, &error);
    for (GameObject* v : shown) EXPECT_GT(ChangedPixels(world, v, 640, 360), 400) << v->name;

    // The cab view from the driver's eyes sees the dashboard, not the roof.
    Transform* eye = shown[0]->transform().Find("CamInterna");
    camera->transform().SetPositionAndRotation(eye->position(), eye->rotation());
    camera->cullingMask = ~(1u << kVehicleShellLayer);
    camera->fieldOfView = 70;
    render::Image cab = FrameAndCapture(world, 640, 360);
    render::WritePNG("vehicle_models_cab.png", cab, &error);
    GameObject* dash = &shown[0]->transform().Find("PainelInstrumentos")->gameObject();
    EXPECT_GT(ChangedPixels(world, dash, 640, 360), 2000) << "the dashboard fills the lower view";
    GameObject* cabShell = &shown[0]->transform().Find("Carroceria/Cabine")->gameObject();
    EXPECT_EQ(ChangedPixels(world, cabShell, 640, 360), 0) << "the shell is hidden";
}

}  // namespace
}  // namespace boleia::content
