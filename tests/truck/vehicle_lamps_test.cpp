// VehicleLamps on the game's tractor: each truck's lamps follow its own controller only —
// headlamps and their beams with the lights, tail lamps, and the indicator blinking.
#include "truck/VehicleLamps.h"

#include <gtest/gtest.h>

#include "content/vehicles/GameVehicles.h"
#include "platform/render/light.h"
#include "platform/render/mesh_renderer.h"
#include "support/test_world.h"

namespace boleia {
namespace {

bool Glows(GameObject* v, const char* path) {
    Transform* t = v->transform().Find(path);
    return t && t->gameObject().GetComponent<MeshRenderer>()->sharedMaterial()->IsKeywordEnabled(
                    "_EMISSION");
}

TEST(VehicleLampsTest, LampsFollowTheirOwnControllerOnly) {
    test::TestWorld tw{0.02f};
    Prefab prefab = content::MakeGameVehicleTemplate("tractor_unit");
    GameObject* a = tw.world().Instantiate(prefab, {0, 1, 0}, QuaternionIdentity());
    GameObject* b = tw.world().Instantiate(prefab, {10, 1, 0}, QuaternionIdentity());
    auto* c = a->GetComponent<VehicleController>();
    c->externalInputs = true;
    b->GetComponent<VehicleController>()->externalInputs = true;
    tw.Step();
    EXPECT_FALSE(Glows(a, "Luzes/FarolEsquerdo"));
    c->lowBeamHeadLightsOn = true;
    c->indicatorsOn = IndicatorsOn::Left;
    tw.Step();
    EXPECT_TRUE(Glows(a, "Luzes/FarolEsquerdo"));
    EXPECT_TRUE(Glows(a, "Luzes/LanternaDireita"));
    EXPECT_FALSE(Glows(b, "Luzes/FarolEsquerdo")) << "the other truck stays dark";
    int beams = 0;
    for (Light* l : a->GetComponentsInChildren<Light>(true))
        beams += l->type == LightType::Spot && l->enabled();
    EXPECT_EQ(beams, 2);
    // The left indicator blinks; the right one stays dark.
    int leftOn = 0, rightOn = 0;
    for (int i = 0; i < 100; ++i) {
        tw.Step();
        leftOn += Glows(a, "Luzes/SetaTraseiraEsquerda");
        rightOn += Glows(a, "Luzes/SetaTraseiraDireita");
    }
    EXPECT_GT(leftOn, 20);
    EXPECT_LT(leftOn, 80);
    EXPECT_EQ(rightOn, 0);
}

}  // namespace
}  // namespace boleia
