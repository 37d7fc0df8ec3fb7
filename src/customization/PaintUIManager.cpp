// PaintUIManager: rows of the paint panel bound to the target's slots.
#include "customization/PaintUIManager.h"

#include "core/Prefs.h"
#include "customization/VehiclePaintSync.h"
#include "platform/core/log.h"
#include "platform/ui/ui.h"
#include "platform/web/web.h"

namespace boleia {

// Rows are rebuilt on each enable, so they pick up addresses stored while the panel was closed.
void PaintUIManager::OnEnable() {
    Rebuild();
}

// If the target, container or template is missing, it returns before the clearing loop, so rows
// already there stay as they are.
void PaintUIManager::Rebuild() {
    if (!target) target = FindObjectOfType<VehiclePaintManager>();
    if (!target || !container || !inputTemplate) return;
    // The loop walks a copy of the child list, so destroying rows cannot disturb the iteration.
    for (Transform* child : std::vector<Transform*>(container->children()))
        Destroy(&child->gameObject());
    Store& store = Prefs();
    for (const VehiclePaintManager::PaintSlot& slot : target->slots) {
        GameObject* row = world().Instantiate(inputTemplate, container.get());
        row->name = slot.slotName;
        // The click handlers outlive this loop, so they capture the name by value rather than a
        // reference into the slot list; the slot is looked up again by name on each click.
        const std::string slotName = slot.slotName;
        if (Transform* t = row->transform().Find("Name"))
            if (auto* text = t->GetComponent<Text>()) text->text = slotName;
        InputField* input = nullptr;
        if (Transform* t = row->transform().Find("Input")) input = t->GetComponent<InputField>();
        if (input) {
            const std::string key = std::string(VehiclePaintManager::kKeyPrefix) + slotName;
            if (store.HasKey(key)) input->SetTextWithoutNotify(store.GetString(key));
            if (input->placeholder) input->placeholder->text = "Skin.png";
        }
        if (Transform* t = row->transform().Find("Apply"))
            if (auto* b = t->GetComponent<Button>()) {
                // The handler reads the field when clicked, so it sends what the player has typed
                // by then; a field that is gone counts as empty text.
                Ref<InputField> field = input;
                BindClick(b, this, [slotName, field](PaintUIManager& p) {
                    p.Apply(slotName, field ? field->text() : std::string());
                });
            }
        if (Transform* t = row->transform().Find("Reset"))
            if (auto* b = t->GetComponent<Button>())
                BindClick(b, this, [slotName](PaintUIManager& p) {
                    if (p.target) p.target->ResetSlot(slotName);
                });
    }
}

// The text is passed on even when it is not usable, because SetSkin and SetAndSync make their own
// checks; `usable` only decides whether it is stored below.
void PaintUIManager::Apply(const std::string& slotName, const std::string& text) {
    if (!target) return;
    Log::Info("[UI] Apply slot " + slotName + " = " + text);
    // A blank or refused address is not kept: it would come back as the slot's address.
    const bool usable = !text.empty() && text.find_first_not_of(" \t\r\n") != std::string::npos &&
                        web::CheckAddress(text, web::Limits(world())).empty();
    auto* sync = target->GetComponent<VehiclePaintSync>();
    // SetAndSync does nothing for a non-owner, so ownership is tested first and other cases paint
    // locally through SetSkin.
    if (sync && sync->IsSpawned() && sync->IsOwner())
        sync->SetAndSync(slotName, text);
    else
        target->SetSkin(slotName, text);
    // The slot lookup keeps a name the vehicle lacks from leaving an address in the store.
    if (usable && target->FindSlot(slotName))
        Prefs().SetString(std::string(VehiclePaintManager::kKeyPrefix) + slotName, text);
}

}  // namespace boleia
