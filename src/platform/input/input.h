// Input: keys, mouse, touches, legacy axes and the accelerometer, per world.
//
// Events are queued (by the window's event pump or by the automation driver) and applied at
// the start of the next frame, so "went down this frame" holds for exactly one frame.
// Keys are named as SDL names them, compared without regard to case: "M", "Space",
// "Left Shift", "Up", "Return", "Escape".
//
// Legacy axes (GetAxis / GetAxisRaw):
//   "Horizontal"        Left/Right, A/D: -1..1, eased (3 units/s, snaps through 0 on reversal);
//                       while those keys are up and eased back, the left stick's x (not eased)
//   "Vertical"          Down/Up, S/W: the same; the left stick's y
//   "Mouse X"           mouse movement this frame × 0.1 per pixel, right positive
//   "Mouse Y"           the same, up positive (screen y grows downwards)
//   "Mouse ScrollWheel" wheel notches this frame × 0.1, away from the player positive
//
// Desktop builds stand in for phone hardware:
//   - the mouse acts as one touch (fingerId kMouseFingerId, `fromMouse` set) while button 0 is
//     held, so touch-driven controls work with a mouse. The UI reads mouse buttons itself and
//     must skip touches with `fromMouse`; a press and release inside one frame shows only as
//     an Ended touch, so even a UI that does not skip can never click twice.
//   - with no accelerometer the device tilt is emulated from keys that driving does not use:
//     J / K (or Keypad 4 / 6) roll the device left / right, Keypad 8 / 2 (or Page Up / Page
//     Down) tip its top edge away / towards the player. The tilt eases to at most
//     `tiltMaxDegrees` and back to level when the keys are released.
//
// Gamepads are read in the standard game-controller layout, so every pad SDL knows reads
// alike; names as SDL gives them, compared without regard to case:
//   buttons "a" "b" "x" "y" (bottom, right, left, top face buttons), "back" "guide" "start",
//           "leftstick" "rightstick" (stick clicks), "leftshoulder" "rightshoulder",
//           "dpup" "dpdown" "dpleft" "dpright", "misc1", "paddle1".."paddle4", "touchpad"
//   axes    "leftx" "rightx" -1..1 right positive; "lefty" "righty" -1..1 up positive;
//           "lefttrigger" "righttrigger" 0..1
// Pads may be plugged in and pulled out while the game runs; a pulled pad's held buttons read
// as released that frame. Read without a pad index, every connected pad counts: a button is
// held when any pad holds it, an axis reads the pad pushed furthest. GetGamepadAxis applies
// the dead zones and rescales the rest of the travel to the full range; GetGamepadAxisRaw
// does not.
#pragma once

#include <bitset>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/world.h"

namespace boleia {

// Phone and tablet builds; everything else is a desktop build.
#if defined(__ANDROID__) || defined(BOLEIA_IOS)
inline constexpr bool kMobileBuild = true;
#else
inline constexpr bool kMobileBuild = false;
#endif

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Gamepad {
    int id = 0;        // the device's id while it stays connected (the pump's instance id)
    std::string name;  // as the device reports it, e.g. "Xbox 360 Controller"
};

struct Touch {
    int fingerId = 0;
    Vector2 position{0};  // window pixels, origin top-left
    Vector2 deltaPosition{0};
    TouchPhase phase = TouchPhase::Began;
    bool fromMouse = false;  // the desktop mouse standing in for a finger
    BOLEIA_RECORD(fingerId, position, deltaPosition, phase, fromMouse)
};

class Input : public WorldSystem {
public:
    static Input* Get();  // the current world's input, or null when it has none
    static constexpr int kMouseFingerId = -1;  // the same id the UI gives the mouse pointer
    static constexpr float kStandardGravity = 9.80665f;  // m/s² per g

    // [SECTION] Options
    bool simulateTouchWithMouse = !kMobileBuild;
    bool emulateTiltWithKeys = !kMobileBuild;  // only while no accelerometer reports
    float tiltMaxDegrees = 45;                 // emulated tilt at full key hold
    float tiltSpeedDegrees = 90;               // per second, towards the keys' target
    float gamepadStickDeadZone = 0.15f;        // of the stick's travel, measured radially
    float gamepadTriggerDeadZone = 0.05f;      // of the trigger's travel
    // Played as a phone (--touch): keyboard and mouse events are dropped where they are queued,
    // except what a phone itself sends as keys: its back button ("AC Back"), the on-screen
    // keyboard's Backspace / Return, and the keys that stand in for its tilt sensor. Touches,
    // the accelerometer and gamepads stay. Set it before the first frame.
    bool touchOnly = false;
    static bool PhoneKey(std::string_view name);  // a key that still counts in touchOnly

    // [SECTION] Reading (game code)
    bool GetKey(std::string_view name) const;
    bool GetKeyDown(std::string_view name) const;
    bool GetKeyUp(std::string_view name) const;
    bool anyKey() const { return !held_.empty(); }
    float GetAxis(std::string_view axis) const;  // see the table at the top; unknown axes 0
    float GetAxisRaw(std::string_view axis) const;
    Vector2 mousePosition() const { return mouse_; }
    Vector2 mouseDelta() const { return mouseDelta_; }  // pixels moved this frame
    bool GetMouseButton(int button) const;
    bool GetMouseButtonDown(int button) const;
    bool GetMouseButtonUp(int button) const;
    float mouseScrollDelta() const { return scroll_; }
    // Real touches first, then the mouse's stand-in touch (desktop), valid for this frame.
    const std::vector<Touch>& touches() const { return view_; }
    int touchCount() const { return int(view_.size()); }
    const Touch* GetTouch(int index) const {
        return index >= 0 && index < touchCount() ? &view_[size_t(index)] : nullptr;
    }
    // Two-finger pinch: change of the distance between touches 0 and 1 this frame, in pixels;
    // positive while the fingers spread. 0 unless exactly two touches are down.
    float pinchDelta() const;
    // In g, the device's frame (x right, y up, z out of the screen); (0, -1, 0) held upright.
    Vector3 acceleration() const { return acceleration_; }
    // A sensor reports, or the keys stand in for one (desktop).
    bool accelerometerAvailable() const {
        return accelerometerEnabled_ &&
               (accelerometerDevice_ || emulateTiltWithKeys || tiltHeld_ != Vector2(0));
    }
    bool accelerometerEnabled() const { return accelerometerEnabled_; }
    const std::string& textInputThisFrame() const { return text_; }

