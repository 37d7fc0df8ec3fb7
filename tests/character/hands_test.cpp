// hands: the grip rule's table cases (straight wheel, S = 100, S = 120, the ±340° cap) and
// the IK pass that pulls the cab driver's arms to the live targets.
#include "character/hands.h"

#include <gtest/gtest.h>

#include "support/test_world.h"

namespace boleia {
namespace {

// Gives the angle of the turn between two rotations. The dot product of unit quaternions is the
// cosine of half that angle, so 0.7071 gives 2 x 45 = 90 degrees. abs() is needed because q and -q
// are the same rotation, and min() because rounding can push the product just above 1, where acos
// gives NaN.
float AngleDeg(const Quaternion& a, const Quaternion& b) {
    float d = std::abs(glm::dot(glm::normalize(a), glm::normalize(b)));
    return glm::degrees(2 * std::acos(std::min(1.f, d)));
}

// A wheel with its grip points, elbow hints and one jointed arm, built anew for each case so that
// no pose carries over from an earlier one.
struct Wheel {
    test::TestWorld tw;
    GameObject* root = nullptr;
    hands* h = nullptr;
    Animator* anim = nullptr;
    Transform *shoulder = nullptr, *elbow = nullptr, *hand = nullptr;

    // Adds a child of the wheel, so the position and angles are in the wheel's own space.
    Transform* Point(const char* name, Vector3 at, Vector3 euler = Vector3(0)) {
        Transform* t = &tw.world().CreateObject(name, &root->transform())->transform();
        t->localPosition = at;
        t->SetLocalEulerAngles(euler);
        return t;
    }
    Wheel() {
        root = tw.world().CreateObject("Volante");
        // Grip points round a 0.23 m rim, as the cab builder places them.
        h = root->AddComponent<hands>();
        h->rightIkTarget = Point("R1", {0.23f, 0, 0}, {-90, 0, -20});
        h->rightIkTarget2 = Point("R2", {0.18f, -0.15f, 0});
        h->rightIkTarget3 = Point("R3", {0.04f, -0.23f, 0}, {0, 0, 30});
        h->rightIkTarget4 = Point("R4", {0.15f, 0.18f, 0});
        h->rightIkTarget5 = Point("R5", {0, 0.23f, 0}, {0, 0, -10});
        h->leftIkTarget = Point("L1", {-0.23f, 0, 0}, {-90, 0, 20});
        h->leftIkTarget2 = Point("L2", {-0.18f, -0.15f, 0});
        h->leftIkTarget3 = Point("L3", {-0.04f, -0.23f, 0}, {0, 0, -30});
        h->leftIkTarget4 = Point("L4", {-0.15f, 0.18f, 0});
        h->leftIkTarget5 = Point("L5", {0, 0.23f, 0.01f});
        h->hintRight = Point("DicaDireita", {0.5f, -0.3f, -0.3f});
        h->hintLeft = Point("DicaEsquerda", {-0.5f, -0.3f, -0.3f});
        // Degrees of wheel for an input of 1. The tests divide by it to ask for an angle: 100 /
        // 450 gives 100 degrees.
        h->multiplicadorVolante = 450;
        // A right arm from a shoulder behind the wheel.
        shoulder = Point("Ombro", {0.2f, 0.2f, -0.48f});
        // The upper arm is 0.29 m and the forearm 0.25 m, a reach of 0.54 m. The shoulder is about
        // 0.52 m from R1, so the hand can get there with the arm almost straight. Moving the
        // shoulder much further back would put the target out of reach.
        elbow = &tw.world().CreateObject("Cotovelo", shoulder)->transform();
        elbow->localPosition = {0, -0.29f, 0};
        hand = &tw.world().CreateObject("Mao", elbow)->transform();
        hand->localPosition = {0, -0.25f, 0};
        anim = root->AddComponent<Animator>();
        // Only the right arm has bones here, so the IK test looks at that hand alone.
        anim->limbs[size_t(AvatarIKGoal::RightHand)] = {shoulder, elbow, hand};
        h->anim = anim;
        tw.Step();  // rest poses taken
    }
    // Reads where the named point is now, so it gives the rest pose only when called before Apply
    // moves the target.
    Vector3 Rest(const char* name) const { return root->transform().Find(name)->localPosition; }
};

TEST(HandsTest, StraightWheelLeavesBothHandsAtRestAndClosed) {
    Wheel w;
    Vector3 r1 = w.Rest("R1"), l1 = w.Rest("L1");
    w.h->Apply(0);
    EXPECT_FLOAT_EQ(w.h->steerangle, 0);
    EXPECT_FLOAT_EQ(w.h->rightHandAngle, 0);
    EXPECT_FLOAT_EQ(w.h->leftHandAngle, 0);
    EXPECT_NEAR(glm::length(w.h->rightIkTarget->localPosition - r1), 0, 1e-6f);
    EXPECT_NEAR(glm::length(w.h->leftIkTarget->localPosition - l1), 0, 1e-6f);
    EXPECT_NEAR(AngleDeg(w.h->rightIkTarget->localRotation, w.h->rightHandDefaulRot), 0, 1e-3f);
    EXPECT_FALSE(w.anim->GetBool("rightOpen"));
    EXPECT_FALSE(w.anim->GetBool("leftOpen"));
}

// The angle is input times multiplier, held within 340 degrees either way: -3 x 200 = -600 becomes
// -340, while 0.5 x 450 = 225 passes unchanged.
TEST(HandsTest, WheelAngleIsCappedAtPlusMinus340) {
    struct Case {
        float input, mult, S, r;
    } cases[] = {{1, 450, 340, 0},    {-1, 450, -340, 60}, {10, 1000, 340, 0},
                 {-3, 200, -340, 60}, {0.5f, 450, 225, 0}, {-0.5f, 450, -225, 0}};
    for (const Case& c : cases) {
        Wheel w;
        w.h->multiplicadorVolante = c.mult;
        w.h->Apply(c.input);
        EXPECT_FLOAT_EQ(w.h->steerangle, c.S) << c.input << " x " << c.mult;
        // The hand angle is checked only at the cap. For 340 the formula gives clamp(80, -60, 0) =
        // 0, and for -340 the table's 60 is used.
        if (std::abs(c.S) == 340) {
            // The cap sets r; steps 9 (S > 200) may still restate it for the right hand.
            float r = c.S > 200 ? std::clamp(c.S - 260, -60.f, 0.f) : c.r;
            EXPECT_FLOAT_EQ(w.h->rightHandAngle, r);
        }
    }
}

TEST(HandsTest, AtHundredTheRightHandIsAtR2MovingToR3AndAt120ItHoldsTheCrossedPose) {
    Wheel w;
    w.h->Apply(100.f / 450);
    EXPECT_NEAR(w.h->steerangle, 100, 1e-3f);
    // Fully at R2 (step 3), then a third of the way to R3 (step 4: 100/30 - 3).
    Vector3 r2 = w.h->rightIkTarget2->position(), r3 = w.h->rightIkTarget3->position();
    // The factor is 100 / 30 - 3 = 0.333, a third of the way from R2 to R3.
    Vector3 want = r2 + (r3 - r2) * (100.f / 30 - 3);
    EXPECT_NEAR(glm::length(w.h->rightIkTarget->position() - want), 0, 1e-4f);
    EXPECT_TRUE(w.anim->GetBool("rightOpen"));  // changing grip
    EXPECT_FALSE(w.anim->GetBool("leftOpen"));

    // The same wheel goes on from 100 to 120 degrees. The right hand must now sit at R3, shifted
    // 0.078 m along z and turned by a fixed amount, with no blend left over from the last pose.
    w.h->Apply(120.f / 450);
    Transform* R3 = w.h->rightIkTarget3.get();
    EXPECT_NEAR(glm::length(w.h->rightIkTarget->localPosition -
                            (R3->localPosition + Vector3(0, 0, 0.078f))),
                0, 1e-5f);
    EXPECT_NEAR(AngleDeg(w.h->rightIkTarget->localRotation,
                         R3->localRotation * QuaternionFromEuler({-60, 0, 30})),
                0, 1e-2f);
    EXPECT_FALSE(w.anim->GetBool("rightOpen"));
    EXPECT_TRUE(w.anim->GetBool("leftOpen"));  // 110 < S <= 190: the left hand moves over
}

// Takes the values on both sides of each limit. The right hand is open above 60 and up to 110, the
// left above 110 and up to 190. Negative angles swap the hands with the same limits, so -61 opens
// the left one. The largest value, 191, stays below the 340 cap.
TEST(HandsTest, OpenHandsFollowTheSteeringRanges) {
    struct Case {
        float S;
        bool right, left;
    } cases[] = {{0, false, false},   {60, false, false},  {61, true, false},
                 {110, true, false},  {111, false, true},  {190, false, true},
                 {191, false, false}, {-61, false, true},  {-110, false, true},
                 {-111, true, false}, {-190, true, false}, {-191, false, false}};
    for (const Case& c : cases) {
        Wheel w;
        w.h->multiplicadorVolante = 1;  // the input is the wheel angle itself
        w.h->Apply(c.S);
        EXPECT_EQ(w.anim->GetBool("rightOpen"), c.right) << "S=" << c.S;
        EXPECT_EQ(w.anim->GetBool("leftOpen"), c.left) << "S=" << c.S;
    }
}

TEST(HandsTest, TheIkPassPutsTheRightHandOnItsLiveTarget) {
    Wheel w;
    w.h->Apply(0);
    // Runs the arm solver directly, without a world step. The hand must land within 3 mm and half
    // a degree of its target.
    w.anim->Evaluate(0.02f);
    EXPECT_NEAR(glm::length(w.hand->position() - w.h->rightIkTarget->position()), 0, 3e-3f);
    EXPECT_NEAR(AngleDeg(w.hand->rotation(), w.h->rightIkTarget->rotation()), 0, 0.5f);
}

}  // namespace
}  // namespace boleia
