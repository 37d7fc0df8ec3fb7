// Animator: clips of rigid parts, states with cross-fades, parameters and two-bone IK.
#include "platform/anim/animator.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/core/log.h"

namespace boleia {

// [SECTION] Helpers

Quaternion QuaternionFromEuler(const Vector3& d) {
    Vector3 r = glm::radians(d);
    Quaternion qx = glm::angleAxis(r.x, Vector3(1, 0, 0));
    Quaternion qy = glm::angleAxis(r.y, Vector3(0, 1, 0));
    Quaternion qz = glm::angleAxis(r.z, Vector3(0, 0, 1));
    // The rightmost factor acts first. With d = (0, 90, 90) the X axis goes to Y by the Z turn and
    // the Y turn leaves it there; the reverse product would send it to -Z.
    return qy * qx * qz;
}

namespace {

// The shortest turn that takes the direction of `from` to that of `to`; lengths don't matter. A
// near-zero vector has no direction and gives identity, so the caller's rotation stays as it was.
Quaternion FromTo(const Vector3& from, const Vector3& to) {
    float lf = glm::length(from), lt = glm::length(to);
    if (lf < 1e-6f || lt < 1e-6f) return QuaternionIdentity();
    Vector3 a = from / lf, b = to / lt;
    // Rounding can push the dot of two unit vectors just past 1, where acos returns NaN.
    float c = glm::clamp(glm::dot(a, b), -1.f, 1.f);
    if (c > 0.999999f) return QuaternionIdentity();
    // Opposite directions have no usable cross product, so any axis perpendicular to `a` serves
    // for the half turn. When `a` lies along X the first try vanishes and Y is used instead.
    if (c < -0.999999f) {
        Vector3 axis = glm::cross(a, Vector3(1, 0, 0));
        if (glm::length(axis) < 1e-3f) axis = glm::cross(a, Vector3(0, 1, 0));
        return glm::angleAxis(glm::pi<float>(), glm::normalize(axis));
    }
    return glm::angleAxis(std::acos(c), glm::normalize(glm::cross(a, b)));
}

}  // namespace

// [SECTION] Clips

ClipTrack* AnimationClip::Track(std::string_view part) {
    // The pointer aims into `tracks`, so adding a track may invalidate it.
    for (ClipTrack& t : tracks)
        if (t.part == part) return &t;
    return nullptr;
}

namespace {
// Finds the key within 1e-5 s of `time` or inserts one, keeping the keys in ascending order as
// Sample needs. The reference holds until the next insertion into the track.
PoseKey& KeyAt(ClipTrack& track, float time) {
    auto it = std::find_if(track.keys.begin(), track.keys.end(),
                           [&](const PoseKey& k) { return std::abs(k.time - time) < 1e-5f; });
    if (it != track.keys.end()) return *it;
    // The first key later than `time` marks the insertion point: with keys at 0 and 1, a new key
    // at 0.5 goes to index 1 and copies its pose from the key at 0.
    auto at = std::upper_bound(track.keys.begin(), track.keys.end(), time,
                               [](float t, const PoseKey& k) { return t < k.time; });
    PoseKey key;
    key.time = time;
    // A new key starts from the pose the track has there, so position-only keys keep rotation.
    if (!track.keys.empty()) {
        const PoseKey& near = at == track.keys.begin() ? track.keys.front() : *(at - 1);
        key.position = near.position;
        key.rotation = near.rotation;
    }
    return *track.keys.insert(at, key);
}
}  // namespace

AnimationClip& AnimationClip::Rot(std::string_view part, float time, Vector3 euler) {
    ClipTrack* t = Track(part);
    if (!t) {
        tracks.push_back({std::string(part), false, true, {}});
        t = &tracks.back();
    }
    // The flag belongs to the whole track, not to one key: once set, WritePose takes the rotation
    // from this track at all times.
    t->keysRotation = true;
    KeyAt(*t, time).rotation = QuaternionFromEuler(euler);
    return *this;
}

AnimationClip& AnimationClip::Pos(std::string_view part, float time, Vector3 p) {
    ClipTrack* t = Track(part);
    if (!t) {
        // A track that starts with a position leaves keysRotation off, so the part keeps its rest
        // rotation until Rot is called for it.
        tracks.push_back({std::string(part), true, false, {}});
        t = &tracks.back();
    }
    t->keysPosition = true;
    KeyAt(*t, time).position = p;
    return *this;
}

// Fills both outputs whatever the track keys; the caller picks by keysPosition and keysRotation.
// It returns false, leaving the outputs unset, when the track has no keys.
bool AnimationClip::Sample(const ClipTrack& track, float t, Vector3& position,
                           Quaternion& rotation) const {
    if (track.keys.empty()) return false;
    if (loop && length > 0) {
        // fmod keeps the sign, so time running backwards needs the shift: -0.25 in a clip of
        // length 1 becomes 0.75.
        t = std::fmod(t, length);
        if (t < 0) t += length;
    }
    const auto& k = track.keys;
    // Time before the first key holds that key, in a looping clip too. A single key is a constant
    // pose.
    if (t <= k.front().time || k.size() == 1) {
        position = k.front().position;
        rotation = k.front().rotation;
        return true;
    }
    // A looping clip blends from its last key back to its first over the rest of its length.
    for (size_t i = 0; i < k.size(); ++i) {
        const PoseKey& a = k[i];
        const PoseKey* b = i + 1 < k.size() ? &k[i + 1] : nullptr;
        // For the last key of a looping clip the segment ends at the clip's length and leads to
        // the first key. With length 1.2 and keys at 0 and 0.6, t = 0.9 gives s = (0.9 - 0.6) /
        // 0.6 = 0.5, halfway back to the first pose.
        float bTime = b ? b->time : length;
        if (!b && !loop) break;
        // Keys ascend, so the first segment that doesn't end before t is the one holding it.
        if (t > bTime) continue;
        const PoseKey& next = b ? *b : k.front();
        float span = bTime - a.time;
        // Two keys at nearly the same time would divide by zero; the later pose wins.
        float s = span > 1e-6f ? glm::clamp((t - a.time) / span, 0.f, 1.f) : 1.f;
        position = glm::mix(a.position, next.position, s);
        rotation = glm::slerp(a.rotation, next.rotation, s);
        return true;
    }
    // A clip that doesn't loop holds its last key from here on.
    position = k.back().position;
    rotation = k.back().rotation;
    return true;
}

// The clip is built in a local and moved to `out` as the last step, which is what keeps `out`
// intact on failure. JSON syntax errors, missing fields and the checks below all leave through the
// one catch.
bool ParseClipJson(std::string_view text, AnimationClip& out, std::string* error) {
    using nlohmann::json;
    auto vec3 = [](const json& j, const char* what) {
        if (!j.is_array() || j.size() != 3 || !j[0].is_number() || !j[1].is_number() ||
            !j[2].is_number())
            throw std::runtime_error(std::string(what) + ": expected [x, y, z]");
        return Vector3(j[0].get<float>(), j[1].get<float>(), j[2].get<float>());
    };
    try {
        json j = json::parse(text);
        AnimationClip clip;
        clip.name = j.at("name").get<std::string>();
        clip.length = j.at("length").get<float>();
        if (!(clip.length > 0)) throw std::runtime_error("length must be above 0");
        clip.loop = j.value("loop", true);
        for (const json& tr : j.at("tracks")) {
            std::string part = tr.at("part").get<std::string>();
            if (part.empty()) throw std::runtime_error("a track without a part name");
            for (const json& key : tr.at("keys")) {
                float t = key.at("t").get<float>();
                // Both ends are allowed. In a looping clip a key exactly at the length is blended
                // towards, but its time wraps to 0.
                if (t < 0 || t > clip.length)
                    throw std::runtime_error("key time " + std::to_string(t) + " of " + part +
                                             " outside 0.." + std::to_string(clip.length));
                // "rot" and "pos" at the same time land in one key, since KeyAt finds the key the
                // first call made.
                if (key.contains("rot")) clip.Rot(part, t, vec3(key["rot"], "rot"));
                if (key.contains("pos")) clip.Pos(part, t, vec3(key["pos"], "pos"));
                if (!key.contains("rot") && !key.contains("pos"))
                    throw std::runtime_error("a key of " + part + " with neither rot nor pos");
            }
        }
        out = std::move(clip);
        return true;
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        return false;
    }
}

// [SECTION] Two-bone IK

TwoBoneSolution SolveTwoBoneIK(const Vector3& root, const Vector3& mid, const Vector3& end,
                               const Vector3& target, const Vector3& hint) {
    TwoBoneSolution s;
    // The bone lengths come from the current joint positions, so the solution keeps them.
    float a = glm::length(mid - root), b = glm::length(end - mid);
    Vector3 toTarget = target - root;
    float d = glm::length(toTarget);
    // A bone without length forms no triangle; the joints are returned where they are, with
    // `reached` false.
    if (a < 1e-6f || b < 1e-6f) {
        s.mid = mid;
        s.end = end;
        return s;
    }
    // A target on the root gives no direction, so the limb's present one is used.
    Vector3 dir = d > 1e-6f ? toTarget / d : glm::normalize(end - root);
    // The end can lie between |a - b| and a + b from the root. The small margin keeps the triangle
    // from going flat and d off zero for bones of equal length, as d is a divisor below.
    float minReach = std::abs(a - b) + 1e-4f, maxReach = a + b - 1e-4f;
    // Tested before the clamp, so it speaks of the requested target and not of the adjusted one.
    s.reached = d >= minReach && d <= maxReach;
    d = glm::clamp(d, minReach, maxReach);
    // The bend direction: towards the hint, across the root→target line.
    Vector3 bend = hint - root;
    // Taking away the part along `dir` leaves the sideways part. A hint on the root-target line
    // leaves nothing, so the current middle joint is tried next, then an arbitrary perpendicular.
    bend -= dir * glm::dot(bend, dir);
    if (glm::length(bend) < 1e-5f) {
        bend = mid - root;
        bend -= dir * glm::dot(bend, dir);
    }
    if (glm::length(bend) < 1e-5f) {
        bend = glm::cross(dir, Vector3(0, 1, 0));
        // A limb along Y is parallel to the first axis, so X stands in.
        if (glm::length(bend) < 1e-5f) bend = glm::cross(dir, Vector3(1, 0, 0));
    }
    bend = glm::normalize(bend);
    // Law of cosines for the angle at the root. With a = 3, b = 4, d = 5, cosA = (9 + 25 - 16) /
    // 30 = 0.6 and sinA = 0.8, so the middle joint sits 1.8 along `dir` and 2.4 towards the bend,
    // which is 4 from the end.
    float cosA = glm::clamp((a * a + d * d - b * b) / (2 * a * d), -1.f, 1.f);
    float sinA = std::sqrt(std::max(0.f, 1 - cosA * cosA));
    s.mid = root + (dir * cosA + bend * sinA) * a;
    // Beyond reach, the end stays on the line to the target at the clamped distance, so the limb
    // points at it nearly straight.
    s.end = root + dir * d;
    return s;
}

void ApplyTwoBoneIK(Transform& upper, Transform& lower, Transform& end, const Vector3& target,
                    float weight, const Vector3& hint, float hintWeight) {
    weight = glm::clamp(weight, 0.f, 1.f);
    if (weight <= 0) return;
    Vector3 root = upper.position(), mid = lower.position(), tip = end.position();
    // The weight moves the goal point rather than blending rotations: at 0.5 the solver aims
    // halfway between the current tip and the target.
    Vector3 goal = glm::mix(tip, target, weight);
    // Without a hint (or weighted out) the limb keeps bending the way it bends now.
    Vector3 currentBend = mid + (mid - (root + tip) * 0.5f);
    Vector3 h = glm::mix(currentBend, hint, glm::clamp(hintWeight, 0.f, 1.f));
    TwoBoneSolution s = SolveTwoBoneIK(root, mid, tip, goal, h);
    // The turn is in world space, so it multiplies from the left; this keeps the bone's own twist.
    // Normalizing stops rounding errors from building up.
    upper.SetRotation(glm::normalize(FromTo(mid - root, s.mid - root) * upper.rotation()));
    // Turning the upper bone has carried the lower joint and the tip along, so both are read again
    // before the second turn; the earlier values would aim the lower bone wrongly.
    Vector3 newMid = lower.position(), newTip = end.position();
    lower.SetRotation(glm::normalize(FromTo(newTip - newMid, s.end - newMid) * lower.rotation()));
}

// [SECTION] Animator: building and parameters

AnimatorState& Animator::AddState(std::string name, std::shared_ptr<AnimationClip> clip,
                                  float stateSpeed) {
    // The returned reference points into `states` and may dangle after the next AddState. Names
    // aren't checked for duplicates; lookups find the first.
    states.push_back({std::move(name), std::move(clip), stateSpeed});
    return states.back();
}

AnimatorTransition& Animator::AddTransition(std::string from, std::string to, float duration) {
    // Without conditions a transition fires as soon as its `from` state is current. The order of
    // adding is the priority, because CheckTransitions takes the first that passes.
    transitions.push_back({std::move(from), std::move(to), {}, duration});
    return transitions.back();
}

void Animator::AddParameter(std::string name, AnimatorParameterType type) {
    // A name that exists keeps its type and value.
    if (Param(name)) return;
    AnimatorParameter p;
    p.name = std::move(name);
    p.type = type;
    parameters.push_back(std::move(p));
}

// Lookup by name alone, silent when nothing matches; the getters and CheckTransitions use it.
const AnimatorParameter* Animator::Param(std::string_view name) const {
    for (const AnimatorParameter& p : parameters)
        if (p.name == name) return &p;
    return nullptr;
}

// Lookup for the setters, which also checks the type. Bool and Trigger both live in boolValue and
// stand in for one another; Int and Float don't, so SetFloat on an Int changes nothing.
AnimatorParameter* Animator::Param(std::string_view name, AnimatorParameterType type) {
    for (AnimatorParameter& p : parameters)
        if (p.name == name) {
            bool boolish =
                type == AnimatorParameterType::Bool || type == AnimatorParameterType::Trigger;
            bool pBoolish =
                p.type == AnimatorParameterType::Bool || p.type == AnimatorParameterType::Trigger;
            if (p.type == type || (boolish && pBoolish)) return &p;
            break;
        }
    // Setters may run every frame, so a name already reported stays quiet, whatever type is asked
    // for later.
    if (std::find(warned_.begin(), warned_.end(), name) == warned_.end()) {
        warned_.emplace_back(name);
        Log::Warning("Animator: " + gameObject().name + " has no parameter '" + std::string(name) +
                     "' of that type; add it with AddParameter");
    }
    return nullptr;
}

void Animator::SetBool(std::string_view name, bool value) {
    if (auto* p = Param(name, AnimatorParameterType::Bool)) p->boolValue = value;
}
void Animator::SetInt(std::string_view name, int value) {
    if (auto* p = Param(name, AnimatorParameterType::Int)) p->intValue = value;
}
void Animator::SetFloat(std::string_view name, float value) {
    if (auto* p = Param(name, AnimatorParameterType::Float)) p->floatValue = value;
}
void Animator::SetTrigger(std::string_view name) {
    if (auto* p = Param(name, AnimatorParameterType::Trigger)) p->boolValue = true;
}
void Animator::ResetTrigger(std::string_view name) {
    if (auto* p = Param(name, AnimatorParameterType::Trigger)) p->boolValue = false;
}
bool Animator::GetBool(std::string_view name) const {
    const AnimatorParameter* p = Param(name);
    return p && p->boolValue;
}
int Animator::GetInt(std::string_view name) const {
    const AnimatorParameter* p = Param(name);
    // Reads the int field whatever the parameter's type: a Float holding 2.5 isn't converted.
    return p ? p->intValue : 0;
}
float Animator::GetFloat(std::string_view name) const {
    const AnimatorParameter* p = Param(name);
    return p ? p->floatValue : 0;
}

// [SECTION] Animator: states and the frame

int Animator::StateIndex(std::string_view name) const {
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].name == name) return int(i);
    return -1;
}

