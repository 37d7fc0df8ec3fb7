// VehicleShop: the showroom's logic — which vehicle is on display, which one is selected,
// buying with the ledger's money, renting one by watching a rewarded ad, ownership in the store.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "economy/ShopCamera.h"
#include "economy/VehicleCatalog.h"
#include "platform/ads/ads.h"
#include "platform/core/world.h"

namespace boleia {

class VehicleShop : public Behaviour {
public:
    static constexpr const char* OWNED_KEY = "VEH_OWNED_";  // + entry id: 1 = owned
    static constexpr const char* SELECTED_KEY = "SHOP_SELECTED_INDEX";
    static constexpr const char* RENTED_INDEX = "SHOP_RENTED_INDEX";
    static constexpr const char* RENTED_ACTIVE = "SHOP_RENTED_ACTIVE";
    static constexpr const char* INIT_KEY = "SHOP_INITIALIZED";

    std::shared_ptr<VehicleCatalogSO> catalog;
    Ref<ShopCamera> shopCamera;  // optional
    std::string defaultTruckId;  // the vehicle every new player owns; may be empty
    Ref<Transform> previewPoint;
    Ref<GameObject> currentPreview;
    Ref<GameObject> panelConfirmarCompra, panelMoneyInsuficiente, panelConfirmarAluguel;

    int selectedIndex = 0;
    int previewIndex = 0;
    bool rewardProcessing = false;  // a rental ad is on screen or just closed
    std::shared_ptr<ads::RewardedAd> rewardedRent;
    uint8_t falhas = 0;    // failed rental ad loads so far
    uint8_t max_fail = 3;  // after more failures than this the shop stops asking
    // Tapping "Assistir" before the rental ad has loaded waits for it with the panel open, the
    // button reading `textoCarregandoAnuncio`, and shows the ad once it is there (or closes
    // the panel if the load fails).
    Ref<Text> textoConfirmarAluguel;  // the label of the ConfirmarAluguel button
    std::string textoCarregandoAnuncio = "Anúncio carregando…";
    bool rentAdLoading = false;      // a rental ad load is on its way
    bool aguardandoAnuncio = false;  // ConfirmarAluguel was tapped and waits for that load

    // The entries at previewIndex / selectedIndex clamped into the catalog; null when empty.
    const VehicleEntry* Preview() const;
    const VehicleEntry* Selected() const;

    void PreviewVehicle(int index);
    void SelectCurrentPreview();
    void ResetToSavedSelection();

    void BuyCurrentPreview();
    void ConfirmarCompra();
    void FecharConfirmacao();
    void FecharMoneyInsuficiente();

    void RentCurrentPreview() { MostrarConfirmacaoAluguel(); }
    void MostrarConfirmacaoAluguel();
    void ConfirmarAluguel();
    void FecharConfirmacaoAluguel();

    static bool IsOwned(const std::string& id);
    // Whether the catalog entry at `index` is the one rented for the next game.
    static bool IsRented(int index);
    static void SetOwned(const std::string& id, bool owned);  // no flush

    void Awake() override;  // rental expiry and first run
    void Start() override;
    void OnDestroy() override;

    BOLEIA_FIELDS(VehicleShop, OWNED_KEY, SELECTED_KEY, RENTED_INDEX, RENTED_ACTIVE, INIT_KEY,
                  catalog, shopCamera, defaultTruckId, previewPoint, currentPreview,
                  panelConfirmarCompra, panelMoneyInsuficiente, panelConfirmarAluguel,
                  selectedIndex, previewIndex, rewardProcessing, rewardedRent, falhas, max_fail,
                  textoConfirmarAluguel, textoCarregandoAnuncio, rentAdLoading, aguardandoAnuncio,
                  Preview(), Selected())

private:
    int CatalogCount() const { return catalog ? catalog->count() : 0; }
    int Clamp(int index) const;
    void UpdateSelectedFlags();
    void ShowPreview(int index);
    void RequestRentAd();
    void ShowRentAd();
    void WaitForRentAd();
    void StopWaitingForRentAd();  // the button reads as before
    Routine GrantRental();
    static void SetPanel(const Ref<GameObject>& panel, bool active);

    std::string labelBeforeWaiting_;
};

}  // namespace boleia
