// Small scene behaviours of the flow: the boot loader and the way back to the menu.
#pragma once

#include "core/GameNames.h"
#include "platform/core/world.h"

namespace boleia {

// Boot scene: hands over to the menu on the first frame.
class BootLoader : public Behaviour {
public:
    void Start() override { world().LoadScene(names::kMenuScene); }
    BOLEIA_FIELDS(BootLoader)
};

// A world's "back to the menu" button.
class VoltarMenu : public Behaviour {
public:
    void Voltar() { world().LoadScene(names::kMenuScene); }
    BOLEIA_FIELDS(VoltarMenu)
};

// Shows or hides the object it sits on (an overlay panel's open and close buttons).
class PanelSwitch : public Behaviour {
public:
    void Show(bool visible) { gameObject().SetActive(visible); }
    BOLEIA_FIELDS(PanelSwitch)
};

}  // namespace boleia
