// Playing with fingers from a script: touch (several fingers at once, at points or on
// elements), tap, tilt, and `click` turned into a real tap when the input is touch-only.
#include <gtest/gtest.h>

#include "platform/automation/script_driver.h"
#include "platform/automation/touch_driver.h"
#include "platform/input/input.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle/vehicle_settings.h"
#include "platform/vehicle_controls/vehicle_controls.h"
#include "support/test_world.h"

namespace boleia {
namespace {

struct TouchScript : ::testing::Test {
    test::TestWorld t;
    Transform* canvas = nullptr;
    ScriptDriver driver;
    std::vector<std::string> out;

    void SetUp() override {
        VehicleInputs::Mobile() = {};
        canvas = &CreateCanvas(t.world(), "Canvas")->transform();
        driver.print = [&](const std::string& s) { out.push_back(s); };
    }
    template <class T>
    T* Place(const char* name, Vector2 pos, Vector2 size) {
        GameObject* go = CreatePanel(canvas, name, Color::White());
        Rect(*go)->SetAnchored({0, 0}, pos, size, {0, 0});
        return go->AddComponent<T>();
    }
    // Runs the script's lines, stepping the world after each driver step, then `extra` frames.
    void Run(const std::string& script, int extra = 2) {
        driver.LoadText(script);
        t.Step();
        for (int frames = 0; frames < 200 && driver.Step(t.world()); ++frames) t.Step();
        t.Step(extra);
    }
};

TEST_F(TouchScript, TwoFingersHoldThePedalAndTurnTheWheelAtOnce) {
    auto* pedal = Place<HoldButton>("Acelerador", {1100, 500}, {120, 160});
    auto* wheel = Place<SteeringWheelControl>("Volante", {40, 420}, {260, 260});
    Run("touch 0 down Canvas/Acelerador\n"
        "touch 1 down Canvas/Volante 0 -120\n"  // the rim's top
        "touch 1 move 300 550\n");              // a quarter turn clockwise, in canvas points
    EXPECT_EQ(driver.failed(), 0) << (out.empty() ? "" : out[0]);
    EXPECT_TRUE(pedal->held());
    EXPECT_GT(wheel->angle, 60);
    EXPECT_FLOAT_EQ(VehicleInputs::Mobile().throttleInput, 1);
    EXPECT_GT(VehicleInputs::Mobile().steerInput, 0.1f);

    Run("touch 0 up Canvas/Acelerador\ntouch 1 up 300 550\n", 60);
    EXPECT_EQ(driver.failed(), 0);
    EXPECT_FALSE(pedal->held());
    EXPECT_FLOAT_EQ(wheel->angle, 0) << "let go, the wheel springs back";
}

TEST_F(TouchScript, BadFingerLinesFailSayingWhy) {
    Place<HoldButton>("Acelerador", {1100, 500}, {120, 160});
    struct Case {
        const char* script;
        const char* failure;
    } cases[] = {
        {"touch 0 move 10 10\n", "finger 0 is not down"},
        {"touch 3 down 10 10\ntouch 3 down 20 20\n", "finger 3 is already down"},
        {"touch 12 down 10 10\n", "FINGER is a whole number from 0 to 9"},
        {"touch 0 press 10 10\n", "down, move or up"},
        {"touch 0 down Canvas/Nada\n", "Nada"},
        {"touch 0 down Canvas/Acelerador 5\n", "X Y or REF [DX DY]"},
        {"tilt left 0\n", "ROLL and PITCH are degrees"},
    };
    for (const Case& c : cases) {
        out.clear();
        driver = ScriptDriver{};
        driver.print = [&](const std::string& s) { out.push_back(s); };
        Run(c.script);
        ASSERT_FALSE(out.empty()) << c.script;
        EXPECT_NE(out[0].find(c.failure), std::string::npos) << c.script << " -> " << out[0];
    }
    Run("touch 3 up 20 20\n");  // lets the finger of the second case go
}

TEST_F(TouchScript, TiltHoldsTheEmulatedSensorAndLevelsItAgain) {
    t.input().emulateTiltWithKeys = false;  // as in touch-only play: no keys tilt
    EXPECT_FALSE(t.input().accelerometerAvailable());
    Run("tilt 30 0\n", 90);
    EXPECT_TRUE(t.input().accelerometerAvailable());
    EXPECT_NEAR(t.input().acceleration().x, std::sin(glm::radians(30.f)), 1e-3);
    Run("tilt 0 0\n", 90);
    EXPECT_NEAR(t.input().acceleration().x, 0, 1e-4);
    EXPECT_NEAR(t.input().acceleration().y, -1, 1e-4);
}

TEST_F(TouchScript, InTouchOnlyPlayAClickIsATapAndACoveredButtonIsFoundOut) {
    t.input().touchOnly = true;
    int clicks = 0;
    Button* play = CreateButton(canvas, "Jogar", "Jogar", Color::White());
    Rect(*play)->SetAnchored({0, 0}, {100, 100}, {200, 80}, {0, 0});
    play->onClick.Subscribe(play, [&] { ++clicks; });
    Run("click Canvas/Jogar\n");
    EXPECT_EQ(driver.failed(), 0) << (out.empty() ? "" : out[0]);
    EXPECT_EQ(clicks, 1) << "the tap reached the button through the touches";

    Button* cover = CreateButton(canvas, "Capa", "", Color::White());  // drawn later: on top
    Rect(*cover)->SetAnchored({0, 0}, {50, 50}, {400, 300}, {0, 0});
    Run("click Canvas/Jogar\n");
    EXPECT_EQ(clicks, 1);
    ASSERT_FALSE(out.empty());
    EXPECT_NE(out.back().find("cannot be touched: Canvas/Capa lies over it"), std::string::npos)
        << out.back();
}

// The robot driver's fingers: the accelerator held for its share of each cycle, the wheel
// turned round its rim to the asked steer, the brake left alone below 1.4 m/s (at a standstill the
// automatic gearbox would take it for reverse), and every finger lifted at the end.
TEST_F(TouchScript, TheTouchDriverHoldsPedalsAndTurnsTheWheelWithFingers) {
    auto* gas = Place<HoldButton>("Acelerador", {1100, 500}, {120, 160});
    auto* brake = Place<HoldButton>("Freio", {950, 500}, {120, 160});
    brake->input = DriveInput::Brake;
    auto* wheel = Place<SteeringWheelControl>("Volante", {40, 420}, {260, 260});
    t.Step();
    TouchDriver hands;
    int gasFrames = 0;
    for (int i = 0; i < 60; ++i) {
        hands.Apply(t.world(), 0.5f, 0, 0.5f, 10, 1.f / 60);
        t.Step();
        gasFrames += gas->held() ? 1 : 0;
    }
    EXPECT_TRUE(hands.sawControls());
    EXPECT_NEAR(gasFrames, 30, 8) << "half the pedal: held about half the time";
    EXPECT_NEAR(wheel->angle, 0.5f * wheel->maximumSteeringAngle, 2);
    for (int i = 0; i < 20; ++i) {
        hands.Apply(t.world(), 0, 1, -0.25f, 10, 1.f / 60);
        t.Step();
    }
    EXPECT_TRUE(brake->held());
    EXPECT_FALSE(gas->held());
    EXPECT_NEAR(wheel->angle, -0.25f * wheel->maximumSteeringAngle, 2);
    hands.Apply(t.world(), 0, 1, 0, 0.5f, 1.f / 60);
    t.Step(2);
    EXPECT_FALSE(brake->held()) << "under 3 km/h the brake would engage reverse";
    hands.LiftAll();
    t.Step(60);
    EXPECT_FALSE(gas->held());
    EXPECT_FLOAT_EQ(wheel->angle, 0) << "let go, the wheel springs back";
}

// In reverse the automatic gearbox swaps the pedals: backing is a finger on the brake pedal,
// and a wish to brake is served by the accelerator (never below 1.4 m/s, where it would engage
// drive again).
TEST_F(TouchScript, BackingUpTheFingersFollowTheSwappedPedals) {
    auto* gas = Place<HoldButton>("Acelerador", {1100, 500}, {120, 160});
    auto* brake = Place<HoldButton>("Freio", {950, 500}, {120, 160});
    brake->input = DriveInput::Brake;
    t.Step();
    TouchDriver hands;
    int brakeFrames = 0, gasFrames = 0;
    for (int i = 0; i < 60; ++i) {
        hands.Reverse(t.world(), 0.5f, 0, 1.f / 60);
        t.Step();
        brakeFrames += brake->held() ? 1 : 0;
        gasFrames += gas->held() ? 1 : 0;
    }
    EXPECT_NEAR(brakeFrames, 30, 8) << "half the pedal: the brake held about half the time";
    EXPECT_EQ(gasFrames, 0);
    struct Case {
        float gas, brake, speedMs;
        bool gasHeld, brakeHeld;
        const char* what;
    } cases[] = {
        {0, 1, 2, true, false, "braking while backing: the accelerator"},
        {0, 1, 0.5f, false, false, "slow: let it roll to rest (the accelerator engages drive)"},
        {1, 0, 0, true, false, "a wish to go forward: the accelerator engages drive"},
    };
    for (const Case& c : cases) {
        for (int i = 0; i < 5; ++i) {
            hands.Apply(t.world(), c.gas, c.brake, 0, c.speedMs, 1.f / 60, /*reverseEngaged=*/true);
            t.Step();
        }
        EXPECT_EQ(gas->held(), c.gasHeld) << c.what;
        EXPECT_EQ(brake->held(), c.brakeHeld) << c.what;
    }
    hands.LiftAll();
    t.Step(2);
    EXPECT_FALSE(gas->held());
    EXPECT_FALSE(brake->held());
}

}  // namespace
}  // namespace boleia
