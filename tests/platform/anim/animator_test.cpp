// Animator: clip sampling, parameters and transitions, cross-fades, JSON clips and two-bone IK.
#include "platform/anim/animator.h"

#include <gtest/gtest.h>

#include "support/test_world.h"

namespace boleia {
namespace {

// Checks animation against poses worked out by hand, comparing rotations as angles in degrees and
// positions within a small tolerance. The state tests share one rig whose raw pointers reach into
// its own test world, and they move time on with Evaluate, setting parameters before the call that
// should react to them. Clip sampling, JSON reading and the two-bone solver are called directly,
// with no animator. The last test joins the parts: a callback sets the goals, and stepping the
// world must move the hand onto them.
constexpr float kEps = 1e-3f;

// The dot of two unit quaternions is the cosine of half the angle between them, hence the
// doubling: 90 degrees apart gives 0.707, acos 45, result 90. The absolute value is needed because
// q and -q are the same rotation. Rounding can push the dot just above 1, where acos would return
// NaN, so it is capped.
float AngleDeg(const Quaternion& a, const Quaternion& b) {
    float d = std::abs(glm::dot(glm::normalize(a), glm::normalize(b)));
    return glm::degrees(2 * std::acos(std::min(1.f, d)));
}

struct Rig {
    test::TestWorld tw;
    GameObject* root = nullptr;
    Transform* arm = nullptr;
    Transform* leg = nullptr;
    Animator* anim = nullptr;
    std::shared_ptr<AnimationClip> wave, kick;

