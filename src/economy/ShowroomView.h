// ShowroomView: hands the screen to the showroom camera while the shop's page is shown, and
// keeps the page's caption and the shop's dialogue texts in step with the vehicle on display.
// A vehicle that tows a small trailer (CarroReboque) is shown with one at its hitch, held
// still and never coupled, as a child of the preview: it goes when the preview goes.
#pragma once

#include "economy/VehicleShop.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/ui/ui.h"

namespace boleia {

class ShowroomView : public Behaviour {
public:
    Ref<GameObject> page;  // the shop's page; the showroom camera draws while it is shown
    Ref<Camera> showroomCamera;
    Ref<Camera> menuCamera;
    Ref<VehicleShop> shop;
    Ref<Text> caption;        // name of the vehicle on display
    Ref<Text> captionStatus;  // price or "Na garagem" / "Alugado"
    Ref<Text> textoCompra, textoSaldo, textoAluguel;
    Prefab reboquePreview;           // the trailer shown behind a vehicle that tows one
    Ref<GameObject> currentTrailer;  // that trailer while such a vehicle is on display

    void LateUpdate() override;

    BOLEIA_FIELDS(ShowroomView, page, showroomCamera, menuCamera, shop, caption, captionStatus,
                  textoCompra, textoSaldo, textoAluguel, reboquePreview, currentTrailer)

private:
    void ShowTrailerBehind(GameObject& preview);

    Ref<GameObject> lastPreview_;
};

}  // namespace boleia
