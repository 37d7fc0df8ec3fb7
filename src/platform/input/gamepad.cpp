// Input's gamepads: names of buttons and axes, hot-plug, dead zones and reads across pads.
#include <algorithm>
#include <cctype>
#include <cmath>

#include "platform/core/log.h"
#include "platform/input/input.h"

namespace boleia {

namespace {
// Same order and spelling as SDL's game-controller buttons and axes, so the pump's names and
// these agree one to one.
constexpr std::string_view kButtonNames[] = {"a",
                                             "b",
                                             "x",
                                             "y",
                                             "back",
                                             "guide",
                                             "start",
                                             "leftstick",
                                             "rightstick",
                                             "leftshoulder",
                                             "rightshoulder",
                                             "dpup",
                                             "dpdown",
                                             "dpleft",
                                             "dpright",
                                             "misc1",
                                             "paddle1",
                                             "paddle2",
                                             "paddle3",
                                             "paddle4",
                                             "touchpad"};
constexpr std::string_view kAxisNames[] = {"leftx",  "lefty",       "rightx",
                                           "righty", "lefttrigger", "righttrigger"};
// Positions in kAxisNames. The triggers must stay last, because IsTrigger takes every index from
// kLeftTrigger on as a trigger.
constexpr int kLeftX = 0, kLeftY = 1, kRightX = 2, kRightY = 3, kLeftTrigger = 4;

bool SameName(std::string_view a, std::string_view b) {
    // Sizes are compared first because this form of std::equal reads as many characters from b as
    // a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

template <size_t N>
int IndexOf(const std::string_view (&names)[N], std::string_view name) {
    for (size_t i = 0; i < N; ++i)
        if (SameName(names[i], name)) return int(i);
    // Callers must test for -1 before using the result, since it serves as a bit position or array
    // subscript in PadState.
    return -1;
}

bool IsTrigger(int axis) {
    return axis >= kLeftTrigger;
}
}  // namespace

static_assert(std::size(kButtonNames) == 21 && std::size(kAxisNames) == 6,
              "the name tables must match Input's gamepad state sizes");

int Input::GamepadButtonIndex(std::string_view name) {
    return IndexOf(kButtonNames, name);
}
int Input::GamepadAxisIndex(std::string_view name) {
    return IndexOf(kAxisNames, name);
}

// [SECTION] Reading
template <class Pick>
bool Input::ReadPadButton(std::string_view button, int index, Pick pick) const {
    // The three button reads share this lookup and differ only in which bit set pick returns. An
    // unknown name reads as not pressed and logs nothing, unlike in QueueGamepadButton.
    int b = GamepadButtonIndex(button);
    if (b < 0) return false;
    // The index is a position in pads_, not the device id, so removing a pad moves the later ones
    // down by one. A position with no pad reads as false.
    if (index != kAnyGamepad)
        return index >= 0 && index < gamepadCount() && pick(pads_[size_t(index)]).test(size_t(b));
    return std::any_of(pads_.begin(), pads_.end(),
                       [&](const PadState& p) { return pick(p).test(size_t(b)); });
}

bool Input::GetGamepadButton(std::string_view button, int index) const {
    return ReadPadButton(button, index, [](const PadState& p) { return p.held; });
}
bool Input::GetGamepadButtonDown(std::string_view button, int index) const {
    return ReadPadButton(button, index, [](const PadState& p) { return p.down; });
}
bool Input::GetGamepadButtonUp(std::string_view button, int index) const {
    int b = GamepadButtonIndex(button);
    // A removed pad takes its own up bits with it, so its held buttons are remembered in
    // releasedByRemoval_ and still read as released. That works only when asking for any pad,
    // since the old index may now belong to another one.
    if (index == kAnyGamepad && b >= 0 && releasedByRemoval_.test(size_t(b))) return true;
    return ReadPadButton(button, index, [](const PadState& p) { return p.up; });
}

// Sticks get a radial dead zone (a worn stick rests a little off centre in any direction) and
// the travel beyond it is stretched back to 0..1, so small deflections stay usable.
float Input::PadAxis(const PadState& pad, int axis, bool deadZones) const {
    float v = pad.axes[axis];
    if (!deadZones) return v;
    if (IsTrigger(axis)) {
        // The upper limit of 0.99 keeps the divisor below from reaching zero. With a dead zone of
        // 0.2, a pull of 0.6 gives 0.4 / 0.8 = 0.5.
        float dz = std::clamp(gamepadTriggerDeadZone, 0.f, 0.99f);
        return v <= dz ? 0 : (v - dz) / (1 - dz);
    }
    // Either axis of a stick leads to the same x and y pair, because the dead zone is measured on
    // the whole stick.
    int x = axis == kLeftX || axis == kLeftY ? kLeftX : kRightX;
    int y = x == kLeftX ? kLeftY : kRightY;
    // Using the distance from the centre keeps a small sideways component when the stick is pushed
    // far the other way, where a limit per axis would cut it to zero.
    float length = std::hypot(pad.axes[x], pad.axes[y]);
    float dz = std::clamp(gamepadStickDeadZone, 0.f, 0.99f);
    // With a dead zone of 0 this also catches a centred stick, which would otherwise divide by
    // zero below.
    if (length <= dz) return 0;
    // A stick in the corner can report a length above 1, hence the limit. Multiplying by v /
    // length keeps the direction: x 0.3 and y 0.4 with a dead zone of 0.2 have length 0.5, scaled
    // to 0.375, so x becomes 0.225 and y 0.3.
    float scaled = (std::min(length, 1.f) - dz) / (1 - dz);
    return v * scaled / length;
}

float Input::AnyPadAxis(std::string_view axisName, int index, bool deadZones) const {
    int axis = GamepadAxisIndex(axisName);
    if (axis < 0) return 0;
    if (index != kAnyGamepad)
        return index >= 0 && index < gamepadCount() ? PadAxis(pads_[size_t(index)], axis, deadZones)
                                                    : 0;
    float best = 0;
    for (const PadState& p : pads_) {
        float v = PadAxis(p, axis, deadZones);
        // The strongest deflection wins and keeps its sign, so -0.8 on one pad beats 0.5 on
        // another; on a tie the earlier pad stays.
        if (std::abs(v) > std::abs(best)) best = v;
    }
    return best;
}

float Input::GetGamepadAxis(std::string_view axis, int index) const {
    return AnyPadAxis(axis, index, true);
}
float Input::GetGamepadAxisRaw(std::string_view axis, int index) const {
    return AnyPadAxis(axis, index, false);
}

// [SECTION] Feeding
void Input::QueueGamepadAdded(int id, std::string_view name) {
    // Queueing leaves pads_ untouched; the pad appears there only when ApplyGamepadEvent handles
    // the event.
    Event e;
    e.kind = Event::PadAdded;
    e.id = id;
    e.name = name.empty() ? "Gamepad" : std::string(name);
    queue_.push_back(e);
}

void Input::QueueGamepadRemoved(int id) {
    Event e;
    e.kind = Event::PadRemoved;
    e.id = id;
    queue_.push_back(e);
}

void Input::QueueGamepadButton(int id, std::string_view button, bool down) {
    int b = GamepadButtonIndex(button);
    // Unknown names must stop here, because ApplyGamepadEvent uses the control number as an index
    // without checking it.
    if (b < 0) {
        Log::Warning("Input: unknown gamepad button '" + std::string(button) + "', ignored");
        return;
    }
    Event e;
    e.kind = Event::PadButton;
    e.id = id;
    e.control = b;
    e.down = down;
    queue_.push_back(e);
}

void Input::QueueGamepadAxis(int id, std::string_view axis, float value) {
    int a = GamepadAxisIndex(axis);
    if (a < 0) {
        Log::Warning("Input: unknown gamepad axis '" + std::string(axis) + "', ignored");
        return;
    }
    // clamp would let NaN through, and it would then spread into the stick length. An infinity
    // also becomes 0 rather than full deflection.
    if (!std::isfinite(value)) value = 0;
    Event e;
    e.kind = Event::PadAxis;
    e.id = id;
    e.control = a;
    // Triggers run from 0 to 1 and stick axes from -1 to 1.
    e.value = std::clamp(value, IsTrigger(a) ? 0.f : -1.f, 1.f);
    queue_.push_back(e);
}

void Input::ReleaseGamepads() {
    // Releases are queued rather than cleared in place, so they pass through ApplyGamepadEvent and
    // set the up bits like a real release. The pads themselves stay connected.
    for (const PadState& p : pads_) {
        for (int b = 0; b < kGamepadButtons; ++b) {
            if (!p.held.test(size_t(b))) continue;
            Event e;
            e.kind = Event::PadButton;
            e.id = p.info.id;
            e.control = b;
            e.down = false;
            queue_.push_back(e);
        }
        for (int a = 0; a < kGamepadAxes; ++a) {
            // Every axis gets a zero without checking its current value, since setting a resting
            // axis to 0 changes nothing.
            Event e;
            e.kind = Event::PadAxis;
            e.id = p.info.id;
            e.control = a;
            e.value = 0;
            queue_.push_back(e);
        }
    }
}

// Called from BeginFrame, in queue order with the other devices' events.
void Input::ApplyGamepadEvent(const Event& e) {
    // Events carry the device id, which stays the same when positions in pads_ shift. The iterator
    // is not used after push_back or erase, as either can invalidate it.
    auto it = std::find_if(pads_.begin(), pads_.end(),
                           [&](const PadState& p) { return p.info.id == e.id; });
    switch (e.kind) {
        case Event::PadAdded:
            if (it == pads_.end()) {
                PadState pad;
                pad.info = {e.id, e.name};
                pads_.push_back(pad);
                Log::Info("Input: gamepad connected: " + e.name);
            } else {
                it->info.name = e.name;  // the same device announced again
            }
            break;
        case Event::PadRemoved:
            if (it == pads_.end()) break;
            // The held buttons and the name must be read before erase destroys the pad's state.
            releasedByRemoval_ |= it->held;
            Log::Info("Input: gamepad disconnected: " + it->info.name);
            pads_.erase(it);
            break;
        case Event::PadButton:
            if (it == pads_.end()) break;  // pulled out before its last events arrived
            // Both edge tests need the old held state, so held is updated last. A repeated press
            // sets no new down bit, while a press and release applied in a row leave down and up
            // both set and held clear.
            if (e.down && !it->held.test(size_t(e.control))) it->down.set(size_t(e.control));
            if (!e.down && it->held.test(size_t(e.control))) it->up.set(size_t(e.control));
            it->held.set(size_t(e.control), e.down);
            break;
        case Event::PadAxis:
            if (it != pads_.end()) it->axes[e.control] = e.value;
            break;
        default:
            break;
    }
}

}  // namespace boleia
