// The moving parts' button template and the HUD rows that hold the copies.
#include "content/vehicles/AnimationButtons.h"

#include "content/kit/UiKit.h"
#include "platform/ui/ui.h"

namespace boleia::content {

Prefab AnimationButtonPrefab() {
    return {"BotaoAnimacao", [](GameObject& root) {
                root.layer = kit::kUiLayer;
                Rect(root)->SetAnchored({0, 0}, {0, 0}, {180, 52});
                auto* image = root.AddComponent<Image>();
                image->cornerRadius = 14;
                auto* button = root.AddComponent<Button>();
                button->targetGraphic = image;
                // The behaviour paints the state itself (its active, rest and disabled
                // colours): the button's own tint stays neutral.
                button->disabledColor = Color::White();
                Text* label = CreateText(&root.transform(), "Text", "", 21,
                                         TextAnchor::MiddleCenter, {0.08f, 0.09f, 0.11f, 1});
                label->bold = true;
                label->raycastTarget = false;
                Rect(*label)->SetStretch();
            }};
}

void AddAnimationButtonRows(World& world, Transform* canvas) {
    // Two columns right of the minimap, over the sky and the road ahead: the vehicle's parts,
    // then the trailer's.
    float x = 282;
    for (const char* name : {"UI_AnimationButtons", "PanelAnims"}) {
        GameObject* column = world.CreateObject(name, canvas);
        Rect(*column)->SetAnchored({0, 0}, {x, 96}, {180, 0}, {0, 0});
        auto* list = column->AddComponent<LayoutGroup>();
        list->padding = 0;
        list->spacing = 8;
        list->fitContent = true;
        x += 192;
    }
}

}  // namespace boleia::content