    Rig() {
        root = tw.world().CreateObject("Modelo");
        arm = &tw.world().CreateObject("Braco", &root->transform())->transform();
        leg = &tw.world().CreateObject("Perna", &root->transform())->transform();
        // This rest height differs from the kick's -0.5, so the leg's height shows how far a fade
        // has gone.
        leg->localPosition = Vector3(0, -1, 0);
        wave = std::make_shared<AnimationClip>();
        wave->name = "acenar";
        wave->length = 1;
        // Keys the arm only. The leg must stay at rest while this clip plays.
        wave->Rot("Braco", 0, {0, 0, 0}).Rot("Braco", 0.5f, {0, 0, 90});
        kick = std::make_shared<AnimationClip>();
        kick->name = "chutar";
        kick->length = 1;
        // A single key makes the pose constant in time, so during a fade the leg depends on the
        // blend weight alone.
        kick->Rot("Perna", 0, {90, 0, 0}).Pos("Perna", 0, {0, -0.5f, 0});
        anim = root->AddComponent<Animator>();
        // Added first, and the tests find the animator here before anything has played. It has no
        // clip, so its pose is the rest pose.
        anim->AddState("Parado", nullptr);
        anim->AddState("Acenar", wave);
        anim->AddState("Chutar", kick);
        anim->AddParameter("Aceno", AnimatorParameterType::Bool);
        anim->AddParameter("Chute", AnimatorParameterType::Trigger);
        anim->AddParameter("Velocidade", AnimatorParameterType::Float);
        // A zero fade time makes the switch complete within one Evaluate, with no blended pose in
        // between.
        anim->AddTransition("Parado", "Acenar", 0)
            .conditions.push_back({"Aceno", AnimatorCondition::Mode::If, 0});
        anim->AddTransition("Acenar", "Parado", 0)
            .conditions.push_back({"Aceno", AnimatorCondition::Mode::IfNot, 0});
        // No source state is named, so the kick is not tied to one; the cross-fade test enters it
        // from Parado. The last argument is the fade time in seconds.
        anim->AddTransition("", "Chutar", 0.5f)
            .conditions.push_back({"Chute", AnimatorCondition::Mode::If, 0});
        anim->AddTransition("Chutar", "Parado", 0)
            .conditions.push_back({"Velocidade", AnimatorCondition::Mode::Greater, 2});
    }
};

TEST(AnimationClipTest, SamplesBetweenKeysAndWrapsWhenLooping) {
    AnimationClip clip;
    clip.length = 2;
    clip.Rot("P", 0, {0, 0, 0}).Rot("P", 1, {0, 90, 0}).Pos("P", 1, {0, 2, 0});
    const ClipTrack& t = clip.tracks.front();
    // The clip is 2 s long but its last rotation key is at 1 s, so the second half turns back
    // towards the first key: 1.5 s is halfway, 45 degrees. Times outside the clip wrap both ways:
    // 2.5 becomes 0.5 and -0.5 becomes 1.5, both 45.
    struct Case {
        float time, yaw;
    } cases[] = {{0, 0}, {0.5f, 45}, {1, 90}, {1.5f, 45}, {2.5f, 45}, {-0.5f, 45}};
    for (const Case& c : cases) {
        Vector3 p;
        Quaternion q;
        ASSERT_TRUE(clip.Sample(t, c.time, p, q));
        EXPECT_NEAR(AngleDeg(q, QuaternionFromEuler({0, c.yaw, 0})), 0, 0.05f) << "t=" << c.time;
    }
    clip.loop = false;
    Vector3 p;
    Quaternion q;
    clip.Sample(t, 5, p, q);  // held at the last key
    EXPECT_NEAR(AngleDeg(q, QuaternionFromEuler({0, 90, 0})), 0, 0.05f);
    EXPECT_NEAR(p.y, 2, kEps);
}

TEST(AnimatorTest, BoolTransitionsPlayTheClipAndUnkeyedPartsKeepTheirRestPose) {
    Rig r;
    r.tw.Step();
    EXPECT_EQ(r.anim->currentState(), "Parado");
    r.anim->SetBool("Aceno", true);
    // The transition fires in this call and its 0.25 s already counts towards the new clip, which
    // is why the next 0.25 s lands on the key at 0.5 s.
    r.anim->Evaluate(0.25f);
    EXPECT_EQ(r.anim->currentState(), "Acenar");
    r.anim->Evaluate(0.25f);  // 0.5 s into the clip: its second key
    EXPECT_NEAR(AngleDeg(r.arm->localRotation, QuaternionFromEuler({0, 0, 90})), 0, 0.5f);
    EXPECT_NEAR(r.leg->localPosition.y, -1, kEps);  // the wave does not key the leg
    r.anim->SetBool("Aceno", false);
    r.anim->Evaluate(0.01f);
    EXPECT_EQ(r.anim->currentState(), "Parado");
    // The arm must go back to rest on leaving the clip and not keep the last waved angle.
    EXPECT_NEAR(AngleDeg(r.arm->localRotation, QuaternionIdentity()), 0, 0.01f);
}

TEST(AnimatorTest, TriggerIsConsumedAndCrossFadeBlendsBothStates) {
    Rig r;
    r.anim->Evaluate(0);
    r.anim->SetTrigger("Chute");
    r.anim->Evaluate(0.25f);  // half of the 0.5 s fade from the rest pose to the kick
    EXPECT_EQ(r.anim->currentState(), "Chutar");
    EXPECT_TRUE(r.anim->inTransition());
    // GetBool reads triggers too; taking the transition has already reset this one.
    EXPECT_FALSE(r.anim->GetBool("Chute"));
    // Half of the way from -1 to -0.5 is -0.75, and half of the 90 degree kick is 45.
    EXPECT_NEAR(r.leg->localPosition.y, -0.75f, kEps);
    EXPECT_NEAR(AngleDeg(r.leg->localRotation, QuaternionIdentity()), 45, 0.5f);
    // 0.25 + 0.3 = 0.55 s, past the 0.5 s fade, so only the kick's pose is left.
    r.anim->Evaluate(0.3f);
    EXPECT_FALSE(r.anim->inTransition());
    EXPECT_NEAR(r.leg->localPosition.y, -0.5f, kEps);
    // A float condition leaves the kick; the trigger, consumed, does not re-enter it.
    r.anim->SetFloat("Velocidade", 3);
    // The first call can leave the kick; the second gives a trigger that was still set the chance
    // to enter it again.
    r.anim->Evaluate(0.01f);
    r.anim->Evaluate(0.01f);
    EXPECT_EQ(r.anim->currentState(), "Parado");
}

TEST(AnimatorTest, UnknownParametersAndStatesChangeNothing) {
    Rig r;
    r.anim->SetBool("NaoExiste", true);
    r.anim->SetInt("Aceno", 3);  // wrong type
    EXPECT_FALSE(r.anim->GetBool("NaoExiste"));
    EXPECT_FALSE(r.anim->GetBool("Aceno"));
    // A refused Play returns false and keeps the current state, while a valid one changes it at
    // once, without an Evaluate.
    EXPECT_FALSE(r.anim->Play("Voar"));
    EXPECT_EQ(r.anim->currentState(), "Parado");
    EXPECT_TRUE(r.anim->Play("Acenar"));
    EXPECT_EQ(r.anim->currentState(), "Acenar");
}

TEST(ClipJsonTest, ReadsKeysAndRefusesBadClips) {
    AnimationClip clip;
    std::string error;
    ASSERT_TRUE(ParseClipJson(R"({"name": "a", "length": 1, "loop": false, "tracks": [
        {"part": "B", "keys": [{"t": 0, "rot": [0, 0, 0]}, {"t": 1, "rot": [0, 0, 90],
                                "pos": [0, 1, 0]}]}]})",
                              clip, &error))
        << error;
    EXPECT_FALSE(clip.loop);
    ASSERT_EQ(clip.tracks.size(), 1u);
    // One key with a position is enough to mark the track, though the first key has none.
    EXPECT_TRUE(clip.tracks[0].keysPosition);
    EXPECT_EQ(clip.tracks[0].keys.size(), 2u);
    // In order: malformed text, zero length, a key after the clip's end, a rotation with two
    // numbers, a key with neither rotation nor position, and a track with an empty part name and
    // no keys.
    const char* bad[] = {
        "not json",
        R"({"name": "a", "length": 0, "tracks": []})",
        R"({"name": "a", "length": 1, "tracks": [{"part": "B", "keys": [{"t": 2, "rot": [0,0,0]}]}]})",
        R"({"name": "a", "length": 1, "tracks": [{"part": "B", "keys": [{"t": 0, "rot": [0,0]}]}]})",
        R"({"name": "a", "length": 1, "tracks": [{"part": "B", "keys": [{"t": 0}]}]})",
        R"({"name": "a", "length": 1, "tracks": [{"part": "", "keys": []}]})",
    };
    for (const char* text : bad) {
        // Starts as a copy of the good clip, so its one track must still be there after the parse
        // fails.
        AnimationClip untouched = clip;
        // Cleared so that a message from the previous case cannot satisfy the check below.
        error.clear();
        EXPECT_FALSE(ParseClipJson(text, untouched, &error)) << text;
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(untouched.tracks.size(), 1u);
    }
}