const std::string& Animator::currentState() const {
    // The function returns a reference, so the empty name must outlive the call.
    static const std::string none;
    return current_ >= 0 && current_ < int(states.size()) ? states[size_t(current_)].name : none;
}

bool Animator::Play(std::string_view state) {
    return CrossFade(state, 0);
}

bool Animator::CrossFade(std::string_view state, float seconds) {
    int index = StateIndex(state);
    if (index < 0) {
        Log::Warning("Animator: " + gameObject().name + " has no state '" + std::string(state) +
                     "'");
        return false;
    }
    // Asking again for a settled state lets it play on, so callers may repeat Play each frame.
    // During a fade the request goes through and restarts the state.
    if (index == current_ && !inTransition()) return true;
    if (seconds > 0) {
        // The outgoing state keeps its own clock and plays on while it fades. Just one is
        // remembered, so a new fade in the middle of another drops the older state.
        previous_ = current_;
        previousTime_ = time_;
        fade_ = 0;
        fadeLength_ = seconds;
    } else {
        previous_ = -1;
        fadeLength_ = 0;
    }
    current_ = index;
    time_ = 0;
    return true;
}

void Animator::CheckTransitions() {
    for (const AnimatorTransition& tr : transitions) {
        if (!tr.from.empty() && tr.from != currentState()) continue;
        // While such a condition stays true, firing again would restart the target throughout its
        // own fade.
        if (tr.from.empty() && tr.to == currentState()) continue;
        bool pass = true;
        for (const AnimatorCondition& c : tr.conditions) {
            const AnimatorParameter* p = Param(c.parameter);
            // An unknown parameter blocks the transition.
            if (!p) {
                pass = false;
                break;
            }
            // Comparison modes see a bool or trigger as 1 or 0.
            float v = p->type == AnimatorParameterType::Float ? p->floatValue
                      : p->type == AnimatorParameterType::Int ? float(p->intValue)
                                                              : (p->boolValue ? 1.f : 0.f);
            switch (c.mode) {
                case AnimatorCondition::Mode::If:
                    pass = p->boolValue;
                    break;
                case AnimatorCondition::Mode::IfNot:
                    pass = !p->boolValue;
                    break;
                case AnimatorCondition::Mode::Greater:
                    pass = v > c.threshold;
                    break;
                case AnimatorCondition::Mode::Less:
                    pass = v < c.threshold;
                    break;
                case AnimatorCondition::Mode::Equals:
                    pass = v == c.threshold;
                    break;
                case AnimatorCondition::Mode::NotEqual:
                    pass = v != c.threshold;
                    break;
            }
            if (!pass) break;
        }
        if (!pass) continue;
        // The transition consumes the triggers it tested.
        for (const AnimatorCondition& c : tr.conditions)
            for (AnimatorParameter& p : parameters)
                if (p.name == c.parameter && p.type == AnimatorParameterType::Trigger)
                    p.boolValue = false;
        CrossFade(tr.to, tr.duration);
        // One transition per call; the later ones wait for the next Evaluate.
        return;
    }
}

