// hands: the grip rule, step by step, each later step overriding what an earlier one set.
#include "character/hands.h"

#include <algorithm>

namespace boleia {

namespace {
// t clamped into 0..1: position A + (B − A)·t and rotation A → B, in world space.
void LerpWorld(Transform& target, const Transform& a, const Transform& b, float t) {
    t = std::clamp(t, 0.f, 1.f);
    // Both ends are read before anything is written, because callers pass the target itself as the
    // start, as in LerpWorld(*R1, *R1, *R2, t).
    Vector3 pa = a.position(), pb = b.position();
    Quaternion ra = a.rotation(), rb = b.rotation();
    target.SetPosition(pa + (pb - pa) * t);
    target.SetRotation(glm::normalize(glm::slerp(ra, rb, t)));
}
}  // namespace

void hands::Start() {
    if (!anim) anim = GetComponent<Animator>();
    if (!vehicle) vehicle = gameObject().GetComponentInParent<VehicleController>();
    // Rest poses are taken here, before Apply first moves a target. Numbers 2 and 4 need none,
    // since Apply only reads where they are.
    auto rest = [](const Ref<Transform>& t, Quaternion& r, Vector3& p) {
        if (!t) return;
        r = t->localRotation;
        p = t->localPosition;
    };
    rest(rightIkTarget, rightHandDefaulRot, rightHandDefaultPos);
    rest(leftIkTarget, leftHandDefaulRot, leftHandDefaultPos);
    rest(rightIkTarget3, rightHandDefaulRot3, rightHandDefaultPos3);
    rest(leftIkTarget3, leftHandDefaulRot3, leftHandDefaultPos3);
    rest(rightIkTarget5, rightHandDefaulRot5, rightHandDefaultPos5);
    rest(leftIkTarget5, leftHandDefaulRot5, leftHandDefaultPos5);
    if (Animator* a = anim.get()) {
        a->AddParameter("rightOpen", AnimatorParameterType::Bool);
        a->AddParameter("leftOpen", AnimatorParameterType::Bool);
        // The callback captures this, so OnDestroy has to unsubscribe it.
        a->onAnimatorIK.Subscribe(this, [this](Animator& x) { OnAnimatorIK(x); });
    }
    started_ = true;
}

void hands::OnDestroy() {
    if (Animator* a = anim.get()) a->onAnimatorIK.Unsubscribe(this);
}

void hands::Update() {
    if (VehicleController* v = vehicle.get()) Apply(v->steerInput);
}

void hands::Apply(float steerInput) {
    Transform *R1 = rightIkTarget.get(), *R2 = rightIkTarget2.get(), *R3 = rightIkTarget3.get(),
              *R4 = rightIkTarget4.get(), *R5 = rightIkTarget5.get();
    Transform *L1 = leftIkTarget.get(), *L2 = leftIkTarget2.get(), *L3 = leftIkTarget3.get(),
              *L4 = leftIkTarget4.get(), *L5 = leftIkTarget5.get();
    // All ten targets are required; with one missing, both hands stay as they were rather than
    // taking half a pose.
    if (!R1 || !R2 || !R3 || !R4 || !R5 || !L1 || !L2 || !L3 || !L4 || !L5) return;
    Animator* a = anim.get();
    auto setOpen = [a](const char* p, bool v) {
        if (a) a->SetBool(p, v);
    };

    // 1. The wheel angle and the right hand's roll.
    float S = steerInput * multiplicadorVolante;
    float r;
    if (S < -kMaxWheelDegrees) {
        S = -kMaxWheelDegrees;
        r = 60;
    } else if (S > kMaxWheelDegrees) {
        S = kMaxWheelDegrees;
        r = 0;
    } else {
        // The roll grows from 0 at -40 to 60 at -100: S = -70 gives 30. Below -190 it drops to 0
        // and grows again from -280 to -340, so S = -310 gives 30. To the right of -40 it is 0.
        r = S >= -190 ? std::clamp(-40 - S, 0.f, 60.f) : std::clamp(-S - 280, 0.f, 60.f);
    }
    steerangle = S;
    rightHandAngle = r;

    // 2–9. The right hand.
    R1->localRotation = rightHandDefaulRot * QuaternionFromEuler({-r, 0, r / 2});
    R1->localPosition = rightHandDefaultPos + Vector3(-0.0013f * r, 0, 0);
    if (S > 60) {
        // The blend runs from 0 at 60 degrees to 1 at 90; 75 gives 0.5.
        LerpWorld(*R1, *R1, *R2, S / 30 - 2);
        setOpen("rightOpen", true);
    } else {
        setOpen("rightOpen", false);
    }
    // Starts from R2, where the step above has ended. At 110 the blend is about 0.67, and the next
    // step takes over from there.
    if (S > 90) LerpWorld(*R1, *R2, *R3, S / 30 - 3);
    if (S > 110) {
        setOpen("rightOpen", false);
        // The same pose that the S > 200 step starts with: at r = -60 it gives {-60, 0, 30} and
        // -0.0013 * -60 = 0.078, so the hand does not jump at 200. Copying local values relies on
        // R1 and R3 sharing a parent frame.
        R1->localRotation = R3->localRotation * QuaternionFromEuler({-60, 0, 30});
        R1->localPosition = R3->localPosition + Vector3(0, 0, 0.078f);
    }
    if (S < -110) {
        setOpen("rightOpen", true);
        // Begins at a blend of 0.2 just past -110 and reaches R4 at -150.
        LerpWorld(*R1, *R1, *R4, S / -50 - 2);
    }
    // R1 already sits on R4 here, because the blend above is clamped to 1. This one reaches 0.8 at
    // -190 and R5 itself at -200.
    if (S < -150) LerpWorld(*R1, *R1, *R5, S / -50 - 3);
    if (S < -190) {
        setOpen("rightOpen", false);
        // R5 turns after R1 was placed on it, so R1 picks up this roll on the next call.
        R5->localRotation = rightHandDefaulRot5 * QuaternionFromEuler({-r, 0, r / 2});
        R5->localPosition = rightHandDefaultPos5 + Vector3(0, 0, -0.0016f * r);
    }
    if (S > 200) {
        // Runs from -60 at 200 to 0 at 260; S = 230 gives -30. rightHandAngle turns negative in
        // this range.
        r = std::clamp(S - 260, -60.f, 0.f);
        rightHandAngle = r;
        R1->localRotation = rightHandDefaulRot3 * QuaternionFromEuler({r, 0, -r / 2});
        R1->localPosition = rightHandDefaultPos3 + Vector3(0, 0, -0.0013f * r);
    }

    // 10–17. The left hand, mirrored.
    float l = S <= 190 ? std::clamp(S - 40, 0.f, 60.f) : std::clamp(S - 280, 0.f, 60.f);
    // For S = 70 the roll is 30, and from 100 to 190 it is 60. Past 190 it falls to 0, then grows
    // again from 280 to 340.
    leftHandAngle = l;
    L1->localRotation = leftHandDefaulRot * QuaternionFromEuler({-l, 0, -l / 2});
    L1->localPosition = leftHandDefaultPos + Vector3(0.0013f * l, 0, 0);
    if (S < -60) {
        // Dividing by a negative number makes the blend grow as S falls: -75 gives 0.5.
        LerpWorld(*L1, *L1, *L2, S / -30 - 2);
        setOpen("leftOpen", true);
    } else {
        setOpen("leftOpen", false);
    }
    if (S < -90) LerpWorld(*L1, *L2, *L3, S / -30 - 3);
    if (S < -110) {
        setOpen("leftOpen", false);
        L1->localRotation = L3->localRotation * QuaternionFromEuler({-60, 0, -30});
        L1->localPosition = L3->localPosition + Vector3(0, 0, 0.078f);
    }
    if (S > 110) {
        setOpen("leftOpen", true);
        // The left hand travels open while the right one holds closed on its third target: at S =
        // 125 the blend is 0.5.
        LerpWorld(*L1, *L1, *L4, S / 50 - 2);
    }
    if (S > 150) LerpWorld(*L1, *L1, *L5, S / 50 - 3);
    if (S > 190) {
        setOpen("leftOpen", false);
        L5->localRotation = leftHandDefaulRot5 * QuaternionFromEuler({-l, 0, -l / 2});
        L5->localPosition = leftHandDefaultPos5 + Vector3(0, 0, -0.0016f * l);
    }
    if (S < -200) {
        // Runs from 60 at -200 to 0 at -260. It is positive where the right hand's value is
        // negative, hence the different signs below; at 60 they give the {-60, 0, -30} and 0.078
        // used past -110.
        l = std::clamp(S + 260, 0.f, 60.f);
        leftHandAngle = l;
        L1->localRotation = leftHandDefaulRot3 * QuaternionFromEuler({-l, 0, -l / 2});
        L1->localPosition = leftHandDefaultPos3 + Vector3(0, 0, 0.0013f * l);
    }
}

void hands::OnAnimatorIK(Animator& a) {
    // The elbow hint shares its weight with the hand on the same side, so one value fades the
    // whole arm.
    if (hintLeft) {
        a.SetIKHintPositionWeight(AvatarIKHint::LeftElbow, ikWeightLeft1);
        a.SetIKHintPosition(AvatarIKHint::LeftElbow, hintLeft->position());
    }
    if (hintRight) {
        a.SetIKHintPositionWeight(AvatarIKHint::RightElbow, ikWeightRight1);
        a.SetIKHintPosition(AvatarIKHint::RightElbow, hintRight->position());
    }
    // Only the first target of each hand reaches the animator; the other four act through Apply.
    // World poses are passed, so the targets may hang under the turning wheel.
    if (Transform* L1 = leftIkTarget.get()) {
        a.SetIKPositionWeight(AvatarIKGoal::LeftHand, ikWeightLeft1);
        a.SetIKRotationWeight(AvatarIKGoal::LeftHand, ikWeightLeft1);
        a.SetIKPosition(AvatarIKGoal::LeftHand, L1->position());
        a.SetIKRotation(AvatarIKGoal::LeftHand, L1->rotation());
    }
    if (Transform* R1 = rightIkTarget.get()) {
        a.SetIKPositionWeight(AvatarIKGoal::RightHand, ikWeightRight1);
        a.SetIKRotationWeight(AvatarIKGoal::RightHand, ikWeightRight1);
        a.SetIKPosition(AvatarIKGoal::RightHand, R1->position());
        a.SetIKRotation(AvatarIKGoal::RightHand, R1->rotation());
    }
}

}  // namespace boleia
