// GearButtonSelector: the highlight follows the gear button pressed last; R when (re)enabled.
#include "controls/GearButtonSelector.h"

namespace boleia {

void GearButtonSelector::Select(const GearButton& chosen) {
    for (GearButton* b : {&buttonR, &buttonN, &buttonD})
        if (Text* t = b->text.get()) t->color = colorNormal;
    if (Text* t = chosen.text.get()) t->color = colorSelected;
}

void GearButtonSelector::Start() {
    Ref<GearButtonSelector> self = this;
    for (GearButton* b : {&buttonR, &buttonN, &buttonD}) {
        Button* button = b->button.get();
        if (!button) continue;
        // Its own slot, so the scene's gear operation on the same button stays bound.
        button->onClick.Subscribe(
            this,
            [self, b] {
                if (GearButtonSelector* s = self.get()) s->Select(*b);
            },
            int(b - &buttonR) + 1000);
    }
    Select(buttonR);
}

void GearButtonSelector::OnDisable() {
    Select(buttonR);
}

}  // namespace boleia
