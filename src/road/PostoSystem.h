// PostoSystem: a fuel station and its pump zones. A vehicle entering a zone gets the fuel panel:
// with the engine running it asks for the engine to be switched off; then it shows the price
// per litre and the total to fill the tank, freezes the vehicle, and the fill-up button debits
// the ledger ("Gasto") and pours 40 litres per second until the tank is within half a litre of
// full. Leaving the zone closes the panel and releases the vehicle at any time. When the tank
// of the player's vehicle is empty anywhere, the empty-tank panel offers 100 litres for a
// rewarded ad.
//
// One PostoSystem per station: the price of CurrentLitroPrice is the first active zone's, so
// the zones of one system share the station's price.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/world.h"
#include "platform/physics/physics.h"
#include "platform/ui/ui.h"
#include "road/ZoneVisitors.h"

namespace boleia {

class VehicleController;

// Added by the station to each pump zone: the player's vehicle (tagged "Truck") entering the
// zone runs `enter`, leaving it `exit`.
class PostoPoint : public Behaviour {
public:
    std::function<void()> enter;
    std::function<void()> exit;

    void OnTriggerEnter(Collider& other) override;
    void OnTriggerExit(Collider& other) override;
    bool WantsFrameHooks() const override { return false; }
    BOLEIA_FIELDS(PostoPoint, enter, exit)

private:
    ZoneVisitors inside_;
};

class PostoSystem : public Behaviour {
public:
    struct Postos {
        float cLitro = 0;       // reais per litre
        Ref<GameObject> ponto;  // the zone object, with a trigger collider
        BOLEIA_RECORD(cLitro, ponto)
    };

    static constexpr float kLitrosPorSegundo = 40;
    static constexpr float kMargemCheioL = 0.5f;  // "full": within this of the capacity
    static constexpr float kLitrosEmergencia = 100;

    std::vector<Postos> postos;
    Ref<GameObject> canvas;  // the fuel panel
    Ref<Text> lValorOut;
    Ref<Text> totalValorOut;
    Ref<Button> btnOut;
    Ref<Button> closeBtn;
    Ref<Button> turnOffEngine;
    Ref<GameObject> truckCanvas;  // the driving controls, hidden while the panel is in use
    Ref<AudioSource> audioSource;
    std::shared_ptr<AudioClip> abastecimentoClip;
    Ref<GameObject> emergencyFuel;
    Ref<Button> btnEmergencyAds;

    void EnableMenu(float cLitro);
    void UpdateMenu(float cLitro);
    void TurnOffEngine();
    float CurrentLitroPrice() const;
    Routine Abastecer(float valor);
    void Close();
    void StopTruck(bool stop, VehicleController* vehicle);
    void EmergencyFuelRefil();
    void EmergencyFuelRefilAD();

    void Start() override;
    void FixedUpdate() override;
    // A station switched off or gone mid-fill leaves no frozen vehicle and no hidden HUD.
    void OnDisable() override;
    BOLEIA_FIELDS(PostoSystem, postos, canvas, lValorOut, totalValorOut, btnOut, closeBtn,
                  turnOffEngine, truckCanvas, audioSource, abastecimentoClip, emergencyFuel,
                  btnEmergencyAds)

private:
    VehicleController* Vehicle() const;
    void ShowTruckCanvas(bool show);
    Ref<VehicleController> frozen_;  // the vehicle this station holds still
};

}  // namespace boleia
