// OpenDoors: local doors, ramps and lids turned open and shut from buttons.
#include "truck/OpenDoors.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"

namespace boleia {

namespace {

Quaternion Turn(const Vector3& axis, float degrees) {
    float length = glm::length(axis);
    if (!(length > 1e-5f)) return QuaternionIdentity();
    return glm::angleAxis(glm::radians(degrees), axis / length);
}

// Degrees between two rotations.
float AngleBetween(const Quaternion& a, const Quaternion& b) {
    float d = std::min(std::abs(glm::dot(glm::normalize(a), glm::normalize(b))), 1.f);
    return glm::degrees(2 * std::acos(d));
}

}  // namespace

void OpenDoors::Start() {
    // The container may sit in a panel that is closed for now.
    if (!buttonContainer)
        for (const auto& object : world().objects())
            if (object->name == "PanelAnims") {
                buttonContainer = &object->transform();
                break;
            }
    for (size_t i = 0; i < objects.size(); ++i) {
        RotatableObject& o = objects[i];
        if (Transform* t = o.objectToRotate.get()) {
            o.originalRotation = t->localRotation;
            const Quaternion open = o.originalRotation * Turn(o.rotationAxis, o.angle);
            o.isRotated = AngleBetween(open, t->localRotation) < 5;
        }
        if (!buttonPrefab || !buttonContainer) continue;
        GameObject* made = world().Instantiate(buttonPrefab, buttonContainer.get());
        made->name = o.name;
        createdButtons_.push_back(made);
        o.buttonUI = made->GetComponent<Button>();
        if (Transform* label = made->transform().FindDescendant("Text"))
            if (auto* text = label->GetComponent<Text>()) text->text = o.name;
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
    for (Ref<GameObject>& b : createdButtons_)
        if (GameObject* go = b.get()) world().Destroy(go);
    createdButtons_.clear();
}

bool OpenDoors::CanUse(int index) const {
    if (index < 0 || index >= int(objects.size())) return false;
    const RotatableObject& o = objects[size_t(index)];
    if (o.isRotating) return false;
    auto open = [this](int i) {
        return i >= 0 && i < int(objects.size()) && objects[size_t(i)].isRotated;
    };
    if (o.isRotated) return !open(o.cannotCloseIfIndexOpen);
    return o.dependencyIndex < 0 || open(o.dependencyIndex);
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
    RotatableObject& o = objects[size_t(index)];
    Ref<Transform> part = o.objectToRotate;
    o.isRotating = true;
    if (Button* b = o.buttonUI.get()) b->interactable = false;
    for (size_t i = 0; i < objects.size(); ++i)
        if (int(i) != index &&
            (objects[i].dependencyIndex == index || objects[i].cannotCloseIfIndexOpen == index))
            if (Button* b = objects[i].buttonUI.get()) b->interactable = false;
    if (Transform* t = part.get()) {
        const Quaternion from = t->localRotation;
        const Quaternion to =
            o.isRotated ? o.originalRotation : o.originalRotation * Turn(o.rotationAxis, o.angle);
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
    done.isRotated = !done.isRotated;
    RefreshAllButtons();
}

}  // namespace boleia
