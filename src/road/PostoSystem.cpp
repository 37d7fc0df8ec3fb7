// PostoSystem: the fuel panel, the fill-up routine and the empty-tank panel.
#include "road/PostoSystem.h"

#include "ads/AdManager.h"
#include "core/GameNames.h"
#include "economy/DinheiroManager.h"
#include "platform/format/format.h"
#include "platform/vehicle/vehicle_controller.h"

namespace boleia {

// [SECTION] Pump zone
void PostoPoint::OnTriggerEnter(Collider& other) {
    GameObject* v = TaggedVehicle(other, names::kTruck);
    // The callback is tested last, so the entry is recorded even when none is set; calling an
    // empty std::function would throw.
    if (v && inside_.Enter(*v) && enter) enter();
}

void PostoPoint::OnTriggerExit(Collider& other) {
    GameObject* v = TaggedVehicle(other, names::kTruck);
    if (v && inside_.Exit(*v) && exit) exit();
}

// [SECTION] Set-up
void PostoSystem::Start() {
    // The callbacks hold a Ref and test it on every call, because a zone object may outlive the
    // station.
    Ref<PostoSystem> self(this);
    for (const Postos& p : postos) {
        GameObject* zone = p.ponto.get();
        if (!zone) continue;
        auto* point = zone->AddComponent<PostoPoint>();
        // Copied at start: a later change to cLitro reaches CurrentLitroPrice but not the price
        // this zone passes to EnableMenu.
        float price = p.cLitro;
        point->enter = [self, price] {
            if (PostoSystem* s = self.get()) s->EnableMenu(price);
        };
        point->exit = [self] {
            if (PostoSystem* s = self.get()) s->Close();
        };
    }
    if (Button* off = turnOffEngine.get())
        BindClick(off, this, [](PostoSystem& s) { s.TurnOffEngine(); });
}

VehicleController* PostoSystem::Vehicle() const {
    return VehicleController::ActivePlayerVehicle(world());
}

void PostoSystem::ShowTruckCanvas(bool show) {
    if (GameObject* hud = truckCanvas.get()) hud->SetActive(show);
}

// [SECTION] Panel
void PostoSystem::EnableMenu(float cLitro) {
    if (GameObject* c = canvas.get()) c->SetActive(true);
    VehicleController* v = Vehicle();
    // Having no vehicle is treated like a stopped engine: the price appears at once, with a total
    // of 0. With the engine running, nothing is frozen until TurnOffEngine leads to UpdateMenu.
    if (!v || !v->engineRunning) {
        UpdateMenu(cLitro);
        return;
    }
    if (Text* t = lValorOut.get()) t->text = "Desligue o Veículo.";
    if (Text* t = totalValorOut.get()) t->text = "";
    if (Button* b = turnOffEngine.get()) b->gameObject().SetActive(true);
    if (Button* b = btnOut.get()) b->gameObject().SetActive(false);
}

void PostoSystem::TurnOffEngine() {
    VehicleController* v = Vehicle();
    if (!v) return;
    v->KillEngine();
    // The button carries no zone, so the price is looked up again from the list.
    UpdateMenu(CurrentLitroPrice());
}

void PostoSystem::UpdateMenu(float cLitro) {
    VehicleController* v = Vehicle();
    StopTruck(true, v);
    if (Button* b = btnOut.get()) b->interactable = true;
    ShowTruckCanvas(false);
    // With a capacity of 300, 180 in the tank and a price of 6, the total is 120 x 6 = 720.
    float total = v ? (v->fuelTankCapacity - v->fuelTank) * cLitro : 0;
    if (Text* t = lValorOut.get()) t->text = "Valor por litro: " + FormatNumber(cLitro, "C");
    if (Text* t = totalValorOut.get()) t->text = "Total: " + FormatNumber(total, "C");
    if (Button* b = turnOffEngine.get()) b->gameObject().SetActive(false);
    if (Button* b = btnOut.get()) {
        b->gameObject().SetActive(true);
        // Drops the handler of the previous visit; otherwise one click would start a fill for
        // every total shown so far.
        b->onClick.Clear();
        BindClick(b, this, [total](PostoSystem& s) { s.StartRoutine(s.Abastecer(total)); });
    }
}

float PostoSystem::CurrentLitroPrice() const {
    for (const Postos& p : postos)
        if (p.ponto && p.ponto->activeSelf()) return p.cLitro;
    return 0;
}

// [SECTION] Filling
Routine PostoSystem::Abastecer(float valor) {
    if (DinheiroManager* ledger = DinheiroManager::Instance.get()) ledger->Remover(valor, "Gasto");
    if (Text* t = totalValorOut.get()) t->text = "Abastecendo...";
    AudioSource* sound = audioSource.get();
    if (sound && abastecimentoClip) {
        sound->clip = abastecimentoClip;
        sound->Play();
    }
    // Held as a Ref and read again on each pass, so a vehicle that disappears between frames ends
    // the loop.
    Ref<VehicleController> vehicle = Vehicle();
    while (VehicleController* v = vehicle.get()) {
        // For a capacity of 300, pouring goes on at 299.4 and stops from 299.5.
        if (!(v->fuelTank + kMargemCheioL < v->fuelTankCapacity)) break;
        // A frame of 0.02 s adds 0.8 litres; the minimum keeps the last step from overfilling the
        // tank.
        v->fuelTank = std::min(v->fuelTankCapacity,
                               v->fuelTank + world().time().deltaTime * kLitrosPorSegundo);
        // Repeated every frame because UpdateMenu makes this button clickable again if it runs
        // during a fill.
        if (Button* b = btnOut.get()) b->interactable = false;
        if (Button* b = closeBtn.get()) b->interactable = false;
        co_await NextFrame{};
    }
    if (AudioSource* s = audioSource.get()) s->Stop();
    // Only the close button is restored here; btnOut stays disabled until the next UpdateMenu.
    if (Button* b = closeBtn.get()) b->interactable = true;
    if (Text* t = totalValorOut.get()) t->text = "Tanque Cheio!";
    co_await WaitSeconds{2};
    if (GameObject* c = canvas.get()) c->SetActive(false);
    ShowTruckCanvas(true);
    // Looked up afresh, since the player's vehicle may have changed during the wait.
    StopTruck(false, Vehicle());
}

void PostoSystem::Close() {
    StopTruck(false, Vehicle());
    ShowTruckCanvas(true);
    if (GameObject* c = canvas.get()) c->SetActive(false);
}

void PostoSystem::StopTruck(bool stop, VehicleController* vehicle) {
    // Releasing also lets go of a vehicle held before (the player may have changed vehicle).
    if (VehicleController* held = frozen_.get(); !stop && held && held != vehicle)
        if (Rigidbody* rb = held->rigidbody()) rb->constraints = RigidbodyConstraints::None;
    // Cleared before the null test below, so a release without a current vehicle still forgets the
    // held one. It must come after the block above, which needs the old value.
    if (!stop) frozen_ = nullptr;
    if (!vehicle) return;
    // Releasing sets None, which also removes constraints that other code placed on the body.
    if (Rigidbody* rb = vehicle->rigidbody())
        rb->constraints = stop ? RigidbodyConstraints::FreezeAll : RigidbodyConstraints::None;
    if (stop) frozen_ = vehicle;
}

void PostoSystem::OnDisable() {
    // A station that holds no vehicle leaves the panel and the driving controls untouched.
    if (VehicleController* v = frozen_.get()) {
        StopTruck(false, v);
        ShowTruckCanvas(true);
        if (GameObject* c = canvas.get()) c->SetActive(false);
    }
}

// [SECTION] Empty tank
void PostoSystem::FixedUpdate() {
    VehicleController* v = Vehicle();
    // Compares with exactly 0, so the smallest remainder keeps the panel from opening.
    if (!v || v->fuelTank != 0) return;
    if (GameObject* panel = emergencyFuel.get(); panel && !panel->activeSelf())
        panel->SetActive(true);
    // Refreshed on each step while the tank is empty, as an ad can become ready after the panel
    // opened.
    if (Button* ad = btnEmergencyAds.get()) ad->interactable = AdManager::IsRewardedReady();
}

void PostoSystem::EmergencyFuelRefil() {
    // Capped at the capacity: 0 litres becomes 100, or 80 in a tank that holds only 80. Fuel goes
    // in before the panel is hidden, because FixedUpdate reopens it while the tank reads 0.
    if (VehicleController* v = Vehicle())
        v->fuelTank = std::min(v->fuelTankCapacity, v->fuelTank + kLitrosEmergencia);
    if (GameObject* panel = emergencyFuel.get()) panel->SetActive(false);
}

void PostoSystem::EmergencyFuelRefilAD() {
    if (!AdManager::IsRewardedReady()) return;
    Ref<PostoSystem> self(this);
    // The reward can arrive after the station is gone, hence the Ref instead of a bare pointer.
    AdManager::ShowRewarded([self] {
        if (PostoSystem* s = self.get()) s->EmergencyFuelRefil();
    });
}

}  // namespace boleia
