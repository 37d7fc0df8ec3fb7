// PaintUIManager: the paint panel, one row per slot of the target vehicle: its name, an address
// input, "Apply" and "Reset". Rebuilt each time the panel is enabled. In an online room, on the
// player's own networked truck, "Apply" goes through the truck's VehiclePaintSync.SetAndSync so
// the others see the new paint at once; elsewhere it paints the local vehicle only.
#pragma once

#include "customization/VehiclePaintManager.h"
#include "platform/core/world.h"

namespace boleia {

class PaintUIManager : public Behaviour {
public:
    Ref<VehiclePaintManager> target;  // found in the scene when not set
    Prefab inputTemplate;      // a row: "Name" (text), "Input" (text input), "Apply", "Reset"
    Ref<Transform> container;  // parent of the rows

    void OnEnable() override;
    void Rebuild();
    void Apply(const std::string& slotName, const std::string& text);

    BOLEIA_FIELDS(PaintUIManager, target, inputTemplate, container)
};

}  // namespace boleia
