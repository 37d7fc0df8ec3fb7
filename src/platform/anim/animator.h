// Animator: rigid-part animation for trucks and characters.
//
// A clip keys the local position and rotation of named parts (children of the animator's
// object, found by name once when the animator first samples). States play clips; transitions
// move between states when their conditions on the parameters hold, cross-fading over their
// duration. Parameters are bools, ints, floats and triggers (a trigger stays set until a
// transition consumes it or ResetTrigger clears it). After the pose is written, the animator
// raises onAnimatorIK, where behaviours set IK goals and hints; the two-bone solver then pulls
// each limb to its goal.
//
// Parts keyed by no playing clip keep the pose they had when the animator first sampled (the
// rest pose), so a clip that keys only the arms leaves the legs alone.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/event.h"
#include "platform/core/world.h"

namespace boleia {

// Euler angles in degrees, applied Z, then X, then Y about fixed axes (q = Ry · Rx · Rz): the
// same rule as Transform::SetLocalEulerAngles.
Quaternion QuaternionFromEuler(const Vector3& degrees);

// [SECTION] Clips
struct PoseKey {
    float time = 0;                   // seconds from the clip's start
    Vector3 position{0};              // local, used when the track keys position
    Quaternion rotation{1, 0, 0, 0};  // local, used when the track keys rotation
};

struct ClipTrack {
    std::string part;  // the part's object name under the animator
    bool keysPosition = false, keysRotation = true;
    std::vector<PoseKey> keys;  // ascending time; linear position, spherical rotation between
};

struct AnimationClip {
    std::string name;
    float length = 1;  // seconds; a looping clip wraps at its length
    bool loop = true;
    std::vector<ClipTrack> tracks;

    // Adds a rotation key (Euler degrees) to the part's track, creating the track.
    AnimationClip& Rot(std::string_view part, float time, Vector3 eulerDegrees);
    // Adds a position key to the part's track (the track then keys position).
    AnimationClip& Pos(std::string_view part, float time, Vector3 localPosition);
    ClipTrack* Track(std::string_view part);

    // The part's local pose at `time` (wrapped or held at the ends); false when no track.
    bool Sample(const ClipTrack& track, float time, Vector3& position, Quaternion& rotation) const;
};

// Reads a clip from JSON text:
//   {"name": "acenar", "length": 1.2, "loop": true,
//    "tracks": [{"part": "BracoDireito", "keys": [{"t": 0, "rot": [0, 0, 80]},
//                                                {"t": 0.6, "rot": [0, 0, 120], "pos": [..]}]}]}
// Rotations are Euler degrees. False with *error saying what is wrong; `out` is untouched then.
bool ParseClipJson(std::string_view text, AnimationClip& out, std::string* error);

// [SECTION] Two-bone IK
// Where the middle joint and the end go so that the end reaches `target` (as close as the
// limb's lengths allow), bending in the plane of root, target and `hint`, towards the hint.
// upper = |mid - root|, lower = |end - mid|. Pure: no transforms.
struct TwoBoneSolution {
    Vector3 mid{0}, end{0};
    bool reached = false;  // the target lies within the limb's reach
};
TwoBoneSolution SolveTwoBoneIK(const Vector3& root, const Vector3& mid, const Vector3& end,
                               const Vector3& target, const Vector3& hint);

// Turns upper and lower (world rotations) so the end of the chain upper → lower → end reaches
// the target, weighted 0..1 between the current pose and the solution; with hintWeight 0 the
// current bend plane is kept.
void ApplyTwoBoneIK(Transform& upper, Transform& lower, Transform& end, const Vector3& target,
                    float weight, const Vector3& hint, float hintWeight);

// [SECTION] Animator
enum class AnimatorParameterType { Float = 1, Int = 3, Bool = 4, Trigger = 9 };
enum class AvatarIKGoal { LeftFoot = 0, RightFoot = 1, LeftHand = 2, RightHand = 3 };
enum class AvatarIKHint { LeftKnee = 0, RightKnee = 1, LeftElbow = 2, RightElbow = 3 };

struct AnimatorParameter {
    std::string name;
    AnimatorParameterType type = AnimatorParameterType::Bool;
    float floatValue = 0;
    int intValue = 0;
    bool boolValue = false;  // bools and triggers
    BOLEIA_RECORD(name, type, floatValue, intValue, boolValue)
};

// A condition on one parameter. Bools and triggers test If / IfNot; ints and floats compare.
struct AnimatorCondition {
    enum class Mode { If = 1, IfNot = 2, Greater = 3, Less = 4, Equals = 6, NotEqual = 7 };
    std::string parameter;
    Mode mode = Mode::If;
    float threshold = 0;
    BOLEIA_RECORD(parameter, mode, threshold)
};

struct AnimatorTransition {
    std::string from;  // empty: from any state (not from the target state itself)
    std::string to;
    std::vector<AnimatorCondition> conditions;  // all must hold
    float duration = 0.2f;                      // cross-fade, seconds
    BOLEIA_RECORD(from, to, conditions, duration)
};

struct AnimatorState {
    std::string name;
    std::shared_ptr<AnimationClip> clip;  // none: the rest pose
    float speed = 1;
    BOLEIA_RECORD(name, speed)
};

// The bones of a limb for the IK pass: upper (shoulder / hip), lower (elbow / knee), end.
struct IkLimb {
    Ref<Transform> upper, lower, end;
    BOLEIA_RECORD(upper, lower, end)
};

class Animator : public Behaviour {
public:
    std::vector<AnimatorState> states;  // the first is the default state
    std::vector<AnimatorTransition> transitions;
    std::vector<AnimatorParameter> parameters;
    std::array<IkLimb, 4> limbs;  // by AvatarIKGoal
    float speed = 1;