// Finds a part once and records its local pose as the rest pose, so this must happen before the
// animator first writes to that part. Misses are stored too, with a null transform, so the search
// and the warning don't repeat.
Animator::Part* Animator::PartNamed(const std::string& name) {
    auto it = parts_.find(name);
    if (it != parts_.end()) return it->second.transform ? &it->second : nullptr;
    Part part;
    // Once per part name: the walk over the model is paid the first time a clip names it.
    Transform* t = gameObject().name == name ? &transform() : transform().FindDescendant(name);
    if (t) {
        part.transform = t;
        part.restPosition = t->localPosition;
        part.restRotation = t->localRotation;
    } else {
        Log::Warning("Animator: " + gameObject().name + " has no part named '" + name + "'");
    }
    auto& stored = parts_[name] = part;
    // Map nodes don't move, so this pointer survives later insertions.
    return stored.transform ? &stored : nullptr;
}

void Animator::WritePose() {
    if (states.empty()) return;
    // 0 is the outgoing state and 1 the current one: 0.05 s into a 0.2 s fade gives 0.25. Without
    // a fade it is 1.
    float blend = fadeLength_ > 0 ? glm::clamp(fade_ / fadeLength_, 0.f, 1.f) : 1.f;
    const AnimationClip* now = states[size_t(current_)].clip.get();
    const bool fading = previous_ >= 0 && blend < 1;  // a state without a clip is the rest pose
    const AnimationClip* before = fading ? states[size_t(previous_)].clip.get() : nullptr;
    // Every part either clip keys, blended; parts only one clip keys blend with the rest pose.
    auto pose = [&](const AnimationClip* clip, float t, Part& part, const std::string& name,
                    Vector3& p, Quaternion& q) {
        // Starting from rest lets a track override just the channels it keys.
        p = part.restPosition;
        q = part.restRotation;
        if (!clip) return;
        for (const ClipTrack& track : clip->tracks)
            if (track.part == name) {
                Vector3 sp;
                Quaternion sq;
                if (clip->Sample(track, t, sp, sq)) {
                    if (track.keysPosition) p = sp;
                    if (track.keysRotation) q = sq;
                }
                return;
            }
    };
    auto touch = [&](const AnimationClip* clip) {
        if (!clip) return;
        for (const ClipTrack& track : clip->tracks) PartNamed(track.part);
    };
    // New parts must be in `parts_` before the loop below, which visits what is registered there.
    touch(now);
    touch(before);
    // Covers parts named by earlier clips as well, so a part that the current clip doesn't key
    // returns to rest instead of freezing in its last pose.
    for (auto& [name, part] : parts_) {
        Transform* t = part.transform.get();
        if (!t) continue;
        Vector3 p;
        Quaternion q;
        pose(now, time_, part, name, p, q);
        if (fading) {
            Vector3 p0;
            Quaternion q0;
            pose(before, previousTime_, part, name, p0, q0);
            p = glm::mix(p0, p, blend);
            q = glm::slerp(q0, q, blend);
        }
        t->localPosition = p;
        t->localRotation = glm::normalize(q);
    }
}

