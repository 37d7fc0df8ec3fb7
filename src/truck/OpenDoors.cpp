// OpenDoors: local doors, ramps and lids turned open and shut from buttons.
#include "truck/OpenDoors.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "truck/PartButtons.h"

namespace boleia {

namespace {

using part_buttons::Turn;

// Degrees between two rotations.
float AngleBetween(const Quaternion& a, const Quaternion& b) {
    // A quaternion and its negative are the same rotation, hence the absolute value; the cap at 1
    // is there because rounding can push the dot product above it, where acos gives NaN.
    float d = std::min(std::abs(glm::dot(glm::normalize(a), glm::normalize(b))), 1.f);
    return glm::degrees(2 * std::acos(d));
}

}  // namespace

void OpenDoors::Start() {
    // The container may sit in a panel that is closed for now.
    if (!buttonContainer) buttonContainer = part_buttons::FindAnywhere(world(), "PanelAnims");
    for (size_t i = 0; i < objects.size(); ++i) {
        RotatableObject& o = objects[i];
        if (Transform* t = o.objectToRotate.get()) {
            // The pose at start counts as shut, and both end poses are derived from it, so
            // repeated turns do not pile up rounding errors.
            o.originalRotation = t->localRotation;
            // Multiplying on the right makes the turn about the part's own axis, not its parent's.
            const Quaternion open = o.originalRotation * Turn(o.rotationAxis, o.angle);
            o.isRotated = AngleBetween(open, t->localRotation) < 5;
        }
        // A part without a button still has its rest rotation stored, so TryRotate works for it
        // from code.
        if (!buttonPrefab || !buttonContainer) continue;
        GameObject* made = part_buttons::Make(world(), buttonPrefab, buttonContainer.get(), o.name,
                                              createdButtons_);
        o.buttonUI = made->GetComponent<Button>();
        if (Button* b = o.buttonUI.get())
            BindClick(b, this, [i](OpenDoors& d) { d.TryRotate(int(i)); });
    }
    StartRoutine(RefreshNextFrame());
}

Routine OpenDoors::RefreshNextFrame() {
    co_await NextFrame{};
    RefreshAllButtons();
}

void OpenDoors::OnDestroy() {
    part_buttons::DestroyAll(world(), createdButtons_);
}

part_buttons::Rules<OpenDoors::RotatableObject> OpenDoors::Rules() const {
    // Refers to the live list and not to a copy, so each check sees the current states; open
    // stands for active, turning for moving.
    return {objects,
            &RotatableObject::dependencyIndex,
            &RotatableObject::cannotCloseIfIndexOpen,
            &RotatableObject::isRotated,
            &RotatableObject::isRotating,
            &RotatableObject::buttonUI};
}

bool OpenDoors::CanUse(int index) const {
    return Rules().CanUse(index);
}

void OpenDoors::RefreshAllButtons() {
    for (size_t i = 0; i < objects.size(); ++i)
        if (Button* b = objects[i].buttonUI.get()) b->interactable = CanUse(int(i));
}

void OpenDoors::TryRotate(int index) {
    if (index < 0 || index >= int(objects.size())) return;
    RotatableObject& o = objects[size_t(index)];
    if (o.isRotating) return;
    auto valid = [this](int i) { return i >= 0 && i < int(objects.size()); };
    // Asked only when the part would shut: with cannotCloseIfIndexOpen 2 it stays open as long as
    // part 2 is open, while -1 holds nothing.
    if (o.isRotated && valid(o.cannotCloseIfIndexOpen) &&
        objects[size_t(o.cannotCloseIfIndexOpen)].isRotated) {
        Log::Info(o.name + " NÃO pode FECHAR porque " +
                  objects[size_t(o.cannotCloseIfIndexOpen)].name + " está ABERTO.");
        return;
    }
    if (!o.isRotated && valid(o.dependencyIndex) && !objects[size_t(o.dependencyIndex)].isRotated) {
        Log::Info(o.name + " NÃO pode ABRIR porque depende de " +
                  objects[size_t(o.dependencyIndex)].name + " estar ABERTO.");
        return;
    }
    StartRoutine(Rotate(index));
    RefreshAllButtons();
}

Routine OpenDoors::Rotate(int index) {
    // `o` is used only before the first wait; after the turn the record is looked up by index
    // again, since the list may have changed meanwhile.
    RotatableObject& o = objects[size_t(index)];
    Ref<Transform> part = o.objectToRotate;
    o.isRotating = true;
    Rules().LockWhileMoving(index);
    if (Transform* t = part.get()) {
        const Quaternion from = t->localRotation;
        const Quaternion to =
            o.isRotated ? o.originalRotation : o.originalRotation * Turn(o.rotationAxis, o.angle);
        // The time follows the angle: 90 degrees at 90 per second take 1 s. The inner floor
        // prevents division by a zero speed, the outer one keeps the duration above zero when
        // there is nothing to turn.
        const float duration =
            std::max(AngleBetween(from, to) / std::max(rotationSpeed, 1e-4f), 0.01f);
        float k = 0;
        while (k < 1) {
            k = std::min(1.f, k + time().deltaTime / duration);
            if (Transform* p = part.get()) p->localRotation = glm::slerp(from, to, k);
            if (k >= 1) break;
            co_await NextFrame{};
        }
        if (Transform* p = part.get()) p->localRotation = to;
    }
    if (index >= int(objects.size())) co_return;
    RotatableObject& done = objects[size_t(index)];
    done.isRotating = false;
    // The state flips only when the turn ends, so a part that depends on this one is still refused
    // while this one is opening. It flips even when there is no transform to turn.
    done.isRotated = !done.isRotated;
    RefreshAllButtons();
}

}  // namespace boleia
