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
};

}  // namespace boleia
