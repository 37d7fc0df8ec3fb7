// Input: keys, mouse, touches, legacy axes and the accelerometer, per world.
//
// Events are queued (by the window's event pump or by the automation driver) and applied at
// the start of the next frame, so "went down this frame" holds for exactly one frame.
// Keys are named as SDL names them, compared without regard to case: "M", "Space",
// "Left Shift", "Up", "Return", "Escape".
//
// Legacy axes (GetAxis / GetAxisRaw):
//   "Horizontal"        Left/Right, A/D: -1..1, eased (3 units/s, snaps through 0 on reversal)
//   "Vertical"          Down/Up, S/W: the same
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
#pragma once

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

struct Touch {
    int fingerId = 0;
    Vector2 position{0};  // window pixels, origin top-left
    Vector2 deltaPosition{0};
    TouchPhase phase = TouchPhase::Began;
    bool fromMouse = false;  // the desktop mouse standing in for a finger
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
        return accelerometerEnabled_ && (accelerometerDevice_ || emulateTiltWithKeys);
    }
    bool accelerometerEnabled() const { return accelerometerEnabled_; }
    const std::string& textInputThisFrame() const { return text_; }

    // [SECTION] Feeding (event pump, driver, tests); applied at the next BeginFrame
    void QueueKey(std::string_view name, bool down);
    void QueueMouseMove(Vector2 position);
    void QueueMouseButton(int button, bool down);
    void QueueScroll(float delta);
    void QueueTouch(int fingerId, Vector2 position, TouchPhase phase);
    void QueueText(std::string_view utf8);
    // A reading of a real sensor, in g; from then on the keys no longer tilt. Immediate.
    void SetAcceleration(Vector3 a);
    // Turning the accelerometer off (battery) levels the reading; the pump closes the sensor.
    void SetAccelerometerEnabled(bool enabled);
    void ReleaseAll();  // focus lost: nothing stays held

    void BeginFrame(World& world) override;

private:
    static std::string Normalize(std::string_view name);
    void EmulateTilt(float dt);
    void UpdateMouseTouch();
    struct Event {
        enum Kind { Key, MouseMove, MouseButton, Scroll, Touch, Text } kind;
        std::string name;
        bool down = false;
        int id = 0;
        Vector2 position{0};
        TouchPhase phase = TouchPhase::Began;
        float value = 0;
    };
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
    std::string text_;
    float axisH_ = 0, axisV_ = 0;
};

}  // namespace boleia
