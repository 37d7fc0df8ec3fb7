// Script commands that play with fingers, as on a phone: touch (several fingers at once, at
// canvas points or on elements), tap, and tilt of the emulated accelerometer. With the input in
// touch-only mode, `click` taps too (see TapButton).
#include <map>

#include "platform/automation/builtin_commands.h"
#include "platform/automation/ref_path.h"
#include "platform/automation/script_driver.h"
#include "platform/input/input.h"
#include "platform/ui/ui_system.h"

namespace boleia::commands {

namespace {

// Fingers a script holds down, per world: a finger goes down once and moves or lifts only
// while down. Scripts run one world per process, so a small map is enough.
std::map<const World*, std::map<int, Vector2>>& Fingers() {
    static std::map<const World*, std::map<int, Vector2>> fingers;
    return fingers;
}

// Canvas points to window pixels: the scale of the first canvas (every game canvas scales
// alike), 1 when there is none.
float CanvasScale(World& world) {
    for (Canvas* canvas : world.FindObjectsOfType<Canvas>(false))
        if (canvas->scaleFactor() > 0) return canvas->scaleFactor();
    return 1;
}

// Where `words[from..]` points: "X Y" in canvas points, or "REF [DX DY]" (the centre of the
// element's rectangle, moved by DX, DY canvas points; y grows downwards as on the screen).
bool ResolvePoint(CommandCall& call, size_t from, Vector2* pixel) {
    const auto& w = call.words;
    double x = 0, y = 0;
    size_t n = w.size() - from;
    if (n == 2 && ParseNumber(w[from], &x) && ParseNumber(w[from + 1], &y)) {
        *pixel = Vector2(float(x), float(y)) * CanvasScale(call.world);
        return true;
    }
    if (n != 1 && n != 3) return call.Fail("a point is X Y or REF [DX DY]"), false;
    double dx = 0, dy = 0;
    if (n == 3 && (!ParseNumber(w[from + 1], &dx) || !ParseNumber(w[from + 2], &dy)))
        return call.Fail("DX and DY are numbers of canvas points"), false;
    GameObject* object = call.ResolveObject(w[from]);
    if (!object) return false;
    auto* rect = object->GetComponent<RectTransform>();
    if (!rect || !object->activeInHierarchy())
        return call.Fail(ObjectPath(*object) + " is no active element on a canvas"), false;
    UIRect r = rect->screenRect();
    *pixel = Vector2(r.x + r.w / 2, r.y + r.h / 2) +
             Vector2(float(dx), float(dy)) * CanvasScale(call.world);
    return true;
}

// touch FINGER down|move|up POINT
bool TouchCommand(CommandCall& call) {
    const auto& w = call.words;
    const char* usage = "touch FINGER down|move|up X Y | REF [DX DY]";
    if (call.argc() < 3 || call.argc() > 5) return call.Fail(std::string("usage: ") + usage);
    Input* input = call.world.GetSystem<Input>();
    if (!input) return call.Fail("this world has no input");
    double fingerNumber = 0;
    if (!ParseNumber(w[1], &fingerNumber) || fingerNumber < 0 || fingerNumber > 9 ||
        fingerNumber != int(fingerNumber))
        return call.Fail("FINGER is a whole number from 0 to 9");
    int finger = int(fingerNumber);
    const std::string& phase = w[2];
    if (phase != "down" && phase != "move" && phase != "up")
        return call.Fail("the second word is down, move or up");
    Vector2 pixel{0};
    if (!ResolvePoint(call, 3, &pixel)) return true;
    auto& held = Fingers()[&call.world];
    bool isDown = held.count(finger) > 0;
    if (phase == "down" && isDown)
        return call.Fail("finger " + w[1] + " is already down; lift it first");
    if (phase != "down" && !isDown) return call.Fail("finger " + w[1] + " is not down");
    TouchPhase p = phase == "down"   ? TouchPhase::Began
                   : phase == "move" ? TouchPhase::Moved
                                     : TouchPhase::Ended;
    input->QueueTouch(finger, pixel, p);
    if (p == TouchPhase::Ended)
        held.erase(finger);
    else
        held[finger] = pixel;
    return true;
}

// tap REF | X Y: a finger down, and up a frame later, at the point.
bool Tap(CommandCall& call) {
    constexpr int kTapFinger = 10;  // above the script's own fingers 0..9
    Input* input = call.world.GetSystem<Input>();
    if (!input) return call.Fail("this world has no input");
    auto& held = Fingers()[&call.world];
    if (call.first) {
        Vector2 pixel{0};
        if (call.argc() < 1 || call.argc() > 3) return call.Fail("usage: tap X Y | REF [DX DY]");
        if (!ResolvePoint(call, 1, &pixel)) return true;
        // On an element that takes touches, the touch must reach it: nothing may lie over it.
        RefResult r = call.argc() != 2 ? ResolveRef(call.world, call.words[1]) : RefResult{};
        auto* own = r.object ? r.object->GetComponent<PointerHandler>() : nullptr;
        if (UISystem* ui = call.world.GetSystem<UISystem>(); own && ui) {
            PointerHandler* top = ui->HandlerAt(call.world, pixel);
            if (top != own)
                return call.Fail(ObjectPath(*r.object) + " cannot be touched: " +
                                 (top ? ObjectPath(top->gameObject()) + " lies over it"
                                      : std::string("nothing takes a touch there")));
        }
        input->QueueTouch(kTapFinger, pixel, TouchPhase::Began);
        held[kTapFinger] = pixel;
        return false;
    }
    input->QueueTouch(kTapFinger, held[kTapFinger], TouchPhase::Ended);
    held.erase(kTapFinger);
    return true;
}

// tilt ROLL PITCH: holds the emulated accelerometer at that tilt (degrees; 0 0 levels it).
bool Tilt(CommandCall& call) {
    if (!call.Need(2, "tilt ROLL PITCH")) return true;
    double roll = 0, pitch = 0;
    if (!ParseNumber(call.words[1], &roll) || !ParseNumber(call.words[2], &pitch))
        return call.Fail("ROLL and PITCH are degrees");
    Input* input = call.world.GetSystem<Input>();
    if (!input) return call.Fail("this world has no input");
    input->SetEmulatedTilt(float(roll), float(pitch));
    return true;
}

}  // namespace

bool TapButton(CommandCall& call, Button* button, ScriptState* state) {
    constexpr int kTapFinger = 11;
    Input* input = call.world.GetSystem<Input>();
    UISystem* ui = call.world.GetSystem<UISystem>();
    if (!input || !ui) return call.Fail("no input or canvas to tap with");
    if (state->tapStage == 0) {
        auto* rect = button ? button->GetComponent<RectTransform>() : nullptr;
        if (!rect) return call.Fail("no button on a canvas to tap");
        ui->Layout(call.world);
        UIRect r = rect->screenRect();
        Vector2 centre{r.x + r.w / 2, r.y + r.h / 2};
        PointerHandler* top = ui->HandlerAt(call.world, centre);
        if (top != button)
            return call.Fail(ObjectPath(button->gameObject()) + " cannot be touched: " +
                             (top ? ObjectPath(top->gameObject()) + " lies over it"
                                  : std::string("nothing takes a touch there")));
        input->QueueTouch(kTapFinger, centre, TouchPhase::Began);
        state->tapX = centre.x, state->tapY = centre.y;
        state->tapStage = 1;
        return false;
    }
    if (state->tapStage == 1) {
        input->QueueTouch(kTapFinger, {state->tapX, state->tapY}, TouchPhase::Ended);
        state->tapStage = 2;
        return false;
    }
    state->tapStage = 0;
    return true;
}

void RegisterTouchCommands() {
    RegisterCommand({"touch", "touch FINGER down|move|up X Y | REF [DX DY]",
                     "puts finger 0..9 down, moves it or lifts it at canvas point X Y or on the "
                     "element REF (its centre, moved by DX DY); fingers stay down across lines",
                     TouchCommand});
    RegisterCommand({"tap", "tap X Y | REF [DX DY]",
                     "touches the point and lifts the finger a frame later", Tap});
    RegisterCommand({"tilt", "tilt ROLL PITCH",
                     "holds the emulated accelerometer tilted by ROLL (right +) and PITCH (top "
                     "edge away +) degrees; tilt 0 0 levels it",
                     Tilt});
}

}  // namespace boleia::commands
