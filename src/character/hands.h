// hands: the cab driver's hands on the steering wheel. Every frame the steer input becomes a
// wheel angle S (capped at ±340°); the hands' live targets (L1, R1) move between grip points
// on the wheel (L2..L5, R2..R5), shuffling hand over hand when the wheel turns far, and the
// animator's IK pass pulls each hand and elbow to them. "rightOpen" / "leftOpen" open the hand
// that is changing grip.
#pragma once

#include "platform/anim/animator.h"
#include "platform/vehicle/vehicle_controller.h"

namespace boleia {

class hands : public Behaviour {
public:
    Ref<Animator> anim;
    float ikWeightLeft1 = 1, ikWeightRight1 = 1;
    Ref<Transform> leftIkTarget, leftIkTarget2, leftIkTarget3, leftIkTarget4, leftIkTarget5;
    Ref<Transform> rightIkTarget, rightIkTarget2, rightIkTarget3, rightIkTarget4, rightIkTarget5;
    Ref<Transform> hintLeft, hintRight;
    float steerangle = 0;                         // degrees, S this frame
    float multiplicadorVolante = 450;             // wheel degrees per unit of steer input
    float rightHandAngle = 0, leftHandAngle = 0;  // degrees, r and l
    Quaternion rightHandDefaulRot{1, 0, 0, 0}, leftHandDefaulRot{1, 0, 0, 0};
    Vector3 rightHandDefaultPos{0}, leftHandDefaultPos{0};
    Quaternion rightHandDefaulRot3{1, 0, 0, 0}, leftHandDefaulRot3{1, 0, 0, 0};
    Vector3 rightHandDefaultPos3{0}, leftHandDefaultPos3{0};
    Quaternion rightHandDefaulRot5{1, 0, 0, 0}, leftHandDefaulRot5{1, 0, 0, 0};
    Vector3 rightHandDefaultPos5{0}, leftHandDefaultPos5{0};
    Ref<VehicleController> vehicle;  // found on this object or a parent

    static constexpr float kMaxWheelDegrees = 340;

    void Start() override;
    void OnDestroy() override;
    void Update() override;
    // One frame of the grip rule for a steer input (Update passes the controller's).
    void Apply(float steerInput);
    // Where the IK pass sends the hands and elbows; subscribed to the animator.
    void OnAnimatorIK(Animator& a);

    BOLEIA_FIELDS(hands, anim, ikWeightLeft1, ikWeightRight1, leftIkTarget, leftIkTarget2,
                  leftIkTarget3, leftIkTarget4, leftIkTarget5, rightIkTarget, rightIkTarget2,
                  rightIkTarget3, rightIkTarget4, rightIkTarget5, hintLeft, hintRight, steerangle,
                  multiplicadorVolante, rightHandAngle, leftHandAngle, rightHandDefaulRot,
                  rightHandDefaultPos, leftHandDefaulRot, leftHandDefaultPos, rightHandDefaulRot3,
                  rightHandDefaultPos3, leftHandDefaulRot3, leftHandDefaultPos3,
                  rightHandDefaulRot5, rightHandDefaultPos5, leftHandDefaulRot5,
                  leftHandDefaultPos5, vehicle)

private:
    bool started_ = false;
};

}  // namespace boleia
