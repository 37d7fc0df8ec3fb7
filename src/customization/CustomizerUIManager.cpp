// CustomizerUIManager: accessory rows bound to the target's toggles.
#include "customization/CustomizerUIManager.h"

#include "platform/ui/ui.h"

namespace boleia {

// Fills the container with one row per accessory while the panel is enabled and empties it when
// disabled. A click toggles the accessory on the target and rebuilds the list, so the status text
// comes from the Customizer each time.
void CustomizerUIManager::OnEnable() {
    Rebuild();
}

void CustomizerUIManager::OnDisable() {
    Clear();
}

void CustomizerUIManager::Clear() {
    if (!container) return;
    // Walks a copy of the child list, so destroying children cannot disturb the loop.
    for (Transform* child : std::vector<Transform*>(container->children()))
        Destroy(&child->gameObject());
}

void CustomizerUIManager::Rebuild() {
    if (!target) target = FindObjectOfType<Customizer>();
    // Checked before Clear, so a missing piece leaves the present rows alone.
    if (!target || !container || !itemTemplate) return;
    Clear();
    for (size_t i = 0; i < target->acessorio.size(); ++i) {
        const Customizer::Acessorio& a = target->acessorio[i];
        GameObject* row = world().Instantiate(itemTemplate, container.get());
        row->name = a.nome;
        if (Transform* t = row->transform().Find("Icon"))
            if (auto* image = t->GetComponent<Image>()) image->texture = a.icon;
        if (Transform* t = row->transform().Find("Name"))
            if (auto* text = t->GetComponent<Text>()) text->text = a.nome;
        if (Transform* t = row->transform().Find("Status"))
            if (auto* text = t->GetComponent<Text>())
                text->text = a.instalado ? "Instalado" : "Não Instalado";
        if (auto* button = row->GetComponent<Button>()) {
            button->onClick.Clear();
            // Captured by value, so each row keeps its own index after the loop moves on.
            const int index = int(i);
            BindClick(button, this, [index](CustomizerUIManager& ui) {
                if (ui.target) ui.target->AlternarAcessorio(index);
                ui.Rebuild();
            });
        }
    }
}

}  // namespace boleia
