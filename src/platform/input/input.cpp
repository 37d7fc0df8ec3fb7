// Input: applies queued events once per frame and eases the legacy axes.
#include "platform/input/input.h"

#include <algorithm>
#include <cctype>

namespace boleia {

Input* Input::Get() {
    World* world = World::Current();
    return world ? world->GetSystem<Input>() : nullptr;
}

std::string Input::Normalize(std::string_view name) {
    std::string out(name);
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

float Input::GetAxisRaw(std::string_view axis) const {
    std::string a = Normalize(axis);
    auto held = [&](const char* k) { return held_.count(k) > 0; };
    if (a == "horizontal") return float((held("right") || held("d")) - (held("left") || held("a")));
    if (a == "vertical") return float((held("up") || held("w")) - (held("down") || held("s")));
    return 0;
}

float Input::GetAxis(std::string_view axis) const {
    std::string a = Normalize(axis);
    if (a == "horizontal") return axisH_;
    if (a == "vertical") return axisV_;
    return 0;
}

void Input::QueueKey(std::string_view name, bool down) {
    Event e;
    e.kind = Event::Key;
    e.name = Normalize(name);
    e.down = down;
    queue_.push_back(e);
}
void Input::QueueMouseMove(Vector2 p) {
    Event e;
    e.kind = Event::MouseMove;
    e.position = p;
    queue_.push_back(e);
}
void Input::QueueMouseButton(int button, bool down) {
    Event e;
    e.kind = Event::MouseButton;
    e.id = button;
    e.down = down;
    queue_.push_back(e);
}
void Input::QueueScroll(float delta) {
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
    e.name = std::string(utf8);
    queue_.push_back(e);
}

void Input::ReleaseAll() {
    for (const std::string& k : std::vector<std::string>(held_.begin(), held_.end()))
        QueueKey(k, false);
    for (int b = 0; b < 3; ++b)
        if (mouseHeld_[b]) QueueMouseButton(b, false);
}

void Input::BeginFrame(World& world) {
    down_.clear();
    up_.clear();
    for (int b = 0; b < 3; ++b) mouseDown_[b] = mouseUp_[b] = false;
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
                if (!e.down && mouseHeld_[e.id]) mouseUp_[e.id] = true;
                mouseHeld_[e.id] = e.down;
                break;
            case Event::Scroll:
                scroll_ += e.value;
                break;
            case Event::Text:
                text_ += e.name;
                break;
            case Event::Touch: {
                auto it = std::find_if(touches_.begin(), touches_.end(),
                                       [&](const Touch& t) { return t.fingerId == e.id; });
                if (it == touches_.end()) {
                    touches_.push_back({e.id, e.position, Vector2(0), TouchPhase::Began});
                    if (e.phase != TouchPhase::Began) touches_.back().phase = e.phase;
                } else {
                    it->deltaPosition += e.position - it->position;
                    it->position = e.position;
                    if (it->phase != TouchPhase::Began || e.phase == TouchPhase::Ended)
                        it->phase = e.phase;
                }
                break;
            }
        }
    }
    queue_.clear();

    // Legacy axes ease towards the raw value and snap through zero on reversal.
    float dt = world.time().unscaledDeltaTime;
    auto ease = [&](float& value, float target) {
        if (target != 0 && value != 0 && (target > 0) != (value > 0)) value = 0;
        float step = 3.f * dt;
        if (value < target)
            value = std::min(target, value + step);
        else if (value > target)
            value = std::max(target, value - step);
    };
    ease(axisH_, GetAxisRaw("Horizontal"));
    ease(axisV_, GetAxisRaw("Vertical"));
}

}  // namespace boleia
