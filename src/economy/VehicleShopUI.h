// VehicleShopUI: the shop's list of vehicles and its four buttons, refreshed every frame.
#pragma once

#include <vector>

#include "economy/VehicleShop.h"
#include "platform/ui/ui.h"

namespace boleia {

class VehicleShopUI : public Behaviour {
public:
    Ref<VehicleShop> shop;
    Ref<Transform> content;  // holds the list buttons
    // A list button: a Button with a child "Icon" (Image) and at least two Texts (name, price).
    Prefab buttonTemplate;
    Ref<Button> btnBuy, btnSelect, btnRent, btnBack;
    Color colorPreview{0.1f, 0.55f, 0.6f, 0.35f};  // the button of the vehicle on display
    Color colorNormal{0, 0, 0, 0.2f};

    std::vector<Ref<Button>> listButtons;  // in catalog order

    void Start() override;
    void Update() override { Refresh(); }

    void BuildList();
    void Refresh();

    BOLEIA_FIELDS(VehicleShopUI, shop, content, buttonTemplate, btnBuy, btnSelect, btnRent, btnBack,
                  colorPreview, colorNormal, listButtons)

private:
    // The select button's label, searched for once per button rather than every frame.
    Text* SelectLabel(Button& button);
    Ref<Button> labelOf_;
    Ref<Text> selectLabel_;
    bool labelFound_ = false;  // a label was found (so an empty selectLabel_ means it died)
};

}  // namespace boleia
