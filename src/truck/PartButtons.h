// PartButtons: what the buttons of a vehicle's moving parts share, whether the parts are
// AnimationsController's groups (doors, tipper bodies, ramps, online) or OpenDoors' local
// doors: the buttons made from a template, the rules that say when one may be pressed, and the
// turn of a part about its own axis.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/world.h"
#include "platform/ui/ui.h"

namespace boleia::part_buttons {

// The turn of `degrees` about `axis` normalised; a zero axis (length 1e-5 or less) turns
// nothing.
Quaternion Turn(const Vector3& axis, float degrees);

// The first object named `name` (not empty) anywhere in the world, inactive ones included.
// Scans every object: call once, when the buttons are made.
Transform* FindAnywhere(World& world, std::string_view name);

// A button from `prefab` under `container`, named `label` and with `label` in its descendant
// "Text"; kept in `made` so that DestroyAll takes it away with its part. Null without either.
GameObject* Make(World& world, const Prefab& prefab, Transform* container, const std::string& label,
                 std::vector<Ref<GameObject>>& made);
void DestroyAll(World& world, std::vector<Ref<GameObject>>& made);

// The rules over a list of parts, each record naming by index the part it needs active before
// it may activate (`dependency`) and the part that holds it active while that one is active
// (`holder`); -1 or any index out of the list names nothing. Valid while the list lives.
template <class Part>
struct Rules {
    const std::vector<Part>& parts;
    int Part::*dependency;
    int Part::*holder;
    bool Part::*active;
    bool Part::*moving;
    Ref<Button> Part::*button;

    bool IsActive(int i) const {
        return i >= 0 && i < int(parts.size()) && parts[size_t(i)].*active;
    }
    // Not while it moves; an active part while its holder is not active; a part at rest when it
    // needs nothing or what it needs is active.
    bool CanUse(int index) const {
        if (index < 0 || index >= int(parts.size())) return false;
        const Part& p = parts[size_t(index)];
        if (p.*moving) return false;
        if (p.*active) return !IsActive(p.*holder);
        return p.*dependency < 0 || IsActive(p.*dependency);
    }
    // As part `index` starts to move: its button and those of the parts whose rules name it
    // cannot be pressed until the buttons are refreshed.
    void LockWhileMoving(int index) const {
        for (size_t i = 0; i < parts.size(); ++i) {
            const Part& p = parts[i];
            if (int(i) == index || p.*dependency == index || p.*holder == index)
                if (Button* b = (p.*button).get()) b->interactable = false;
        }
    }
};

}  // namespace boleia::part_buttons