    // Raised after the pose is written each frame: set IK goals and hints here.
    Event<Animator&> onAnimatorIK;
    // Raised once the pose and the IK are final for this frame (skinned bodies follow here).
    Event<Animator&> onPoseApplied;

    // Building (scene builders, templates).
    AnimatorState& AddState(std::string name, std::shared_ptr<AnimationClip> clip,
                            float stateSpeed = 1);
    AnimatorTransition& AddTransition(std::string from, std::string to, float duration = 0.2f);
    void AddParameter(std::string name, AnimatorParameterType type);

    // Parameters. Setting an unknown name logs once per name and changes nothing.
    void SetBool(std::string_view name, bool value);
    void SetInt(std::string_view name, int value);
    void SetFloat(std::string_view name, float value);
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);
    bool GetBool(std::string_view name) const;
    int GetInt(std::string_view name) const;
    float GetFloat(std::string_view name) const;

    // Switches to `state` now, or cross-fading over `seconds`; false for an unknown state.
    bool Play(std::string_view state);
    bool CrossFade(std::string_view state, float seconds);
    const std::string& currentState() const;
    float stateTime() const { return time_; }  // seconds in the current state
    bool inTransition() const { return fadeLength_ > 0; }

    // IK goals for this frame's pass (set them from onAnimatorIK; cleared after the pass).
    void SetIKPosition(AvatarIKGoal goal, const Vector3& world);
    void SetIKRotation(AvatarIKGoal goal, const Quaternion& world);
    void SetIKPositionWeight(AvatarIKGoal goal, float weight);
    void SetIKRotationWeight(AvatarIKGoal goal, float weight);
    void SetIKHintPosition(AvatarIKHint hint, const Vector3& world);
    void SetIKHintPositionWeight(AvatarIKHint hint, float weight);

    // Advances by dt seconds and writes the pose (LateUpdate calls it with the frame time).
    void Evaluate(float dt);

    void LateUpdate() override { Evaluate(time().deltaTime); }

    std::string CurrentState() const { return currentState(); }
    BOLEIA_FIELDS(Animator, states, transitions, parameters, limbs, speed, CurrentState())

private:
    struct Part {
        Ref<Transform> transform;
        Vector3 restPosition{0};
        Quaternion restRotation{1, 0, 0, 0};
    };
    struct Goal {
        Vector3 position{0};
        Quaternion rotation{1, 0, 0, 0};
        float positionWeight = 0, rotationWeight = 0;
        Vector3 hint{0};
        float hintWeight = 0;
    };
    AnimatorParameter* Param(std::string_view name, AnimatorParameterType type);
    const AnimatorParameter* Param(std::string_view name) const;
    int StateIndex(std::string_view name) const;
    Part* PartNamed(const std::string& name);
    void CheckTransitions();
    void WritePose();
    void RunIk();

    std::map<std::string, Part, std::less<>> parts_;
    std::vector<std::string> warned_;
    int current_ = 0, previous_ = -1;
    float time_ = 0, previousTime_ = 0;
    float fade_ = 0, fadeLength_ = 0;
    std::array<Goal, 4> goals_{};
};

}  // namespace boleia
