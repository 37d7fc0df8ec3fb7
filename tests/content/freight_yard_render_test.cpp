// A depot yard drawn offscreen: the paving and bay lines, the trailer in its bay and the entry
// marker all show, and the picture is kept as a PNG in the working folder for a look.
#include <gtest/gtest.h>

#include "content/freight/FreightWorld.h"
#include "content/map/MapBuilder.h"
#include "jobs/DepotYard.h"
#include "platform/physics/physics.h"
#include "platform/render/image.h"
#include "platform/render/render_test_window.h"
#include "platform/render/renderer3d.h"
#include "platform/render/scene3d.h"
#include "support/test_world.h"

namespace boleia::content {
namespace {

using namespace render::testing_support;

TEST(FreightYardRender, PavingTrailerAndMarkerShow) {
    BOLEIA_OPEN_TEST_WINDOW(window, 640, 360);
    test::TestWorld tw(0.02f);
    World& world = tw.world();
    world.MakeCurrent();
    Renderer3D::Attach(world, window.get());
    BuildMapWorld(world);
    std::string error;
    FreightData data;
    ASSERT_TRUE(LoadFreightData(DefaultFreightPath(), data, error)) << error;
    SistemaFrete* sistema = AddFreightSystem(world, data, error);
    ASSERT_NE(sistema, nullptr) << error;
    GameObject* site = world.Find(std::string(kMapRootName) + "/Depots/sao_paulo_2");
    DepotYard* yard = site->GetComponent<DepotYard>();
    Transform* bay = site->transform().Find("Trailer");
    GameObject* trailer =
        world.Instantiate(sistema->cargas[0]->modeloReboque, bay->position(), bay->rotation());
    world.BeginBuild();
    AddSun(world, {50, -30, 0}, 1.1f);
    const Vector3 f = yard->laneDirection, side = glm::cross(Vector3(0, 1, 0), f);
    // High over the street corner beside the bay, looking down at the yard.
    Camera* camera = AddCamera(world, yard->kingpin + f * 22.f - side * 6.f + Vector3(0, 38, 0));
    camera->gameObject().tag = "MainCamera";  // the map shows its details around this one
    camera->transform().LookAt(yard->kingpin - f * 2.f);
    camera->farClipPlane = 2000;
    world.EndBuild();
    tw.StepSeconds(2);  // the trailer settles, the nearby details show
    if (auto* rb = trailer->GetComponent<Rigidbody>()) rb->isKinematic = true;

    render::Image picture = FrameAndCapture(world, 640, 360);
    render::WritePNG("freight_depot_yard.png", picture, &error);
    EXPECT_GT(ChangedPixels(world, trailer, 640, 360), 800);
    GameObject* marker = world.Find("SistemaFrete/Origem_" + sistema->pontosDeFrete[1]->nome);
    ASSERT_NE(marker, nullptr);
    EXPECT_GT(ChangedPixels(world, marker, 640, 360), 300);
    Transform* patio = site->transform().Find("Patio");
    ASSERT_NE(patio, nullptr);
    EXPECT_TRUE(patio->gameObject().activeSelf()) << "shown with the camera near";
    EXPECT_GT(ChangedPixels(world, &patio->Find("FaixaEsquerda")->gameObject(), 640, 360), 50);
}

}  // namespace
}  // namespace boleia::content
