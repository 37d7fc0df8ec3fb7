// VehicleShop: first run, rental expiry, preview, purchase and rental by rewarded ad.
#include "economy/VehicleShop.h"

#include <algorithm>

#include "core/Prefs.h"
#include "economy/DinheiroManager.h"
#include "economy/ShopCamera.h"
#include "platform/core/log.h"
#include "platform/vehicle/vehicle_controller.h"

namespace boleia {

namespace {
// Event slots of the shop's handlers on its rental ad.
constexpr int kSlotReloadOnClose = 0;
constexpr int kSlotReloadOnFail = 1;
constexpr int kSlotGrantOnClose = 2;
}  // namespace

// [SECTION] Ownership
bool VehicleShop::IsOwned(const std::string& id) {
    return Prefs().GetInt(std::string(OWNED_KEY) + id, 0) == 1;
}

void VehicleShop::SetOwned(const std::string& id, bool owned) {
    Prefs().SetInt(std::string(OWNED_KEY) + id, owned ? 1 : 0);
}

bool VehicleShop::IsRented(int index) {
    Store& store = Prefs();
    return store.GetInt(RENTED_ACTIVE, 0) == 1 && store.GetInt(RENTED_INDEX, -1) == index;
}

// [SECTION] Start and end
void VehicleShop::Awake() {
    Store& store = Prefs();
    if (store.GetInt(RENTED_ACTIVE, 0) == 1) {
        // A rental lasts until the next shop: it ends here, back to the first vehicle.
        store.SetInt(SELECTED_KEY, 0);
        store.SetInt(RENTED_ACTIVE, 0);
        store.DeleteKey(RENTED_INDEX);
        store.Save();
    }
    if (!store.HasKey(INIT_KEY)) {
        store.SetInt(INIT_KEY, 1);
        int index = 0;
        if (!defaultTruckId.empty() && catalog) {
            int found = catalog->IndexOf(defaultTruckId);
            if (found >= 0) {
                SetOwned(defaultTruckId, true);
                index = found;
            }
        }
        store.SetInt(SELECTED_KEY, index);
        store.Save();
    }
    // Kept inside the catalog, as the spawners read it, so the list and buttons agree with it.
    selectedIndex = Clamp(store.GetInt(SELECTED_KEY, 0));
}

void VehicleShop::Start() {
    previewIndex = selectedIndex;
    UpdateSelectedFlags();
    ShowPreview(selectedIndex);
}

void VehicleShop::OnDestroy() {
    if (catalog)
        for (VehicleEntry& e : catalog->vehicles) e.selected = false;
    if (rewardedRent) {
        rewardedRent->Destroy();
        rewardedRent.reset();
    }
}

// [SECTION] Selection and preview
int VehicleShop::Clamp(int index) const {
    return catalog ? std::max(0, catalog->ClampIndex(index)) : 0;
}

const VehicleEntry* VehicleShop::Preview() const {
    return catalog ? catalog->At(previewIndex) : nullptr;
}

const VehicleEntry* VehicleShop::Selected() const {
    return catalog ? catalog->At(selectedIndex) : nullptr;
}

void VehicleShop::UpdateSelectedFlags() {
    if (!catalog) return;
    for (VehicleEntry& e : catalog->vehicles) e.selected = false;
    if (VehicleEntry* e = catalog->At(selectedIndex)) e->selected = true;
}

void VehicleShop::PreviewVehicle(int index) {
    previewIndex = Clamp(index);
    ShowPreview(previewIndex);
}

void VehicleShop::SelectCurrentPreview() {
    selectedIndex = Clamp(previewIndex);
    Prefs().SetInt(SELECTED_KEY, selectedIndex);
    Prefs().Save();
    UpdateSelectedFlags();
    ShowPreview(previewIndex);
}

void VehicleShop::ResetToSavedSelection() {
    selectedIndex = Clamp(Prefs().GetInt(SELECTED_KEY, selectedIndex));
    previewIndex = selectedIndex;
    UpdateSelectedFlags();
    ShowPreview(previewIndex);
}

void VehicleShop::ShowPreview(int index) {
    if (GameObject* old = currentPreview.get()) Destroy(old);
    currentPreview.reset();
    const VehicleEntry* entry = catalog ? catalog->At(index) : nullptr;
    Transform* point = previewPoint.get();
    if (!entry || !entry->template_ || !point) return;
    GameObject* instance =
        world().Instantiate(entry->template_, point->position(), point->rotation(), point);
    if (!instance) return;
    currentPreview = instance;
    if (ShopCamera* cam = shopCamera.get()) {
        cam->distanciaAtual = entry->cameraDistance;
        cam->alturaOffset = entry->cameraEight;
        cam->pivot = &instance->transform();
    }
    // A showroom vehicle never drives.
    if (auto* controller = instance->GetComponentInChildren<VehicleController>(true))
        controller->canControl = false;
}

// [SECTION] Purchase
void VehicleShop::SetPanel(const Ref<GameObject>& panel, bool active) {
    if (GameObject* p = panel.get()) p->SetActive(active);
}

void VehicleShop::BuyCurrentPreview() {
    const VehicleEntry* entry = Preview();
    if (!entry || IsOwned(entry->id)) return;
    DinheiroManager* ledger = DinheiroManager::Instance.get();
    float saldo = ledger ? ledger->saldo : 0.f;
    if (saldo < float(entry->price))
        SetPanel(panelMoneyInsuficiente, true);
    else
        SetPanel(panelConfirmarCompra, true);
}

void VehicleShop::ConfirmarCompra() {
    const VehicleEntry* entry = Preview();
    if (!entry || IsOwned(entry->id)) return;
    DinheiroManager* ledger = DinheiroManager::Instance.get();
    // The balance may have changed since the panel opened: the ledger has the last word.
    if (ledger && ledger->Remover(float(entry->price), "Compra veículo")) {
        SetOwned(entry->id, true);
        Prefs().Save();
    }
    SetPanel(panelConfirmarCompra, false);
}

void VehicleShop::FecharConfirmacao() {
    SetPanel(panelConfirmarCompra, false);
}

void VehicleShop::FecharMoneyInsuficiente() {
    SetPanel(panelMoneyInsuficiente, false);
}

// [SECTION] Rental by rewarded ad
void VehicleShop::MostrarConfirmacaoAluguel() {
    SetPanel(panelConfirmarAluguel, true);
    RequestRentAd();
}

void VehicleShop::FecharConfirmacaoAluguel() {
    if (aguardandoAnuncio) {  // cancelled while waiting: no ad will show
        StopWaitingForRentAd();
        rewardProcessing = false;
    }
    SetPanel(panelConfirmarAluguel, false);
}

void VehicleShop::RequestRentAd() {
    if (falhas > max_fail) return;
    if (rewardedRent) {
        rewardedRent->Destroy();
        rewardedRent.reset();
    }
    Ref<VehicleShop> self(this);
    rentAdLoading = true;
    ads::RewardedAd::Load(
        ads::RewardedUnitId(), ads::AdRequest{},
        [self](std::shared_ptr<ads::RewardedAd> ad, const ads::AdError* error) {
            VehicleShop* shop = self.get();
            if (!shop) {  // the shop went away while the ad loaded
                if (ad) ad->Destroy();
                return;
            }
            shop->rentAdLoading = false;
            if (error || !ad) {
                if (shop->falhas < 255) ++shop->falhas;
                Log::Warning("[SHOP] Anúncio de aluguel não carregado: " +
                             (error ? error->message : std::string("sem anúncio")));
                if (shop->aguardandoAnuncio) {  // nothing to wait for any more
                    shop->StopWaitingForRentAd();
                    shop->rewardProcessing = false;
                    SetPanel(shop->panelConfirmarAluguel, false);
                }
                return;
            }
            if (shop->rewardedRent && shop->rewardedRent != ad) shop->rewardedRent->Destroy();
            shop->rewardedRent = ad;
            // The next ad is asked for once this one is done with. Deferred a frame, so the
            // closed handlers of this ad (the rental itself) all run before it is destroyed.
            auto next = [self] {
                if (VehicleShop* s = self.get())
                    s->world().dispatcher().Post([self] {
                        if (VehicleShop* again = self.get()) again->RequestRentAd();
                    });
            };
            ad->OnAdFullScreenContentClosed.Subscribe(shop, next, kSlotReloadOnClose);
            ad->OnAdFullScreenContentFailed.Subscribe(
                shop, [next](const ads::AdError&) { next(); }, kSlotReloadOnFail);
            if (shop->aguardandoAnuncio) {  // the player already said yes
                shop->StopWaitingForRentAd();
                SetPanel(shop->panelConfirmarAluguel, false);
                shop->ShowRentAd();
            }
        });
}

void VehicleShop::ConfirmarAluguel() {
    if (rewardProcessing) return;  // a second tap must not show a second ad
    rewardProcessing = true;
    if (!rewardedRent && rentAdLoading) {
        WaitForRentAd();
        return;
    }
    SetPanel(panelConfirmarAluguel, false);
    ShowRentAd();
}

void VehicleShop::WaitForRentAd() {
    aguardandoAnuncio = true;
    if (Text* label = textoConfirmarAluguel.get()) {
        labelBeforeWaiting_ = label->text;
        label->text = textoCarregandoAnuncio;
    }
}

void VehicleShop::StopWaitingForRentAd() {
    if (!aguardandoAnuncio) return;
    aguardandoAnuncio = false;
    if (Text* label = textoConfirmarAluguel.get()) label->text = labelBeforeWaiting_;
}

void VehicleShop::ShowRentAd() {
    std::shared_ptr<ads::RewardedAd> ad = rewardedRent;
    if (!ad || !ad->CanShowAd()) {
        rewardProcessing = false;
        return;
    }
    Ref<VehicleShop> self(this);
    ad->OnAdFullScreenContentClosed.Subscribe(
        this,
        [self] {
            if (VehicleShop* shop = self.get()) shop->StartRoutine(shop->GrantRental());
        },
        kSlotGrantOnClose);
    // An ad that fails to show must not leave the rental button dead until the next shop.
    ad->OnAdFullScreenContentFailed.Subscribe(
        this,
        [self](const ads::AdError&) {
            if (VehicleShop* shop = self.get()) shop->rewardProcessing = false;
        },
        kSlotGrantOnClose);
    ad->Show([](const ads::AdReward&) { Log::Info("Reward recebido"); });
}

Routine VehicleShop::GrantRental() {
    co_await WaitSeconds{0.3f};
    rewardProcessing = false;
    selectedIndex = Clamp(previewIndex);
    Store& store = Prefs();
    store.SetInt(RENTED_INDEX, previewIndex);
    store.SetInt(RENTED_ACTIVE, 1);
    store.SetInt(SELECTED_KEY, selectedIndex);
    store.Save();
    UpdateSelectedFlags();
    ShowPreview(previewIndex);
}

}  // namespace boleia
