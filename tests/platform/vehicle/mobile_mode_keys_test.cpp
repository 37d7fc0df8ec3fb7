// With the on-screen controls in charge, a desktop player's keys still work the switches that
// have no on-screen twin, and a held key still counts as a pedal.
#include <gtest/gtest.h>

#include "platform/vehicle/vehicle_scene.h"
#include "platform/vehicle/vehicle_settings.h"

namespace boleia::testing {
namespace {

TEST(MobileModeKeys, SwitchKeysAndPedalKeysWorkBesideTheScreenControls) {
    DrivingScene s;
    VehicleController* car = s.Spawn("car");
    VehicleSettings::Get().mobileControllerEnabled = true;
    VehicleInputs::Mobile() = {};
    s.Run(1);
    s.Key("L", true);
    s.Run(DrivingScene::kFrame);
    s.Key("L", false);
    s.Run(DrivingScene::kFrame);
    EXPECT_TRUE(car->lowBeamHeadLightsOn);
    s.Key("W", true);
    s.Run(0.5f);
    EXPECT_GT(car->gasInput, 0.9f) << "a held key is a pedal too";
    s.Key("W", false);
    VehicleInputs::Mobile().throttleInput = 0.4f;
    s.Run(DrivingScene::kFrame * 2);
    EXPECT_NEAR(car->gasInput, 0.4f, 1e-4) << "the screen pedal alone";
    VehicleSettings::Reset();
    VehicleInputs::Mobile() = {};
}

}  // namespace
}  // namespace boleia::testing