TEST(TwoBoneIkTest, ReachesTargetsInReachAndBendsTowardTheHint) {
    // Both bones are 1 long, so the reach is 2. The first three targets lie about 1.58, 1.41 and
    // 1.2 away, the last one 5.
    const Vector3 root(0), mid(0, -1, 0), end(0, -2, 0);
    struct Case {
        Vector3 target, hint;
        bool reached;
    } cases[] = {
        {{0, -1.5f, 0.5f}, {0, -1, 2}, true},
        {{1, -1, 0}, {2, 0, 0}, true},
        {{0, 0, 1.2f}, {0, 1, 1}, true},
        {{0, -5, 0}, {0, -1, 1}, false},  // out of reach: straight at it
    };
    for (const Case& c : cases) {
        TwoBoneSolution s = SolveTwoBoneIK(root, mid, end, c.target, c.hint);
        EXPECT_EQ(s.reached, c.reached);
        EXPECT_NEAR(glm::length(s.mid - root), 1, kEps);
        EXPECT_NEAR(glm::length(s.end - s.mid), 1, kEps);
        if (c.reached) {
            EXPECT_NEAR(glm::length(s.end - c.target), 0, kEps);
            // The elbow lies on the hint's side of the root→target line.
            Vector3 dir = glm::normalize(c.target - root);
            // Taking away the part along the line leaves the offset from it, and a positive dot
            // means both offsets point to the same side. For target (1, -1, 0) and hint (2, 0, 0)
            // the hint's offset is (1, 1, 0); the elbow lands at (1, 0, 0), offset (0.5, 0.5, 0),
            // dot 1.
            Vector3 side = (c.hint - root) - dir * glm::dot(c.hint - root, dir);
            Vector3 elbow = (s.mid - root) - dir * glm::dot(s.mid - root, dir);
            EXPECT_GT(glm::dot(side, elbow), 0);
        } else {
            EXPECT_NEAR(glm::length(s.end - root), 2, 1e-3f);
        }
    }
}

TEST(TwoBoneIkTest, AnimatorPullsTheLimbToItsGoalFromTheIkPass) {
    test::TestWorld tw;
    GameObject* body = tw.world().CreateObject("Corpo");
    Transform* shoulder = &tw.world().CreateObject("Ombro", &body->transform())->transform();
    Transform* elbow = &tw.world().CreateObject("Cotovelo", shoulder)->transform();
    // The arm starts straight, 0.6 long in all, so it has no bend of its own and the hint has to
    // choose the side. The goal is about 0.41 from the shoulder, within reach.
    elbow->localPosition = {0, -0.3f, 0};
    Transform* hand = &tw.world().CreateObject("Mao", elbow)->transform();
    hand->localPosition = {0, -0.3f, 0};
    auto* anim = body->AddComponent<Animator>();
    anim->limbs[size_t(AvatarIKGoal::RightHand)] = {shoulder, elbow, hand};
    Quaternion grip = QuaternionFromEuler({0, 0, 45});
    // The callback holds grip by reference, so grip must outlive the steps below that run it.
    anim->onAnimatorIK.Subscribe(body, [&](Animator& a) {
        a.SetIKPosition(AvatarIKGoal::RightHand, {0.2f, -0.2f, 0.3f});
        a.SetIKPositionWeight(AvatarIKGoal::RightHand, 1);
        a.SetIKRotation(AvatarIKGoal::RightHand, grip);
        a.SetIKRotationWeight(AvatarIKGoal::RightHand, 1);
        a.SetIKHintPosition(AvatarIKHint::RightElbow, {1, -0.3f, 0});
        a.SetIKHintPositionWeight(AvatarIKHint::RightElbow, 1);
    });
    tw.Step(2);
    EXPECT_NEAR(glm::length(hand->position() - Vector3(0.2f, -0.2f, 0.3f)), 0, 2e-3f);
    EXPECT_NEAR(AngleDeg(hand->rotation(), grip), 0, 0.1f);
    EXPECT_GT(elbow->position().x, 0.1f);                        // bent towards the hint
    // An unchanged local offset shows that the joints were turned and not pulled apart to reach
    // the goal.
    EXPECT_NEAR(glm::length(elbow->localPosition), 0.3f, kEps);  // lengths kept
}

}  // namespace
}  // namespace boleia
