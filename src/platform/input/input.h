// Input: keys, mouse, touches, legacy axes and the accelerometer, per world.
//
// Events are queued (by the window's event pump or by the automation driver) and applied at
// the start of the next frame, so "went down this frame" holds for exactly one frame.
// Keys are named as SDL names them, compared without regard to case: "M", "Space",
// "Left Shift", "Up", "Return", "Escape".
#pragma once

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/world.h"

namespace boleia {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vector2 position{0};  // window pixels, origin top-left
    Vector2 deltaPosition{0};
    TouchPhase phase = TouchPhase::Began;
};

class Input : public WorldSystem {
public:
    static Input* Get();  // the current world's input, or null when it has none

    // [SECTION] Reading (game code)
    bool GetKey(std::string_view name) const;
    bool GetKeyDown(std::string_view name) const;
    bool GetKeyUp(std::string_view name) const;
    bool anyKey() const { return !held_.empty(); }
    // "Horizontal" (Left/Right, A/D) and "Vertical" (Down/Up, S/W): -1..1, eased like the
    // original's legacy axes (sensitivity 3/s, gravity 3/s, snap on reversal).
    float GetAxis(std::string_view axis) const;
    float GetAxisRaw(std::string_view axis) const;
    Vector2 mousePosition() const { return mouse_; }
    bool GetMouseButton(int button) const;
    bool GetMouseButtonDown(int button) const;
    bool GetMouseButtonUp(int button) const;
    float mouseScrollDelta() const { return scroll_; }
    const std::vector<Touch>& touches() const { return touches_; }
    int touchCount() const { return int(touches_.size()); }
    Vector3 acceleration() const { return acceleration_; }
    const std::string& textInputThisFrame() const { return text_; }

    // [SECTION] Feeding (event pump, driver, tests); applied at the next BeginFrame
    void QueueKey(std::string_view name, bool down);
    void QueueMouseMove(Vector2 position);
    void QueueMouseButton(int button, bool down);
    void QueueScroll(float delta);
    void QueueTouch(int fingerId, Vector2 position, TouchPhase phase);
    void QueueText(std::string_view utf8);
    void SetAcceleration(Vector3 a) { acceleration_ = a; }
    void ReleaseAll();  // focus lost: nothing stays held

    void BeginFrame(World& world) override;

private:
    static std::string Normalize(std::string_view name);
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
    Vector2 mouse_{0};
    float scroll_ = 0;
    std::vector<Touch> touches_;
    Vector3 acceleration_{0, -1, 0};
    std::string text_;
    float axisH_ = 0, axisV_ = 0;
};

}  // namespace boleia
