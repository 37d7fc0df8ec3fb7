// OpenDoors: a vehicle's parts that turn open and shut from buttons, on this device only (no
// network half): each part turns `angle` degrees about its local axis at `rotationSpeed`
// degrees per second. The rules are AnimationsController's with "open" for active: a part
// whose `dependencyIndex` part is shut does not open, and a part does not shut while its
// `cannotCloseIfIndexOpen` part is open; a refusal is written to the log only.
// Buttons: from `buttonPrefab` under `buttonContainer` (by default the first object named
// "PanelAnims", inactive ones included),
// named and labelled after the part.
#pragma once

#include <string>
#include <vector>

#include "platform/core/world.h"
#include "platform/ui/ui.h"
#include "truck/PartButtons.h"

namespace boleia {

class OpenDoors : public Behaviour {
public:
    struct RotatableObject {
        std::string name;  // the button's label
        Ref<Transform> objectToRotate;
        Vector3 rotationAxis{0, 1, 0};
        float angle = 90;                 // degrees
        int dependencyIndex = -1;         // must be open before this one opens
        int cannotCloseIfIndexOpen = -1;  // while open, this one cannot shut
        Quaternion originalRotation = QuaternionIdentity();
        bool isRotated = false;  // open
        bool isRotating = false;
        Ref<Button> buttonUI;
        BOLEIA_RECORD(name, objectToRotate, rotationAxis, angle, dependencyIndex,
                      cannotCloseIfIndexOpen, originalRotation, isRotated, isRotating, buttonUI)
    };

    std::vector<RotatableObject> objects;
    Prefab buttonPrefab;  // a Button with an Image and a child "Text"
    Ref<Transform> buttonContainer;
    float rotationSpeed = 90;  // degrees per second

    // The button's action for part `index` (see the rules above).
    void TryRotate(int index);
    bool CanUse(int index) const;
    void RefreshAllButtons();

    void Start() override;
    void OnDestroy() override;

    BOLEIA_FIELDS(OpenDoors, objects, buttonPrefab, buttonContainer, rotationSpeed)

private:
    part_buttons::Rules<RotatableObject> Rules() const;
    Routine RefreshNextFrame();
    Routine Rotate(int index);
    std::vector<Ref<GameObject>> createdButtons_;
};

}  // namespace boleia
