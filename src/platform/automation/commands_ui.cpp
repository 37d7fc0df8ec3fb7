// Script commands that work the UI and the keyboard as a player would: click, type, toggle,
// slide, key, hold and release.
#include "platform/automation/builtin_commands.h"
#include "platform/automation/ref_path.h"
#include "platform/automation/script_driver.h"
#include "platform/format/utf8.h"
#include "platform/input/input.h"
#include "platform/ui/ui_system.h"

namespace boleia::commands {

namespace {

// click REF: pointer down, up and click on the button at or under REF (a tap in touch-only
// play).
bool Click(CommandCall& call) {
    if (!call.Need(1, "click REF")) return true;
    // A tap already under way ends where it began, whatever the press did to the button.
    if (!call.first && call.state.tapStage > 0) return TapButton(call, nullptr, &call.state);
    GameObject* object = call.ResolveObject(call.words[1]);
    if (!object) return true;
    Button* button = object->GetComponent<Button>();
    if (!button) button = object->GetComponentInChildren<Button>(false);
    if (!button) return call.Fail("no active button at or under " + ObjectPath(*object));
    if (!button->IsInteractable())
        return call.Fail(ObjectPath(button->gameObject()) + " is not active and interactable");
    // Played as a phone, a click is a finger on the button, so a covered button is found out.
    if (Input* input = call.world.GetSystem<Input>(); input && input->touchOnly) {
        call.state.tapStage = 0;
        return TapButton(call, button, &call.state);
    }
    button->OnPointerDown({});
    button->OnPointerUp({});
    button->OnPointerClick({});
    return true;
}

// type REF TEXT: empties the field, then types one character a frame.
bool Type(CommandCall& call) {
    const auto& w = call.words;
    ScriptState& s = call.state;
    if (!call.Need(2, "type REF TEXT")) return true;
    if (call.first) {
        GameObject* object = call.ResolveObject(w[1]);
        if (!object) return true;
        InputField* field = FindInTree<InputField>(*object, true);
        if (!field || !field->IsInteractable())
            return call.Fail("no active, interactable input field at or under " +
                             ObjectPath(*object));
        field->ActivateInputField();
        field->SetText("");
        s.typing = Utf8Decode(w[2]);
        s.typed = 0;
        if (!s.typing.empty()) return false;
    }
    RefResult r = ResolveRef(call.world, w[1]);
    InputField* field = r.object ? FindInTree<InputField>(*r.object, true) : nullptr;
    if (!field) return call.Fail("the input field went away while typing");
    if (s.typed < s.typing.size()) {
        std::string one;
        Utf8Append(&one, s.typing[s.typed++]);
        if (!field->isFocused()) field->ActivateInputField();
        field->TypeText(one);
        if (s.typed < s.typing.size()) return false;
    }
    field->DeactivateInputField();
    return true;
}

// toggle REF on|off
bool SetToggle(CommandCall& call) {
    const auto& w = call.words;
    if (!call.Need(2, "toggle REF on|off")) return true;
    GameObject* object = call.ResolveObject(w[1]);
    if (!object) return true;
    Toggle* toggle = FindInTree<Toggle>(*object, true);
    if (w[2] != "on" && w[2] != "off") return call.Fail("toggle takes on or off");
    if (!toggle || !toggle->IsInteractable())
        return call.Fail("no active, interactable toggle at or under " + ObjectPath(*object));
    toggle->SetIsOn(w[2] == "on");
    return true;
}

// slide REF VALUE
bool Slide(CommandCall& call) {
    const auto& w = call.words;
    if (!call.Need(2, "slide REF VALUE")) return true;
    GameObject* object = call.ResolveObject(w[1]);
    if (!object) return true;
    Slider* slider = FindInTree<Slider>(*object, true);
    double value = 0;
    if (!ParseNumber(w[2], &value)) return call.Fail("bad value '" + w[2] + "'");
    if (!slider || !slider->IsInteractable())
        return call.Fail("no active, interactable slider at or under " + ObjectPath(*object));
    slider->SetValue(float(value));
    return true;
}

// key, hold and release NAME go through the input system as the keyboard's events would;
// a `key` is let go at the driver's next step.
bool QueueKey(CommandCall& call, bool down, bool releaseNextStep) {
    if (!call.Need(1, "key|hold|release NAME")) return true;
    Input* input = call.world.GetSystem<Input>();
    if (!input) return call.Fail("this world has no input");
    input->QueueKey(call.words[1], down);
    if (releaseNextStep) call.state.releaseKey = call.words[1];
    return true;
}

bool Key(CommandCall& call) {
    return QueueKey(call, true, true);
}

bool Hold(CommandCall& call) {
    return QueueKey(call, true, false);
}

bool Release(CommandCall& call) {
    return QueueKey(call, false, false);
}

}  // namespace

void RegisterUiCommands() {
    RegisterCommand(
        {"click", "click REF", "clicks the active, interactable button at or under REF", Click});
    RegisterCommand({"type", "type REF TEXT",
                     "types TEXT into the input field at or under REF, a character a frame", Type});
    RegisterCommand({"toggle", "toggle REF on|off", "switches the toggle at or under REF on or off",
                     SetToggle});
    RegisterCommand(
        {"slide", "slide REF VALUE", "sets the slider at or under REF to VALUE", Slide});
    RegisterCommand({"key", "key NAME", "presses and releases a key (an SDL key name)", Key});
    RegisterCommand({"hold", "hold NAME", "presses a key and keeps it down", Hold});
    RegisterCommand({"release", "release NAME", "lets go of a held key", Release});
}

}  // namespace boleia::commands
