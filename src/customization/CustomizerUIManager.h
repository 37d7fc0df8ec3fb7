// CustomizerUIManager: the accessory panel, one row per accessory of the target vehicle (icon,
// name, "Instalado" / "Não Instalado"); a tap toggles it. Rebuilt when enabled, emptied when
// disabled.
#pragma once

#include "customization/Customizer.h"
#include "platform/core/world.h"

namespace boleia {

class CustomizerUIManager : public Behaviour {
public:
    Ref<Customizer> target;    // the scene's first one when not set
    Prefab itemTemplate;       // a button with "Icon" (image), "Name" and "Status" (texts)
    Ref<Transform> container;  // parent of the rows

    void OnEnable() override;
    void OnDisable() override;
    void Rebuild();

    BOLEIA_FIELDS(CustomizerUIManager, target, itemTemplate, container)

private:
    void Clear();
};

}  // namespace boleia
