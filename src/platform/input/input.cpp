// Input: applies queued events once per frame and eases the legacy axes.
#include "platform/input/input.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace boleia {

// Collects events in a queue and folds them, once per frame in BeginFrame, into the held keys,
// one-frame edges, mouse movement and touches that the getters read. An event queued after
// BeginFrame therefore shows a frame later, while accelerometer settings and sensor readings take
// effect at once. BeginFrame first clears the last frame's edges, then replays the queue in order,
// and last derives the mouse's touch, the emulated tilt and the eased axes from the result. Key
// names are lowercased both when queued and when looked up, so the two sides match.
Input* Input::Get() {
    World* world = World::Current();
    return world ? world->GetSystem<Input>() : nullptr;
}

std::string Input::Normalize(std::string_view name) {
    std::string out(name);
    // The cast matters for UTF-8 names: tolower is undefined for negative values, which bytes
    // above 127 give where char is signed.
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool Input::GetKey(std::string_view name) const {
    return held_.count(Normalize(name)) > 0;
}
bool Input::GetKeyDown(std::string_view name) const {
    return down_.count(Normalize(name)) > 0;
}
bool Input::GetKeyUp(std::string_view name) const {
    return up_.count(Normalize(name)) > 0;
}

bool Input::GetMouseButton(int b) const {
    return b >= 0 && b < 3 && mouseHeld_[b];
}
bool Input::GetMouseButtonDown(int b) const {
    return b >= 0 && b < 3 && mouseDown_[b];
}
bool Input::GetMouseButtonUp(int b) const {
    return b >= 0 && b < 3 && mouseUp_[b];
}

// Mouse axes: 0.1 per pixel moved (or per wheel notch) this frame, never eased.
constexpr float kMouseAxisSensitivity = 0.1f;

float Input::KeyAxisRaw(bool horizontal) const {
    // Looks names up without Normalize, so they have to be written in lowercase here, as held_
    // stores them.
    auto held = [&](const char* k) { return held_.count(k) > 0; };
    // Two keys for one direction count once and opposite keys cancel: Right with A gives 1 - 1 =
    // 0, which the callers treat like no key and answer with the stick.
    if (horizontal) return float((held("right") || held("d")) - (held("left") || held("a")));
    return float((held("up") || held("w")) - (held("down") || held("s")));
}

// The keys win while held; otherwise the left stick, which is analog already and not eased.
float Input::GetAxisRaw(std::string_view axis) const {
    std::string a = Normalize(axis);
    if (a == "horizontal") {
        float keys = KeyAxisRaw(true);
        return keys != 0 ? keys : GetGamepadAxis("leftx");
    }
    if (a == "vertical") {
        float keys = KeyAxisRaw(false);
        return keys != 0 ? keys : GetGamepadAxis("lefty");
    }
    if (a == "mouse x") return mouseDelta_.x * kMouseAxisSensitivity;
    if (a == "mouse y") return -mouseDelta_.y * kMouseAxisSensitivity;
    if (a == "mouse scrollwheel") return scroll_ * kMouseAxisSensitivity;
    return 0;
}

float Input::GetAxis(std::string_view axis) const {
    std::string a = Normalize(axis);
    // After a key is released the stick waits until the eased value is back at 0, a third of a
    // second from full deflection at 3 units per second.
    if (a == "horizontal") return axisH_ != 0 ? axisH_ : GetGamepadAxis("leftx");
    if (a == "vertical") return axisV_ != 0 ? axisV_ : GetGamepadAxis("lefty");
    return GetAxisRaw(a);
}

float Input::pinchDelta() const {
    if (view_.size() != 2) return 0;
    const Touch& a = view_[0];
    const Touch& b = view_[1];
    // Taking each delta off its position gives last frame's distance. Touches now at x 100 and 300
    // with deltas -10 and +10 were at 110 and 290, so the result is 200 - 180 = 20.
    float before = glm::length((a.position - a.deltaPosition) - (b.position - b.deltaPosition));
    return glm::length(a.position - b.position) - before;
}

void Input::SetAcceleration(Vector3 a) {
    accelerometerDevice_ = true;
    // While the accelerometer is disabled the reading is discarded and the level vector stays, but
    // the device still counts as present, which stops the emulation in BeginFrame.
    acceleration_ = accelerometerEnabled_ ? a : Vector3(0, -1, 0);
}

void Input::SetAccelerometerEnabled(bool enabled) {
    accelerometerEnabled_ = enabled;
    if (!enabled) {
        acceleration_ = Vector3(0, -1, 0);
        // Clearing the angles makes a later re-enable start from level. A tilt set by
        // SetEmulatedTilt is kept and is eased towards again from there.
        rollDegrees_ = pitchDegrees_ = 0;
    }
}

bool Input::PhoneKey(std::string_view name) {
    static const char* const kKeys[] = {"ac back",  "backspace", "return",   "keypad enter",
                                        "j",        "k",         "keypad 4", "keypad 6",
                                        "keypad 8", "keypad 2",  "pageup",   "pagedown"};
    std::string n = Normalize(name);
    for (const char* k : kKeys)
        if (n == k) return true;
    return false;
}

void Input::SetEmulatedTilt(float rollDegrees, float pitchDegrees) {
    // This only sets a target; EmulateTilt moves the angles. It also clamps the sum with the keys
    // again, so a lower tiltMaxDegrees set later still holds.
    tiltHeld_ = {std::clamp(rollDegrees, -tiltMaxDegrees, tiltMaxDegrees),
                 std::clamp(pitchDegrees, -tiltMaxDegrees, tiltMaxDegrees)};
}

void Input::QueueKey(std::string_view name, bool down) {
    if (touchOnly && !PhoneKey(name)) return;
    Event e;
    e.kind = Event::Key;
    e.name = Normalize(name);
    e.down = down;
    queue_.push_back(e);
}
void Input::QueueMouseMove(Vector2 p) {
    if (touchOnly) return;
    Event e;
    e.kind = Event::MouseMove;
    e.position = p;
    queue_.push_back(e);
}
void Input::QueueMouseButton(int button, bool down) {
    if (touchOnly) return;
    Event e;
    e.kind = Event::MouseButton;
    // The button number is not checked here; BeginFrame ignores anything outside 0..2.
    e.id = button;
    e.down = down;
    queue_.push_back(e);
}
void Input::QueueScroll(float delta) {
    if (touchOnly) return;
    Event e;
    e.kind = Event::Scroll;
    e.value = delta;
    queue_.push_back(e);
}
void Input::QueueTouch(int fingerId, Vector2 position, TouchPhase phase) {
    Event e;
    e.kind = Event::Touch;
    e.id = fingerId;
    e.position = position;
    e.phase = phase;
    queue_.push_back(e);
}
void Input::QueueText(std::string_view utf8) {
    Event e;
    e.kind = Event::Text;
    // Text keeps its case, unlike key names, because it is what the player typed.
    e.name = std::string(utf8);
    queue_.push_back(e);
}

// Releases go through the queue instead of clearing the held state at once, so the next frame
// reports them as ordinary key and button releases.
void Input::ReleaseAll() {
    for (const std::string& k : std::vector<std::string>(held_.begin(), held_.end()))
        QueueKey(k, false);
    for (int b = 0; b < 3; ++b)
        if (mouseHeld_[b]) QueueMouseButton(b, false);
    // Pads send nothing while the window is in the background; the pump re-reads them when
    // the focus comes back.
    ReleaseGamepads();
}

// Roll about the screen's normal moves gravity into x (right side down: x > 0); tipping the
// top edge away moves it into z. The vector stays of length 1 g.
void Input::EmulateTilt(float dt) {
    auto axis = [&](std::initializer_list<const char*> minus,
                    std::initializer_list<const char*> plus) {
        float v = 0;
        for (const char* k : minus)
            if (held_.count(k)) v -= 1;
        for (const char* k : plus)
            if (held_.count(k)) v += 1;
        return std::clamp(v, -1.f, 1.f);
    };
    auto ease = [&](float& angle, float target) {
        float step = tiltSpeedDegrees * dt;
        // Moves at constant speed and stops exactly on the target. At 90 degrees per second a
        // frame of 1/60 s adds 1.5 degrees.
        angle = angle < target ? std::min(target, angle + step) : std::max(target, angle - step);
    };
    float m = tiltMaxDegrees;
    // Keys and the held tilt add up before the clamp: 45 from a key plus 20 held is limited to 45.
    ease(rollDegrees_,
         std::clamp(axis({"j", "keypad 4"}, {"k", "keypad 6"}) * m + tiltHeld_.x, -m, m));
    ease(pitchDegrees_,
         std::clamp(axis({"keypad 2", "pagedown"}, {"keypad 8", "pageup"}) * m + tiltHeld_.y, -m,
                    m));
    float r = glm::radians(rollDegrees_), p = glm::radians(pitchDegrees_);
    // A roll of 30 degrees with no pitch gives about (0.5, -0.87, 0); both angles at 0 give the
    // upright reading.
    acceleration_ = Vector3(std::sin(r), -std::cos(r) * std::cos(p), -std::cos(r) * std::sin(p));
}

// The mouse's stand-in finger: Began on the press, Moved/Stationary while held, Ended on the
// release. A press and release in one frame shows only as Ended (see the header).
void Input::UpdateMouseTouch() {
    // An ended or cancelled touch has been visible for its one frame, so it goes before this
    // frame's state is worked out.
    if (mouseTouchActive_ &&
        (mouseTouch_.phase == TouchPhase::Ended || mouseTouch_.phase == TouchPhase::Canceled))
        mouseTouchActive_ = false;
    if (!simulateTouchWithMouse) {
        if (mouseTouchActive_) {
            // The touch stays active for this frame so that readers see the Canceled phase; the
            // next call removes it.
            mouseTouch_.phase = TouchPhase::Canceled;
        }
        return;
    }
    // Has to be tested before mouseDown_[0], which is also true in this case and would report
    // Began.
    if (mouseDownUpSameFrame_) {
        mouseTouch_ = {kMouseFingerId, mouse_, Vector2(0), TouchPhase::Ended, true};
        mouseTouchActive_ = true;
    } else if (mouseDown_[0]) {
        mouseTouch_ = {kMouseFingerId, mouse_, Vector2(0), TouchPhase::Began, true};
        mouseTouchActive_ = true;
    } else if (mouseTouchActive_) {
        // The delta needs the old position, so it is taken before the position is overwritten.
        mouseTouch_.deltaPosition = mouse_ - mouseTouch_.position;
        mouseTouch_.position = mouse_;
        if (mouseUp_[0] || !mouseHeld_[0])
            mouseTouch_.phase = TouchPhase::Ended;
        else
            mouseTouch_.phase = mouseTouch_.deltaPosition != Vector2(0) ? TouchPhase::Moved
                                                                        : TouchPhase::Stationary;
    }
}

void Input::BeginFrame(World& world) {
    down_.clear();
    up_.clear();
    for (int b = 0; b < 3; ++b) mouseDown_[b] = mouseUp_[b] = false;
    mouseDownUpSameFrame_ = false;
    for (PadState& p : pads_) p.down.reset(), p.up.reset();
    releasedByRemoval_.reset();
    // Saved before the queue is replayed, so mouseDelta_ covers the whole frame however many moves
    // it holds.
    Vector2 mouseBefore = mouse_;
    scroll_ = 0;
    text_.clear();
    // Touches that ended last frame go; the rest are stationary until they move.
    std::erase_if(touches_, [](const Touch& t) {
        return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
    });
    for (Touch& t : touches_) {
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = Vector2(0);
    }

    for (Event& e : queue_) {
        switch (e.kind) {
            case Event::Key:
                if (e.down) {
                    // A repeated key-down while the key is held inserts nothing and so gives no
                    // new down edge. A press and release in one frame leave the key in both down_
                    // and up_ but not in held_.
                    if (held_.insert(e.name).second) down_.insert(e.name);
                } else if (held_.erase(e.name)) {
                    up_.insert(e.name);
                }
                break;
            case Event::MouseMove:
                mouse_ = e.position;
                break;
            case Event::MouseButton:
                if (e.id < 0 || e.id > 2) break;
                if (e.down && !mouseHeld_[e.id]) mouseDown_[e.id] = true;
                if (!e.down && mouseHeld_[e.id]) {
                    mouseUp_[e.id] = true;
                    // mouseDown_[0] is set only by a press earlier in this same frame, so
                    // releasing a button held from before does not raise the flag.
                    if (e.id == 0 && mouseDown_[0]) mouseDownUpSameFrame_ = true;
                }
                mouseHeld_[e.id] = e.down;
                break;
            case Event::Scroll:
                scroll_ += e.value;
                break;
            case Event::Text:
                text_ += e.name;
                break;
            case Event::PadAdded:
            case Event::PadRemoved:
            case Event::PadButton:
            case Event::PadAxis:
                ApplyGamepadEvent(e);
                break;
            case Event::Touch: {
                auto it = std::find_if(touches_.begin(), touches_.end(),
                                       [&](const Touch& t) { return t.fingerId == e.id; });
                if (it == touches_.end()) {
                    touches_.push_back({e.id, e.position, Vector2(0), TouchPhase::Began});
                    if (e.phase != TouchPhase::Began) touches_.back().phase = e.phase;
                } else {
                    // Several moves in one frame add up: 100 to 104 to 110 gives a delta of 4 + 6
                    // = 10.
                    it->deltaPosition += e.position - it->position;
                    it->position = e.position;
                    // A touch that begins and then moves within one frame keeps Began, so readers
                    // do not miss its start; an Ended still replaces it.
                    if (it->phase != TouchPhase::Began || e.phase == TouchPhase::Ended)
                        it->phase = e.phase;
                }
                break;
            }
        }
    }
    queue_.clear();
    mouseDelta_ = mouse_ - mouseBefore;

    UpdateMouseTouch();
    // Built after UpdateMouseTouch so that it holds this frame's mouse touch. Pointers from
    // GetTouch do not outlast this rebuild.
    view_ = touches_;
    if (mouseTouchActive_) view_.push_back(mouseTouch_);
    bool tilting = emulateTiltWithKeys || tiltHeld_ != Vector2(0) || rollDegrees_ != 0 ||
                   pitchDegrees_ != 0;  // a script's tilt eases back to level when let go
    // EmulateTilt overwrites acceleration_, so it must not run over a real sensor's reading or
    // over the level vector of a disabled accelerometer.
    if (!accelerometerDevice_ && tilting && accelerometerEnabled_)
        EmulateTilt(world.time().unscaledDeltaTime);

    // Legacy axes ease towards the raw value and snap through zero on reversal.
    float dt = world.time().unscaledDeltaTime;
    auto ease = [&](float& value, float target) {
        // On reversal from 1 to a target of -1 the value drops to 0 first, then the same call
        // steps it to -0.05 at 1/60 s.
        if (target != 0 && value != 0 && (target > 0) != (value > 0)) value = 0;
        float step = 3.f * dt;
        if (value < target)
            value = std::min(target, value + step);
        else if (value > target)
            value = std::max(target, value - step);
    };
    // Only the keys are eased, after the queue has updated held_; GetAxis adds the stick when this
    // value is 0.
    ease(axisH_, KeyAxisRaw(true));
    ease(axisV_, KeyAxisRaw(false));
}

}  // namespace boleia