void Animator::RunIk() {
    // Goals are wiped before the event, so handlers must set them again on each pass and values
    // set outside onAnimatorIK are lost. Default weights of 0 leave a limb as posed.
    for (Goal& g : goals_) g = Goal{};
    onAnimatorIK.Invoke(*this);
    for (size_t i = 0; i < goals_.size(); ++i) {
        const Goal& g = goals_[i];
        const IkLimb& limb = limbs[i];
        if (!limb.upper || !limb.lower || !limb.end) continue;
        if (g.positionWeight > 0)
            ApplyTwoBoneIK(*limb.upper, *limb.lower, *limb.end, g.position, g.positionWeight,
                           g.hint, g.hintWeight);
        // Comes after the position step, which turns the parent bones and would carry the end's
        // rotation away.
        if (g.rotationWeight > 0)
            limb.end->SetRotation(glm::slerp(limb.end->rotation(), g.rotation,
                                             glm::clamp(g.rotationWeight, 0.f, 1.f)));
    }
}

void Animator::Evaluate(float dt) {
    if (states.empty()) {
        // Without states there is no pose to write, but IK and the followers still run.
        RunIk();
        onPoseApplied.Invoke(*this);
        return;
    }
    // `states` is public and may have shrunk since the last frame.
    if (current_ >= int(states.size())) current_ = 0;
    // Transitions go first, so a state entered now already advances by this frame's step.
    CheckTransitions();
    float step = dt * speed;
    // The state's speed scales its clip time but not the fade. With dt 0.02, animator speed 1 and
    // state speed 2, time_ grows by 0.04 and fade_ by 0.02.
    time_ += step * states[size_t(current_)].speed;
    if (fadeLength_ > 0) {
        fade_ += step;
        if (previous_ >= 0) previousTime_ += step * states[size_t(previous_)].speed;
        // Ending the fade before WritePose makes this frame show the new state alone.
        if (fade_ >= fadeLength_) {
            fadeLength_ = 0;
            previous_ = -1;
        }
    }
    // IK corrects the pose just written and listeners read the result, so this order must stay.
    WritePose();
    RunIk();
    onPoseApplied.Invoke(*this);
}

// [SECTION] IK goals

void Animator::SetIKPosition(AvatarIKGoal goal, const Vector3& world) {
    // Has no effect until the position weight is above 0.
    goals_[size_t(goal)].position = world;
}
void Animator::SetIKRotation(AvatarIKGoal goal, const Quaternion& world) {
    goals_[size_t(goal)].rotation = world;
}
void Animator::SetIKPositionWeight(AvatarIKGoal goal, float weight) {
    goals_[size_t(goal)].positionWeight = weight;
}
void Animator::SetIKRotationWeight(AvatarIKGoal goal, float weight) {
    goals_[size_t(goal)].rotationWeight = weight;
}
void Animator::SetIKHintPosition(AvatarIKHint hint, const Vector3& world) {
    // Hints share the goals' slots: LeftKnee and LeftFoot are both 0, so the two enums must keep
    // matching values.
    goals_[size_t(hint)].hint = world;
}
void Animator::SetIKHintPositionWeight(AvatarIKHint hint, float weight) {
    goals_[size_t(hint)].hintWeight = weight;
}

}  // namespace boleia
