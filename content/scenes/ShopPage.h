// The menu's Garagem tab: the 3D showroom with its orbit camera, the vehicle list, the shop's
// buttons and its three dialogue panels, all driven by VehicleShop, VehicleShopUI and ShowroomView.
#pragma once

#include <memory>

#include "core/TruckTypes.h"
#include "economy/VehicleShopUI.h"
#include "platform/render/camera.h"
#include "platform/ui/ui.h"

namespace boleia {

namespace render {
class Texture;
}

// The vehicle every new player owns: the cheapest tractor unit.
inline constexpr const char* kDefaultTruckId = "cavalo_mecanico";
// Where the showroom stands, well away from the menu's showcase truck.
inline constexpr Vector3 kShowroomOrigin{600, 0, 0};

struct ShopPageParts {
    VehicleShop* shop = nullptr;
    VehicleShopUI* ui = nullptr;
    ShopCamera* camera = nullptr;
};

// Fills `page` (the tab page, "Garagem") with the list and buttons, puts the panels on
// `canvas` (over everything) and builds the showroom. While `page` is shown the showroom
// camera draws instead of `menuCamera`.
ShopPageParts BuildShopPage(World& world, GameObject* page, Transform* canvas, Camera* menuCamera);

// A small side view of a vehicle of this kind, for a list button; null without a GL context.
std::shared_ptr<render::Texture> MakeVehicleIcon(TipoCaminhao tipo);

}  // namespace boleia
