// The minimap pieces of the driving screen: the tagged corner map, the GPS objects and the
// full-screen map behind the "Mapa" button.
#include "content/scenes/MinimapHud.h"

#include <gtest/gtest.h>

#include "jobs/SetMiniMap.h"
#include "platform/minimap/minimap.h"
#include "support/test_world.h"

namespace boleia {
namespace {

TEST(MinimapHud, BuildsTheCornerMapTheGpsAndTheFullMap) {
    test::TestWorld tw;
    World& w = tw.world();
    GameObject* canvas = CreateCanvas(w, "HudCanvas");
    AddMinimap(w, &canvas->transform());
    auto* vehicle = w.CreateObject("Truck");
    auto* cam =
        w.CreateObject("MiniMapCamera", &vehicle->transform())->AddComponent<MiniMapCamera>();
    tw.Step();

    MiniMapRenderer* renderer = MiniMapRenderer::Find(w);
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->gameObject().name, "MiniMap");
    auto* gps = w.FindObjectOfType<SetMiniMap>();
    ASSERT_NE(gps, nullptr);
    ASSERT_TRUE(gps->Rota);
    EXPECT_FALSE(gps->Rota->gameObject().activeSelf());  // no route until a job starts one
    // No vehicle has wired the corner yet: it shows nothing, not an empty black frame.
    for (const char* part : {"MiniMap/Moldura", "MiniMap/Mapa"})
        EXPECT_FALSE(canvas->transform().Find(part)->gameObject().activeSelf()) << part;

    // What the vehicle's spawn wiring does, then the map button.
    renderer->SetCamera(cam);
    gps->truck = &vehicle->transform();
    tw.Step();
    Transform* corner = canvas->transform().Find("MiniMap/Moldura/Imagem");
    ASSERT_NE(corner, nullptr);
    EXPECT_EQ(corner->gameObject().GetComponent<MiniMapPicture>()->source, cam->picture());
    Transform* mapa = canvas->transform().Find("MiniMap/Mapa");
    ASSERT_NE(mapa, nullptr);
    EXPECT_TRUE(mapa->gameObject().activeInHierarchy());
    EXPECT_TRUE(corner->gameObject().activeInHierarchy());
    ASSERT_TRUE(mapa->gameObject().GetComponent<Button>()->Press());
    GameObject* full = w.Find("MapaCanvas/MapaCompleto");
    ASSERT_NE(full, nullptr);
    EXPECT_TRUE(full->activeSelf());
    // Its own canvas, above the HUD's; the chart marks the vehicle and knows the GPS route.
    auto* mapCanvas = w.Find("MapaCanvas")->GetComponent<Canvas>();
    EXPECT_GT(mapCanvas->sortingOrder, canvas->GetComponent<Canvas>()->sortingOrder);
    auto* chart = full->transform().Find("Carta")->gameObject().GetComponent<MiniMapChart>();
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->player.get(), &vehicle->transform());
    EXPECT_EQ(chart->route.get(), gps->Rota.get());
    ASSERT_TRUE(full->transform().Find("Fechar")->gameObject().GetComponent<Button>()->Press());
    EXPECT_FALSE(full->activeSelf());

    // The vehicle goes with its camera: the corner hides again.
    w.Destroy(vehicle);
    tw.Step(2);
    EXPECT_FALSE(mapa->gameObject().activeSelf());
    EXPECT_FALSE(canvas->transform().Find("MiniMap/Moldura")->gameObject().activeSelf());
}

}  // namespace
}  // namespace boleia
