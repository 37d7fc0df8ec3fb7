// The moving parts' button template and the HUD rows that hold the copies.
#include "content/vehicles/AnimationButtons.h"

#include "content/kit/UiKit.h"
#include "flow/SceneButtons.h"
#include "platform/ui/ui.h"

namespace boleia::content {

Prefab AnimationButtonPrefab() {
    return {"BotaoAnimacao", [](GameObject& root) {
                root.layer = kit::kUiLayer;
                Rect(root)->SetAnchored({0, 0}, {0, 0}, {150, 48});
                auto* image = root.AddComponent<Image>();
                image->cornerRadius = 14;
                auto* button = root.AddComponent<Button>();
                button->targetGraphic = image;
                // The behaviour paints the state itself (its active, rest and disabled
                // colours): the button's own tint stays neutral.
                button->disabledColor = Color::White();
                Text* label = CreateText(&root.transform(), "Text", "", 19,
                                         TextAnchor::MiddleCenter, {0.08f, 0.09f, 0.11f, 1});
                label->bold = true;
                label->raycastTarget = false;
                Rect(*label)->SetStretch();
            }};
}

void AddAnimationButtonRows(World& world, Transform* canvas) {
    // A card beside the minimap with two columns: the vehicle's parts, then the trailer's.
    // Closed until the "Portas" button of the HUD's extra row opens it.
    // See-through: only the buttons show, and a drag between them still looks around.
    GameObject* card =
        kit::PlacePanel(canvas, "PainelPortas", Color::Clear(), 0, {0, 0}, {318, 206}, {336, 240});
    card->GetComponent<Image>()->raycastTarget = false;
    float x = 12;
    for (const char* name : {"UI_AnimationButtons", "PanelAnims"}) {
        GameObject* column = world.CreateObject(name, &card->transform());
        Rect(*column)->SetAnchored({0, 0}, {x, 12}, {150, 0}, {0, 0});
        auto* list = column->AddComponent<LayoutGroup>();
        list->padding = 0;
        list->spacing = 8;
        list->fitContent = true;
        x += 162;
    }
    auto* panel = card->AddComponent<PanelSwitch>();
    card->SetActive(false);
    Transform* row = canvas->Find("ControlesMoveis/BotoesExtras");
    Button* open = kit::PlaceButton(row ? row : canvas, "AbrirPortas", "Portas", palette::kBlue,
                                    {0, 1}, {30, -300}, {128, 70}, 26);
    BindClick(open, panel, [](PanelSwitch& p) { p.Show(!p.gameObject().activeSelf()); });
}

}  // namespace boleia::content
