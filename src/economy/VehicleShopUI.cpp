// VehicleShopUI: builds the list from the catalog and keeps the buttons in step with the shop.
#include "economy/VehicleShopUI.h"

#include "economy/VehicleShop.h"
#include "platform/format/format.h"

namespace boleia {

namespace {

// Builds one list button per catalog entry at start, then keeps the list and the four action
// buttons matching the shop's state. Taps go to the shop, which holds the preview and selection;
// Refresh then reads them back, so this class keeps no copy of its own. Since Refresh also runs
// every frame, changes made elsewhere in the shop show up too. The click handlers hold Refs and
// test them before use, because a button may be tapped after the shop or this UI is gone.
Text* ButtonLabel(Button& button) {
    return button.gameObject().GetComponentInChildren<Text>(true);
}

Image* ButtonImage(Button& button) {
    if (auto* g = dynamic_cast<Image*>(button.targetGraphic.get())) return g;
    return button.GetComponent<Image>();
}

// Replaces whatever handler this UI had on the button by `action` (or by none).
template <class F>
void Rebind(Button* button, VehicleShopUI* owner, F action) {
    // Refresh binds the same buttons again every frame, so without this removal the handlers would
    // pile up and one tap would run the action many times.
    button->onClick.Unsubscribe(owner);
    button->onClick.Subscribe(owner, std::move(action));
}

}  // namespace

void VehicleShopUI::Start() {
    BuildList();
    Refresh();
}

void VehicleShopUI::BuildList() {
    // Emptied before the early returns below, so Refresh finds no stale buttons when the list
    // can't be rebuilt.
    listButtons.clear();
    Transform* parent = content.get();
    VehicleShop* s = shop.get();
    if (!parent) return;
    for (Transform* child : parent->children()) Destroy(&child->gameObject());
    if (!s || !s->catalog || !buttonTemplate) return;
    for (int i = 0; i < s->catalog->count(); ++i) {
        const VehicleEntry& entry = s->catalog->vehicles[size_t(i)];
        GameObject* item = world().Instantiate(buttonTemplate, parent);
        item->name = entry.id;
        if (Transform* icon = item->transform().Find("Icon"))
            if (auto* image = icon->gameObject().GetComponent<Image>(); image && entry.icon)
                image->texture = entry.icon;
        std::vector<Text*> texts = item->GetComponentsInChildren<Text>(true);
        if (texts.size() >= 1) texts[0]->text = entry.displayName;
        if (texts.size() >= 2) texts[1]->text = Format("R$ {0:N0}", entry.price);
        auto* button = item->GetComponent<Button>();
        if (!button) continue;
        // Coloured here as well as in Refresh, so a new button starts with the right colour.
        if (Image* image = ButtonImage(*button))
            image->color = i == s->previewIndex ? colorPreview : colorNormal;
        Ref<VehicleShopUI> self(this);
        // The index is captured by value, so each button keeps the catalog position it was built
        // for.
        Rebind(button, this, [self, i] {
            VehicleShopUI* ui = self.get();
            if (!ui || !ui->shop) return;
            ui->shop->PreviewVehicle(i);
            ui->Refresh();
        });
        listButtons.push_back(button);
    }
}

Text* VehicleShopUI::SelectLabel(Button& button) {
    // Searches again in two cases: a different button was passed, or a label found earlier has
    // died. A button that never had a label leaves labelFound_ false, so the failed search isn't
    // repeated every frame.
    if (labelOf_.get() != &button || (labelFound_ && !selectLabel_)) {
        selectLabel_ = ButtonLabel(button);
        labelOf_ = &button;
        labelFound_ = bool(selectLabel_);
    }
    return selectLabel_.get();
}

void VehicleShopUI::Refresh() {
    VehicleShop* s = shop.get();
    const VehicleEntry* preview = s ? s->Preview() : nullptr;
    // Without a shop or with an empty catalog there is nothing to act on, so these three buttons
    // are hidden; the back button is left as it is.
    if (!preview) {
        for (const Ref<Button>& b : {btnBuy, btnRent, btnSelect})
            if (b) b->gameObject().SetActive(false);
        return;
    }
    bool owned = VehicleShop::IsOwned(preview->id);
    bool rentedHere = VehicleShop::IsRented(s->previewIndex);
    Ref<VehicleShopUI> self(this);
    Ref<VehicleShop> shopRef(s);

    // Buying and renting are offered just for a vehicle that is neither owned nor rented; in the
    // other cases the select button takes their place.
    for (Button* b : {btnBuy.get(), btnRent.get()})
        if (b) b->gameObject().SetActive(!owned && !rentedHere);
    if (Button* b = btnBuy.get())
        Rebind(b, this, [shopRef] {
            if (shopRef) shopRef->BuyCurrentPreview();
        });
    if (Button* b = btnRent.get())
        Rebind(b, this, [shopRef] {
            if (shopRef) shopRef->RentCurrentPreview();
        });

    if (Button* b = btnSelect.get()) {
        b->gameObject().SetActive(owned || rentedHere);
        Text* label = SelectLabel(*b);
        if (s->selectedIndex == s->previewIndex) {
            b->interactable = false;
            // Rental wins over ownership in the wording: a selected vehicle that is rented reads
            // "Alugado" even if it is owned too.
            if (label) label->text = rentedHere ? "Alugado" : "Selecionado";
            // Drops the handler bound while another vehicle was on display.
            b->onClick.Unsubscribe(this);
        } else {
            b->interactable = true;
            if (label) label->text = "Selecionar";
            Rebind(b, this, [self] {
                VehicleShopUI* ui = self.get();
                if (!ui || !ui->shop) return;
                ui->shop->SelectCurrentPreview();
                ui->Refresh();
            });
        }
    }

    if (Button* b = btnBack.get())
        Rebind(b, this, [self] {
            VehicleShopUI* ui = self.get();
            if (!ui || !ui->shop) return;
            ui->shop->ResetToSavedSelection();
            ui->Refresh();
        });

    for (size_t i = 0; i < listButtons.size(); ++i)
        if (Button* b = listButtons[i].get())
            if (Image* image = ButtonImage(*b))
                image->color = int(i) == s->previewIndex ? colorPreview : colorNormal;
}

}  // namespace boleia
