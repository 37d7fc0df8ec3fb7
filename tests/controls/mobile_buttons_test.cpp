// MobileButtons, ControllerSelector, MobileControlSettings and GearButtonSelector on the
// driving screen that the world scenes build.
#include <gtest/gtest.h>

#include "content/scenes/DrivingHud.h"
#include "controls/ControllerSelector.h"
#include "controls/GearButtonSelector.h"
#include "controls/MobileButtons.h"
#include "controls/MobileControlSettings.h"
#include "support/test_world.h"

namespace boleia {
namespace {

// Drives the touch controls of a built driving screen and checks what reaches the truck. A press,
// key or tilt reading goes in through the world's input or straight to a button. MobileButtons
// turns it into its own input fields and sums them into the static record VehicleInputs::Mobile(),
// while gear and engine-brake buttons write to the truck itself. Stored choices have to be in
// t.store() before Build, because the screen reads them in its first frames. Truck state is
// otherwise written by hand and needs a step before the screen shows it.
struct DrivingScreen : ::testing::Test {
    test::TestWorld t;
    MobileButtons* buttons = nullptr;
    VehicleController* truck = nullptr;

    // Settings, gyroUsed and the input record are static, so they outlive each test's world. They
    // are cleared both before and after a test, so that a wheel or tilt choice neither leaks in
    // from another test nor out of this one.
    void SetUp() override {
        VehicleSettings::Reset();
        VehicleInputManager::gyroUsed = false;
        VehicleInputs::Mobile() = {};
    }
    void TearDown() override {
        VehicleSettings::Reset();
        VehicleInputManager::gyroUsed = false;
        VehicleInputs::Mobile() = {};
    }
    // The truck is registered before the screen is added, so the controls have a vehicle from
    // their first frame. With withTruck false the truck pointer stays null, and the test has to
    // create and register its own. The two steps at the end let the new behaviours start and
    // update before anything is checked.
    void Build(bool withTruck = true) {
        if (withTruck) {
            GameObject* o = t.world().CreateObject("Caminhao");
            o->tag = "Truck";
            o->AddComponent<Rigidbody>()->isKinematic = true;  // speed is set by the test
            truck = o->AddComponent<VehicleController>();
            VehicleSceneManager::Of(t.world()).RegisterPlayerVehicle(truck);
        }
        AddDrivingHud(t.world(), &CreateCanvas(t.world(), "HudCanvas")->transform());
        buttons = t.world().FindObjectOfType<MobileButtons>();
        t.Step(2);
    }
    // Calls the handler directly with an empty event, so neither layout nor pointer position
    // matters. The mouse test below goes through the screen instead.
    static void Hold(HoldButton* b) { b->OnPointerDown({}); }
    static void Release(HoldButton* b) { b->OnPointerUp({}); }
};

TEST_F(DrivingScreen, SteeringSumsAreNotClampedInTheInputsRecord) {
    t.store().SetInt("MobileControllerIndex", 2);  // steering wheel
    Build();
    buttons->steeringWheel->releaseSpeed = 0;  // stays where the finger left it
    // Full lock reads as 1 and the held key also reads as 1, so the record has to show 1 + 1 = 2.
    // A clamp to the range -1 to 1 would show up here as 1.
    buttons->steeringWheel->angle = buttons->steeringWheel->maximumSteeringAngle;
    t.input().QueueKey("D", true);  // the keyboard's right stands in for the right button
    t.Step(2);
    EXPECT_FLOAT_EQ(buttons->rightInput, 1);
    EXPECT_FLOAT_EQ(buttons->steeringWheelInput, 1);
    EXPECT_FLOAT_EQ(VehicleInputs::Mobile().steerInput, 2);
    EXPECT_FLOAT_EQ(buttons->published().steerInput, 2);
}

TEST_F(DrivingScreen, TouchButtonsSteerAndTheRecordSurvivesTheControlsHub) {
    Build();
    Hold(buttons->leftButton.get());
    t.Step(2);
    EXPECT_FLOAT_EQ(VehicleInputs::Mobile().steerInput, -1);
    // At the start of the next frame the hub writes its sums, then the screen's record again.
    t.world().Frame(1.f / 60);
    EXPECT_FLOAT_EQ(VehicleInputs::Mobile().steerInput, -1);
    Release(buttons->leftButton.get());
    t.Step(2);
    EXPECT_FLOAT_EQ(VehicleInputs::Mobile().steerInput, 0);
}

TEST_F(DrivingScreen, TheMouseHoldsAPedalThroughTheScreen) {
    Build();
    UIRect r = Rect(*buttons->gasButton)->screenRect();
    ASSERT_GT(r.w, 0) << "laid out";
    // Aims at the middle of the pedal. The width check above comes first because a control without
    // a layout would have no area for the pointer to hit.
    t.input().QueueMouseMove({r.x + r.w / 2, r.y + r.h / 2});
    t.input().QueueMouseButton(0, true);
    t.Step(2);
    EXPECT_FLOAT_EQ(buttons->throttleInput, 1);
    EXPECT_FLOAT_EQ(VehicleInputs::Mobile().throttleInput, 1);
    t.input().QueueMouseButton(0, false);
    t.Step(2);
    EXPECT_FLOAT_EQ(buttons->throttleInput, 0);
}

TEST_F(DrivingScreen, NoTwoShownControlsOverlap) {
    Build();
    // Boost makes one more button visible, and it has to fit among the others too.
    truck->useNOS = true;
    t.Step(2);
    std::vector<PointerHandler*> shown;
    for (auto* h : t.world().FindObjectsOfType<PointerHandler>())
        if (h->gameObject().name != "AreaCamera") shown.push_back(h);
    // Keeps the test from passing on an empty or nearly empty screen, where the pair loop would
    // have nothing to compare.
    ASSERT_GT(shown.size(), 10u);
    // Starting j at i + 1 compares each pair once and never a control with itself.
    for (size_t i = 0; i < shown.size(); ++i)
        for (size_t j = i + 1; j < shown.size(); ++j) {
            UIRect a = Rect(*shown[i])->rect(), b = Rect(*shown[j])->rect();
            // The comparisons are strict, so controls that only share an edge pass: with a from x
            // = 0 to 100 and b starting at 100, b.x < a.x + a.w is 100 < 100, which is false.
            bool overlap = a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
            EXPECT_FALSE(overlap) << shown[i]->gameObject().name << " / "
                                  << shown[j]->gameObject().name;
        }
}

TEST_F(DrivingScreen, BoostAddsToTheThrottle) {
    Build();
    truck->useNOS = true;
    t.Step(2);
    ASSERT_TRUE(buttons->NOSButton->gameObject().activeSelf()) << "boost shown when available";
    buttons->NOSButton->sensitivity = 30;  // half way in one frame of 1/60 s
    Hold(buttons->NOSButton.get());
    t.Step();
    t.Step();
    float boost = buttons->boostInput;
    EXPECT_GT(boost, 0);
    // The gas pedal is not held, so the throttle consists of the boost alone, capped at 1: a boost
    // of 0.5 gives 0.5.
    EXPECT_FLOAT_EQ(buttons->throttleInput, std::min(1.f, boost));
    EXPECT_FLOAT_EQ(VehicleInputs::Mobile().throttleInput, buttons->throttleInput);
    EXPECT_FLOAT_EQ(VehicleInputs::Mobile().boostInput, boost);

    // The button is still held down here. The zero below therefore comes from hiding it and not
    // from a release.
    truck->useNOS = false;
    t.Step(2);
    EXPECT_FALSE(buttons->NOSButton->gameObject().activeSelf());
    EXPECT_FLOAT_EQ(VehicleInputs::Mobile().throttleInput, 0) << "a hidden button reads 0";
}

TEST_F(DrivingScreen, ExitButtonShowsOnlyBelowFiveKmh) {
    Build();
    GameObject* exit = buttons->exitButton.get();
    struct Case {
        float speed;
        // The limit itself counts as too fast: 4.9 still shows the button and 5.0 hides it.
        bool shown;
    } cases[] = {{0, true}, {4.9f, true}, {5.0f, false}, {60, false}};
    for (const Case& c : cases) {
        truck->speed = c.speed;
        t.Step();
        EXPECT_EQ(exit->activeSelf(), c.shown) << c.speed << " km/h";
    }
    // The truck pointer must not be used after this line. The screen has to cope with its
    // registered vehicle going away.
    t.world().Destroy(&truck->gameObject());
    t.Step(2);
    EXPECT_FALSE(exit->activeSelf()) << "no vehicle";
}

TEST_F(DrivingScreen, ParkingBrakeStartsEngagedAndTogglesWithItsButton) {
    Build();
    Image* image = buttons->parkBrake->GetComponent<Image>();
    EXPECT_TRUE(buttons->ParkBrake);
    EXPECT_EQ(image->color, buttons->activeColor);
    EXPECT_FLOAT_EQ(VehicleInputs::Mobile().handbrakeInput, 1);
    // One press has to change three things together: the flag, the button's colour and the
    // handbrake value in the record, which goes from 1 to 0.
    ASSERT_TRUE(buttons->parkBrake->Press());
    t.Step();
    EXPECT_FALSE(buttons->ParkBrake);
    EXPECT_EQ(image->color, buttons->inactiveColor);
    EXPECT_FLOAT_EQ(VehicleInputs::Mobile().handbrakeInput, 0);
}

TEST_F(DrivingScreen, EngineBrakeFollowsTheVehicleAndItsButton) {
    // The screen starts without a vehicle, so it cannot have picked up the engine-brake state
    // while being built. The explicit sync further down has to copy it from the truck.
    Build(false);
    GameObject* o = t.world().CreateObject("Caminhao");
    o->AddComponent<Rigidbody>()->isKinematic = true;
    truck = o->AddComponent<VehicleController>();
    truck->useEngineBrake = true;
    VehicleSceneManager::Of(t.world()).RegisterPlayerVehicle(truck);
    buttons->SyncEngineBrakeFromVehicle();
    EXPECT_TRUE(buttons->engineBrakeOn);
    // No step follows, so the press itself has to write the flag to the truck and recolour the
    // button.
    buttons->engineBrakeButton->Press();
    EXPECT_FALSE(truck->useEngineBrake);
    EXPECT_EQ(buttons->engineBrakeButton->GetComponent<Image>()->color, buttons->inactiveColor1);
}

TEST_F(DrivingScreen, GearButtonsSetTheGearHandlingAndTheHighlight) {
    Build();
    auto* gears = t.world().FindObjectOfType<GearButtonSelector>();
    EXPECT_EQ(gears->buttonD.text->color, gears->colorSelected) << "the truck starts in drive";
    // Puts the truck in neutral first, so that pressing D has something to clear.
    truck->NGear = true;
    gears->buttonD.button->Press();
    EXPECT_FALSE(truck->NGear);
    EXPECT_TRUE(truck->semiAutomaticGear);
    EXPECT_EQ(gears->buttonD.text->color, gears->colorSelected);
    EXPECT_EQ(gears->buttonR.text->color, gears->colorNormal);
    gears->buttonN.button->Press();
    EXPECT_TRUE(truck->NGear);
    gears->SetEnabled(false);
    EXPECT_EQ(gears->buttonR.text->color, gears->colorSelected) << "R again when disabled";
}

// The highlight shows the truck's real gear direction, whatever changed it: the keyboard,
// the automatic gearbox, or the buttons (which show at once while their shift runs).
TEST_F(DrivingScreen, GearHighlightFollowsTheTrucksRealDirection) {
    Build();
    auto* gears = t.world().FindObjectOfType<GearButtonSelector>();
    // Joins the letters of all lit buttons. Two lit at once would give "RD" and none would give an
    // empty string, so comparing with a single letter also proves that the others are dark.
    auto shown = [&] {
        std::string lit;
        for (auto [name, b] : {std::pair{"R", &gears->buttonR}, std::pair{"N", &gears->buttonN},
                               std::pair{"D", &gears->buttonD}})
            if (b->text->color == gears->colorSelected) lit += name;
        return lit;
    };
    // Neutral wins over direction, which is why {true, -1} lights N and not R. The last row
    // repeats the first to show that the highlight comes back from neutral.
    struct Case {
        bool neutral;
        int direction;
        const char* lit;
    } cases[] = {
        {false, 1, "D"}, {false, -1, "R"}, {true, 1, "N"}, {true, -1, "N"}, {false, 1, "D"}};
    t.StepSeconds(2);  // the driving settings load and put the box in gear
    // The cases write gear state by hand, so no shift may still be running that could change it as
    // well.
    ASSERT_FALSE(truck->changingGear);
    for (const Case& c : cases) {
        truck->NGear = c.neutral;
        truck->direction = c.direction;
        t.Step();
        EXPECT_EQ(shown(), c.lit) << "neutral " << c.neutral << ", direction " << c.direction;
    }

    // Holding the brake key at a standstill reverses the automatic box: R lights up.
    Rigidbody* body = truck->GetComponent<Rigidbody>();
    // Gravity goes off before the body becomes dynamic, otherwise the truck would start to fall
    // and no longer be at a standstill.
    body->useGravity = false;
    body->isKinematic = false;  // the controller reads its inputs now
    ASSERT_TRUE(truck->automaticGear);
    t.input().QueueKey("S", true);
    ASSERT_TRUE(t.StepUntil([&] { return truck->direction == -1; }, 200));
    t.Step();
    EXPECT_EQ(shown(), "R");
    // The brake key has to be up before D is pressed, or it would keep asking the automatic box
    // for reverse.
    t.input().QueueKey("S", false);

    // A pressed button shows at once and stays while its shift runs, then the truck agrees.
    gears->buttonD.button->Press();
    // Checked before any step, while the truck's direction is still -1. The highlight can only
    // come from the press.
    EXPECT_EQ(shown(), "D");
    t.Step();
    EXPECT_TRUE(truck->changingGear);
    EXPECT_EQ(shown(), "D") << "no flicker back to R mid-shift";
    ASSERT_TRUE(t.StepUntil([&] { return !truck->changingGear; }, 200));
    t.Step();
    EXPECT_EQ(truck->direction, 1);
    EXPECT_EQ(shown(), "D");
}

TEST_F(DrivingScreen, LeavingTiltDisablesTheSensorAndRestoresTheBrakeButton) {
    Build();
    RectTransform* brake = Rect(*buttons->brakeButton);
    Vector2 home = brake->anchoredPosition;
    ASSERT_EQ(Vector3(home, 0), buttons->orgBrakeButtonPos);
    VehicleSettings::SetMobileController(MobileController::Gyro);
    // Switches the sensor off by hand, so that finding it on below proves that choosing tilt
    // enabled it.
    t.input().SetAccelerometerEnabled(false);
    t.Step();
    EXPECT_TRUE(VehicleInputManager::gyroUsed);
    EXPECT_TRUE(t.input().accelerometerEnabled());
    // Tilt needs no steering buttons, so the brake moves into the place of the hidden left button.
    // Leaving tilt has to bring it back to the position saved in home.
    EXPECT_EQ(brake->anchoredPosition, Rect(*buttons->leftButton)->anchoredPosition);
    EXPECT_FALSE(buttons->leftButton->gameObject().activeSelf());
    VehicleSettings::SetMobileController(MobileController::TouchScreen);
    t.Step();
    EXPECT_FALSE(VehicleInputManager::gyroUsed);
    EXPECT_FALSE(t.input().accelerometerEnabled());
    EXPECT_EQ(brake->anchoredPosition, home);
    EXPECT_TRUE(buttons->leftButton->gameObject().activeSelf());
    EXPECT_FLOAT_EQ(buttons->gyroInput, 0);
}

TEST_F(DrivingScreen, TiltSteersTowardsTheAcceleration) {
    t.store().SetInt("MobileControllerIndex", 3);  // tilt
    Build();
    t.input().SetAcceleration({0.4f, -0.9f, 0});
    t.Step(120);
    // Only the sideways part of the acceleration steers; the -0.9 along y does not enter. With a
    // sensitivity of 2, for example, 0.4 would give 0.8.
    EXPECT_NEAR(buttons->gyroInput, 0.4f * VehicleSettings::Get().gyroSensitivity, 1e-3);
    EXPECT_NEAR(VehicleInputs::Mobile().steerInput, buttons->gyroInput, 1e-6);
}

TEST(ControllerSelectorTest, StoredIndexOutOfRangeMeansTouchAndStaysStored) {
    for (int stored : {0, 4, -1, 2, 3}) {
        // The settings are static and would otherwise still hold the controller of the previous
        // round, which could hide a failed load.
        VehicleSettings::Reset();
        test::TestWorld t;
        t.store().SetInt(ControllerSelector::KEY, stored);
        auto* s = t.world().CreateObject("Seletor")->AddComponent<ControllerSelector>();
        t.Step();
        MobileController want = stored == 2   ? MobileController::SteeringWheel
                                : stored == 3 ? MobileController::Gyro
                                              : MobileController::TouchScreen;
        EXPECT_EQ(VehicleSettings::Get().mobileController, want) << stored;
        // The fallback 99 is none of the tested values, so a deleted key cannot pass for an
        // untouched one.
        EXPECT_EQ(t.store().GetInt(ControllerSelector::KEY, 99), stored) << "left as it was";
        // Loading leaves a bad index in the store, but an explicit change replaces it: 4, -1 and 0
        // are saved as 1, while 2 and 3 are saved as they are.
        s->ChangeController(stored);
        int saved = stored >= 1 && stored <= 3 ? stored : 1;
        EXPECT_EQ(t.store().GetInt(ControllerSelector::KEY, 99), saved);
    }
    VehicleSettings::Reset();
}

TEST_F(DrivingScreen, ControllerTogglesActAsOneChoice) {
    Build();
    auto* s = t.world().FindObjectOfType<ControllerSelector>(true);
    ASSERT_TRUE(s->toggleTouchScreen->isOn);
    // The toggle's handler runs inside SetIsOn, so settings, store and the other toggle are
    // checked without a step. The visible controls follow in the next frame, hence the step
    // further down.
    s->toggleSteeringWheel->SetIsOn(true);
    EXPECT_EQ(VehicleSettings::Get().mobileController, MobileController::SteeringWheel);
    EXPECT_EQ(t.store().GetInt("MobileControllerIndex", 0), 2);
    EXPECT_FALSE(s->toggleTouchScreen->isOn);
    s->toggleSteeringWheel->SetIsOn(false);
    EXPECT_TRUE(s->toggleSteeringWheel->isOn) << "one choice is always on";
    t.Step();
    EXPECT_TRUE(buttons->steeringWheel->gameObject().activeSelf());
    EXPECT_FALSE(buttons->leftButton->gameObject().activeSelf());
}

TEST_F(DrivingScreen, DrivingSettingsLoadApplyAndStore) {
    t.store().SetFloat("Sensitivity", 0.8f);
    t.store().SetInt("AutomaticGear", 0);
    Build();
    auto* settings = t.world().FindObjectOfType<MobileControlSettings>(true);
    // Build has run only two frames, about 0.033 s, which is short of that delay. Another 0.1 s
    // takes the world well past it.
    t.StepSeconds(0.1f);  // the settings load 0.05 s after the first frame
    EXPECT_FLOAT_EQ(settings->Sensitivity, 0.8f);
    EXPECT_FLOAT_EQ(truck->steeringSensitivity, 0.8f);
    EXPECT_FALSE(truck->automaticGear);
    EXPECT_TRUE(settings->manualToggle->isOn);
    EXPECT_FALSE(settings->autoSelectorUI->activeSelf());
    EXPECT_TRUE(settings->manualSelectorUI->activeSelf());

    // Switching the choice that is on off again: it stays on and nothing is written.
    t.store().DeleteKey("AutomaticGear");
    settings->manualToggle->SetIsOn(false);
    EXPECT_TRUE(settings->manualToggle->isOn);
    EXPECT_FALSE(t.store().HasKey("AutomaticGear"));

    settings->autoToggle->SetIsOn(true);
    EXPECT_FALSE(settings->manualToggle->isOn);
    EXPECT_EQ(t.store().GetInt("AutomaticGear", -1), 1);
    EXPECT_TRUE(truck->automaticGear);

    // Moving the slider has to reach both the truck and the store at once; no step follows.
    settings->sldSensitivity->SetValue(0.5f);
    EXPECT_FLOAT_EQ(truck->steeringSensitivity, 0.5f);
    EXPECT_FLOAT_EQ(t.store().GetFloat("Sensitivity", 0), 0.5f);

    // No "Hands" in this truck: the choice is kept and nothing else happens.
    settings->handsOff->SetIsOn(true);
    EXPECT_EQ(t.store().GetInt("DriverHandsOn", -1), 0);
    EXPECT_FALSE(settings->hands);
}

TEST_F(DrivingScreen, HandsAreTheFirstChildOfTheFirstObjectNamedHands) {
    Build();
    // Nests the model as truck, Cabine, Hands, Modelo, so the search has to go deeper than the
    // truck's direct children. Only Modelo may be switched off, while the Hands object above it
    // stays active.
    GameObject* cab = t.world().CreateObject("Cabine", &truck->transform());
    GameObject* handsRoot = t.world().CreateObject("Hands", &cab->transform());
    GameObject* model = t.world().CreateObject("Modelo", &handsRoot->transform());
    auto* settings = t.world().FindObjectOfType<MobileControlSettings>(true);
    settings->SetHands(false);
    EXPECT_EQ(settings->hands.get(), model);
    EXPECT_FALSE(model->activeSelf());
    EXPECT_TRUE(handsRoot->activeSelf());
}

}  // namespace
}  // namespace boleia
