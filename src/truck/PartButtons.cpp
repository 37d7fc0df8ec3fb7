// PartButtons: the buttons of a vehicle's moving parts, made and taken away, and a part's turn.
#include "truck/PartButtons.h"

#include <cmath>

namespace boleia::part_buttons {

// Makes and removes the buttons of moving parts and computes a part's turn. The caller owns the
// `made` list: Make adds to it and DestroyAll destroys what it holds, so each owner needs its own
// list.
Quaternion Turn(const Vector3& axis, float degrees) {
    float length = glm::length(axis);
    // The negated comparison also catches a length that is NaN.
    if (!(length > 1e-5f)) return QuaternionIdentity();
    return glm::angleAxis(glm::radians(degrees), axis / length);
}

Transform* FindAnywhere(World& world, std::string_view name) {
    for (const auto& object : world.objects())
        if (object->name == name && !object->name.empty()) return &object->transform();
    return nullptr;
}

GameObject* Make(World& world, const Prefab& prefab, Transform* container, const std::string& label,
                 std::vector<Ref<GameObject>>& made) {
    if (!prefab || !container) return nullptr;
    GameObject* button = world.Instantiate(prefab, container);
    button->name = label;
    made.push_back(button);
    if (Transform* text = button->transform().FindDescendant("Text"))
        if (auto* t = text->GetComponent<Text>()) t->text = label;
    return button;
}

void DestroyAll(World& world, std::vector<Ref<GameObject>>& made) {
    // References that have become null are skipped, and the emptied list makes a second call do
    // nothing.
    for (Ref<GameObject>& b : made)
        if (GameObject* go = b.get()) world.Destroy(go);
    made.clear();
}

}  // namespace boleia::part_buttons
