// CustomizationPage: the Garagem's customization page over the showroom. It shows the selected
// vehicle (or the semi-trailer it tows, held at its hitch) and points the paint and accessory
// panels at that showroom model, so every change shows on it at once. Paint and accessories
// are stored per vehicle (and per trailer body), so the vehicle placed in the world wears them.
#pragma once

#include "customization/CustomizerUIManager.h"
#include "customization/PaintUIManager.h"
#include "economy/ShopCamera.h"
#include "economy/ShowroomView.h"
#include "economy/VehicleShop.h"
#include "platform/core/world.h"

namespace boleia {

class CustomizationPage : public Behaviour {
public:
    Ref<GameObject> page;  // the page itself (inactive while closed)
    Ref<VehicleShop> shop;
    Ref<ShowroomView> showroom;
    Ref<ShopCamera> shopCamera;
    Ref<PaintUIManager> paintPanel;            // "Pintura"
    Ref<CustomizerUIManager> acessoriosPanel;  // "Acessórios"
    Ref<Text> textoAlvo;                       // what the panels act on
    Prefab carretaPreview;                     // the semi-trailer shown behind a tractor
    Ref<GameObject> currentCarreta;            // that trailer while shown
    bool mostrandoCarreta = false;
    bool mostrandoAcessorios = false;
    std::vector<Ref<GameObject>> ocultar;  // hidden while the page is open (the shop's list)

    void Abrir();
    void Fechar();
    void MostrarVeiculo();
    void MostrarCarreta();
    void MostrarPintura();
    void MostrarAcessorios();

    BOLEIA_FIELDS(CustomizationPage, page, shop, showroom, shopCamera, paintPanel, acessoriosPanel,
                  textoAlvo, carretaPreview, currentCarreta, mostrandoCarreta, mostrandoAcessorios,
                  ocultar)

private:
    void Point(GameObject* model, const std::string& label);
    void DropCarreta();
    GameObject* HeldTrailer(GameObject& preview);
};

}  // namespace boleia
