// Wear on a controller reached only by member names: the torque and brake figures by
// condition, the shift hold-off, grind chances and the torque cut, stall and restart, and a
// controller that lacks members.
#include <gtest/gtest.h>

#include "content/vehicles/GameVehicles.h"
#include "content/vehicles/TruckSystems.h"
#include "platform/vehicle/member_access.h"
#include "support/test_world.h"
#include "truck/VehicleCondition.h"

namespace boleia {
namespace {

// Any controller with the members' names: a plain behaviour, not the driving package's.
class FakeCar : public Behaviour, public MemberReflection {
public:
    // The 2000 and 8000 differ from the fallback figures of 3000 and 2500 checked further down, so
    // a result scaled from these shows they were really read through the member table.
    float maxEngineTorque = 2000, brakeTorque = 8000, gasInput = 0, throttleInput = 0,
          clutchInput = 0, engineRPM = 1500;
    int currentGear = 1;
    bool engineRunning = true;
    // Call counters for the tests; they are left out of the member table, so they can't be reached
    // by name.
    int kills = 0, starts = 0;
    void KillEngine() {
        ++kills;
        engineRunning = false;
    }
    void StartEngine() {
        ++starts;
        engineRunning = true;
    }
    const MemberTable& Members() const override {
        // Built once, on the first call, and shared by every FakeCar. That works because the
        // entries are pointers to members, not to one object's data. The strings are what a
        // by-name lookup has to match.
        static const MemberTable t = [] {
            MemberTable m;
            m.Field("maxEngineTorque", &FakeCar::maxEngineTorque)
                .Field("brakeTorque", &FakeCar::brakeTorque)
                .Field("gasInput", &FakeCar::gasInput)
                .Field("throttleInput", &FakeCar::throttleInput)
                .Field("clutchInput", &FakeCar::clutchInput)
                .Field("engineRPM", &FakeCar::engineRPM)
                .Field("currentGear", &FakeCar::currentGear)
                .Field("engineRunning", &FakeCar::engineRunning)
                .Method0("KillEngine", &FakeCar::KillEngine)
                .Method0("StartEngine", &FakeCar::StartEngine);
            return m;
        }();
        return t;
    }
    BOLEIA_FIELDS(FakeCar, maxEngineTorque)
};

// Owns the world, while car and v point into it and last as long as the Rig does.
struct Rig {
    test::TestWorld tw;
    FakeCar* car;
    VehicleCondition* v;
    explicit Rig(float motor = 100, float freio = 100, float cambio = 100, uint64_t seed = 1)
        : tw(0.02f, seed) {
        GameObject* o = tw.world().CreateObject("Carro");
        car = o->AddComponent<FakeCar>();
        v = o->AddComponent<VehicleCondition>();
        // The seed and the wear values go in before the first step, so that step already works
        // from them and the random draws repeat for a given seed.
        v->SeedRandom(seed);
        v->vidaMotor = motor;
        v->vidaFreio = freio;
        v->vidaCambio = cambio;
        // The car is never handed to the component: in this step it works with the FakeCar on its
        // own object, records the base figures and applies the wear.
        tw.Step();
    }
};

TEST(VehicleConditionTest, TorqueBrakesAndChancesFollowTheCurvesAt100And25) {
    // Expected factors by condition. Torque, brake and shift delay follow the eased curve, grind a
    // straight line. At 25 the torque factor is 0.35 + 0.65 × 0.15625 = 0.4516, so 2000 becomes
    // about 903. Lockout falls in a line from 0.65 at 0 towards 0.25 at 45, but is 0 at 45 itself,
    // hence the last row.
    struct Case {
        float vida, torque, brake, shiftFactor, grind, lockout;
    } cases[] = {
        // ease t = 0.25: 3t² − 2t³ = 0.15625
        {100, 1, 1, 0.15f, 0.0375f, 0},
        {25, 0.35f + 0.65f * 0.15625f, 0.4f + 0.6f * 0.15625f, 1.1f - 0.95f * 0.15625f,
         0.3f + 0.25f * (0.0375f - 0.3f), 0.65f + (25.f / 45) * (0.25f - 0.65f)},
        {0, 0.35f, 0.4f, 1.1f, 0.3f, 0.65f},
        {45, 0.35f + 0.65f * 0.42525f, 0.4f + 0.6f * 0.42525f, 1.1f - 0.95f * 0.42525f,
         0.3f + 0.45f * (0.0375f - 0.3f), 0},
    };
    for (const Case& c : cases) {
        Rig rig(c.vida, c.vida, 100);
        // The base must stay at 2000 although maxEngineTorque has already been overwritten with
        // the scaled figure; scaling from the live value would shrink it again on each step.
        EXPECT_FLOAT_EQ(rig.v->_baseMaxEngineTorque, 2000);
        EXPECT_NEAR(rig.car->maxEngineTorque, 2000 * c.torque, 0.5f) << c.vida;
        EXPECT_NEAR(rig.car->brakeTorque, 8000 * c.brake, 0.5f) << c.vida;
        EXPECT_NEAR(rig.v->shiftDelayByVida.Evaluate(c.vida), c.shiftFactor, 1e-4f) << c.vida;
        EXPECT_NEAR(rig.v->GrindChance(c.vida), c.grind, 1e-5f) << c.vida;
        EXPECT_NEAR(rig.v->LockoutChance(c.vida), c.lockout, 1e-5f) << c.vida;
        // The gearbox stays at 100 while the other two share the value, so at 25 the mean is (50 +
        // 100) / 3 = 50.
        EXPECT_NEAR(rig.v->vidaGeral, (2 * c.vida + 100) / 3, 1e-3f);
    }
}

TEST(VehicleConditionTest, AtFullConditionAGearChangeHoldsTheThrottleOffBriefly) {
    // The delay is drawn at random, so the bounds are tried over twenty seeds.
    for (uint64_t seed = 1; seed <= 20; ++seed) {
        Rig rig(100, 100, 100, seed);
        rig.car->currentGear = 2;
        rig.tw.Step();  // the change is seen this frame; the hold-off acts from the next
        // _delayUntil is a point in world time, so the current time is taken off to get the
        // length. The bounds equal the 0.15 factor at 100 times 0.08 and 0.35.
        const double delay = rig.v->_delayUntil - rig.tw.world().time().time;
        EXPECT_GE(delay, 0.012 - 1e-4) << seed;
        EXPECT_LE(delay, 0.0525 + 1e-4) << seed;
        EXPECT_FALSE(rig.v->_gearLockoutActive) << "never at 100";
        rig.car->gasInput = 1;
        rig.tw.Step();
        // The next step comes 0.02 s later. A delay of 0.03 is still running then, so the throttle
        // is forced to 0 and the clutch to 1; one of 0.015 has run out and the throttle set above
        // stays.
        const bool holding = delay > 0.02;
        EXPECT_FLOAT_EQ(rig.car->gasInput, holding ? 0 : 1) << seed;
        EXPECT_FLOAT_EQ(rig.car->clutchInput, holding ? 1 : 0) << seed;
        // Four steps, or 0.08 s, have now passed since the change, longer than the longest delay
        // of 0.0525.
        rig.tw.Step(3);
        EXPECT_FALSE(rig.v->_isDelayingShift);
        EXPECT_FLOAT_EQ(rig.car->clutchInput, 0) << "a code-driven car gets its clutch back";
    }
}

TEST(VehicleConditionTest, AGrindDuringAnotherGrindsCutRestartsTheCut) {
    Rig rig;
    rig.v->baseGrindChance = 100;  // every change grinds
    rig.car->currentGear = 2;
    rig.tw.Step();
    EXPECT_TRUE(rig.v->_cutTorque);
    // The step that sees the gear change only raises the flag; the torque falls to 5% one step
    // later.
    rig.tw.Step();
    EXPECT_FLOAT_EQ(rig.car->maxEngineTorque, 2000 * 0.05f);
    rig.tw.Step(10);  // 0.2 s into the cut
    rig.car->currentGear = 3;
    rig.tw.Step();
    // This is 0.54 s after the first grind, past the end of its own cut, so only a restarted cut
    // can still be running.
    rig.tw.Step(15);  // 0.3 s after the second grind: still cut
    EXPECT_TRUE(rig.v->_cutTorque);
    // Still 5% of the base 2000, not 5% of the already cut 100: a second grind does not stack on
    // the first.
    EXPECT_FLOAT_EQ(rig.car->maxEngineTorque, 100);
    rig.tw.Step(5);  // 0.4 s after it: over
    EXPECT_FALSE(rig.v->_cutTorque);
    EXPECT_FLOAT_EQ(rig.car->maxEngineTorque, 2000);
}

TEST(VehicleConditionTest, OnlyAnEngineAtOrBelow25StallsAtLowRevsAndItRestartsLater) {
    // The rows sit on either side of both limits: a motor condition of 25 counts as worn and 25.01
    // does not, while 899 rpm is low enough and 900 is not.
    struct Case {
        float motor, rpm;
        bool stalls;
    } cases[] = {{25, 700, true}, {10, 899, true}, {25.01f, 700, false}, {25, 900, false}};
    for (const Case& c : cases) {
        Rig rig(c.motor);
        rig.car->engineRPM = c.rpm;
        // The stall may take a while, so the loop waits for the first kill, and rows that must not
        // stall run the full 1500 steps. FakeCar never changes its own rpm, so the revs stay low
        // throughout.
        rig.tw.StepUntil([&] { return rig.car->kills > 0; }, 1500);  // 30 s
        EXPECT_EQ(rig.car->kills > 0, c.stalls) << c.motor << " at " << c.rpm;
        if (!c.stalls) continue;
        // The wait ended on the step of the kill, so 2.4 s and then 2.6 s bracket the 2.5 s
        // restart delay.
        rig.tw.StepSeconds(2.4f);
        EXPECT_EQ(rig.car->starts, 0) << "not before 2.5 s";
        rig.tw.StepSeconds(0.2f);
        EXPECT_EQ(rig.car->starts, 1);
    }
}

TEST(VehicleConditionTest, AnEngineSwitchedOffIsStartedAgainUnlessRestartIsOff) {
    for (float after : {2.5f, 0.f}) {
        Rig rig;
        rig.v->autoRestartAfter = after;
        // Only the flag is written, without KillEngine, so the restart has to come from seeing a
        // stopped engine. Three seconds outlast the 2.5 s delay, and a delay of 0 turns the
        // restart off.
        rig.car->engineRunning = false;  // the player, or a fuel stop
        rig.tw.StepSeconds(3);
        EXPECT_EQ(rig.car->engineRunning, after > 0) << after;
    }
}

TEST(VehicleConditionTest, AControllerWithoutTheMembersIsSkippedQuietly) {
    test::TestWorld tw;
    GameObject* o = tw.world().CreateObject("Carro");
    auto* other = o->AddComponent<AudioListener>();  // answers to no member name
    auto* v = o->AddComponent<VehicleCondition>();
    v->car = other;
    // The worst motor condition, so the wear code has every reason to reach for the members that
    // are not there.
    v->vidaMotor = 0;
    tw.StepSeconds(2);
    EXPECT_FLOAT_EQ(v->_baseMaxEngineTorque, 3000) << "the fallback";
    EXPECT_FLOAT_EQ(v->_baseBrakeTorque, 2500);
    auto* lone = tw.world().CreateObject("Sozinho")->AddComponent<VehicleCondition>();
    tw.Step();
    EXPECT_FALSE(lone->car);
    // The -1 marks a base that has not been recorded; the fallback is used only when a controller
    // exists but lacks the member.
    EXPECT_FLOAT_EQ(lone->_baseMaxEngineTorque, -1) << "without a controller it does nothing";
}

TEST(VehicleConditionTest, GameVehiclesCarryItAndTheSceneCanSetAWornVehicle) {
    test::TestWorld tw{0.02f};
    GameObject* v = tw.world().Instantiate(content::MakeGameVehicleTemplate("box_truck"), {0, 1, 0},
                                           QuaternionIdentity());
    auto* c = v->GetComponent<VehicleCondition>();
    ASSERT_NE(c, nullptr);
    // The link is already in place after Instantiate, before any step.
    EXPECT_EQ(c->car.get(), v->GetComponent<VehicleController>());
    ASSERT_TRUE(content::SetVehicleCondition(*v, {25, 40, 150}));
    EXPECT_FLOAT_EQ(c->vidaCambio, 100) << "clamped";
    // Read before the first step, while the torque is still unscaled; taken later, it would
    // include the wear and the check would apply the factor twice.
    const float base = v->GetComponent<VehicleController>()->maxEngineTorque;
    tw.Step(2);
    EXPECT_NEAR(v->GetComponent<VehicleController>()->maxEngineTorque,
                base * c->torqueByVida.Evaluate(25), 1);
    // An object without the component is refused with false.
    EXPECT_FALSE(content::SetVehicleCondition(*tw.world().CreateObject("Nada"), {}));
}

}  // namespace
}  // namespace boleia