    // [SECTION] Gamepads (names in the table at the top; unknown names read false / 0)
    static constexpr int kAnyGamepad = -1;
    int gamepadCount() const { return int(pads_.size()); }
    const Gamepad* GetGamepad(int index) const {  // in order of connection, null past the end
        return index >= 0 && index < gamepadCount() ? &pads_[size_t(index)].info : nullptr;
    }
    bool GetGamepadButton(std::string_view button, int index = kAnyGamepad) const;
    bool GetGamepadButtonDown(std::string_view button, int index = kAnyGamepad) const;
    bool GetGamepadButtonUp(std::string_view button, int index = kAnyGamepad) const;
    float GetGamepadAxis(std::string_view axis, int index = kAnyGamepad) const;
    float GetGamepadAxisRaw(std::string_view axis, int index = kAnyGamepad) const;

    // [SECTION] Feeding (event pump, driver, tests); applied at the next BeginFrame
    void QueueKey(std::string_view name, bool down);
    void QueueMouseMove(Vector2 position);
    void QueueMouseButton(int button, bool down);
    void QueueScroll(float delta);
    void QueueTouch(int fingerId, Vector2 position, TouchPhase phase);
    void QueueText(std::string_view utf8);
    // A reading of a real sensor, in g; from then on the keys no longer tilt. Immediate.
    void SetAcceleration(Vector3 a);
    // A held tilt of the emulated sensor, in degrees (roll right positive, pitch top edge away
    // positive, each clamped to tiltMaxDegrees), eased towards like the keys' tilt; it adds to
    // the keys'. Scripts tilt the "device" with it. No effect while a real sensor reports.
    void SetEmulatedTilt(float rollDegrees, float pitchDegrees);
    Vector2 emulatedTiltDegrees() const { return {rollDegrees_, pitchDegrees_}; }
    // Turning the accelerometer off (battery) levels the reading; the pump closes the sensor.
    void SetAccelerometerEnabled(bool enabled);
    // Gamepads by device id. Axis values in the ranges and signs of the table at the top
    // (the pump converts); out-of-range values are clamped. Unknown names are logged and
    // dropped; events for a pad that is not connected are dropped.
    void QueueGamepadAdded(int id, std::string_view name);
    void QueueGamepadRemoved(int id);
    void QueueGamepadButton(int id, std::string_view button, bool down);
    void QueueGamepadAxis(int id, std::string_view axis, float value);
    void ReleaseAll();  // focus lost: nothing stays held, gamepad axes rest

    void BeginFrame(World& world) override;

private:
    static std::string Normalize(std::string_view name);
    void EmulateTilt(float dt);
    void UpdateMouseTouch();
    float KeyAxisRaw(bool horizontal) const;

    static constexpr int kGamepadButtons = 21;
    static constexpr int kGamepadAxes = 6;
    struct PadState {
        Gamepad info;
        std::bitset<kGamepadButtons> held, down, up;
        float axes[kGamepadAxes] = {};  // as fed, before dead zones
    };
    static int GamepadButtonIndex(std::string_view name);  // -1 when unknown
    static int GamepadAxisIndex(std::string_view name);
    float PadAxis(const PadState& pad, int axis, bool deadZones) const;
    float AnyPadAxis(std::string_view axis, int index, bool deadZones) const;
    template <class Pick>
    bool ReadPadButton(std::string_view button, int index, Pick pick) const;

    struct Event {
        enum Kind {
            Key,
            MouseMove,
            MouseButton,
            Scroll,
            Touch,
            Text,
            PadAdded,
            PadRemoved,
            PadButton,
            PadAxis
        } kind;
        std::string name;
        bool down = false;
        int id = 0;
        int control = 0;  // gamepad button or axis index
        Vector2 position{0};
        TouchPhase phase = TouchPhase::Began;
        float value = 0;
    };
    void ApplyGamepadEvent(const Event& e);
    void ReleaseGamepads();  // queues every held button up and every axis to rest
    std::vector<Event> queue_;
    std::unordered_set<std::string> held_, down_, up_;
    bool mouseHeld_[3] = {}, mouseDown_[3] = {}, mouseUp_[3] = {};
    bool mouseDownUpSameFrame_ = false;
    Vector2 mouse_{0}, mouseDelta_{0};
    float scroll_ = 0;
    std::vector<Touch> touches_;  // real fingers
    Touch mouseTouch_;
    bool mouseTouchActive_ = false;
    std::vector<Touch> view_;  // touches_ then the mouse touch
    Vector3 acceleration_{0, -1, 0};
    bool accelerometerDevice_ = false;
    bool accelerometerEnabled_ = true;
    float rollDegrees_ = 0, pitchDegrees_ = 0;
    Vector2 tiltHeld_{0};  // SetEmulatedTilt's roll and pitch
    std::string text_;
    float axisH_ = 0, axisV_ = 0;
    std::vector<PadState> pads_;
    std::bitset<kGamepadButtons> releasedByRemoval_;  // buttons of pads pulled out this frame
};

}  // namespace boleia
