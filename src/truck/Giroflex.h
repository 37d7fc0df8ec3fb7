// Giroflex: the roof beacon. Three states cycled by the beacon button of the mobile controls:
// 0 off, 1 rotating lights, 2 lights and, `delaySom` seconds later, the siren. Offline the
// state lives in `estadoLocal`; online the owner writes the replicated "estado" and
// "sireneAtiva" (whether its beacon model is fitted) and every copy applies their changes, so
// other players and late joiners see the beacon as the owner has it. While the beacon model
// (`sireneObjeto`) is hidden the beacon cannot be used and stays dark.
#pragma once

#include "controls/MobileButtons.h"
#include "platform/net/network_behaviour.h"
#include "platform/ui/ui.h"

namespace boleia {

class Giroflex : public net::NetworkBehaviour {
public:
    Ref<MobileButtons> mobileButtons;  // found at start when empty
    Ref<Button> btnGiroflex;           // mobileButtons.btnGiroflex
    Ref<GameObject> sireneObjeto;      // the beacon model
    Ref<GameObject> giroFlex;          // the rotating lights
    Ref<GameObject> audioGiroflex;     // the siren's sound object
    float delaySom = 0.15f;            // s before the siren starts

    net::NetworkVariable<int> estado{this, 0, net::NetworkVariableReadPermission::Everyone,
                                     net::NetworkVariableWritePermission::Owner};
    net::NetworkVariable<bool> sireneAtiva{this, true, net::NetworkVariableReadPermission::Everyone,
                                           net::NetworkVariableWritePermission::Owner};
    int estadoLocal = 0;  // the state while offline
    bool isOffline = true;

    // The beacon button's action: the next state (0, 1, 2, 0 ...).
    void ToggleEstado();
    // What this copy shows now: 0 off, 1 lights, 2 lights and siren.
    int estadoAtual() const { return isOffline ? estadoLocal : estado.Value(); }

    void Start() override;
    void OnNetworkSpawn() override;
    void OnNetworkDespawn() override;

    BOLEIA_FIELDS(Giroflex, mobileButtons, btnGiroflex, sireneObjeto, giroFlex, audioGiroflex,
                  delaySom, estado, sireneAtiva, estadoLocal, isOffline, estadoAtual())

private:
    void BindButton();
    void AplicarEstado(int e);
    void AplicarSirene(bool visible);
    void StopSound();
    bool SireneUsable() const { return !sireneObjeto || sireneObjeto->activeSelf(); }
    Routine SomDepois();
    RoutineHandle somRoutine_;
};

}  // namespace boleia
