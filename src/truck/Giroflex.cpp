// Giroflex: beacon states, the beacon button and the replicated state.
#include "truck/Giroflex.h"

#include "platform/net/network_manager.h"

namespace boleia {

void Giroflex::Start() {
    net::NetworkManager* m = net::NetworkManager::Singleton();
    // A vehicle without a network object (placed locally in a running room) works as offline.
    isOffline = !m || !m->IsListening() || !GetNetworkObject();
    if (isOffline || IsOwner()) BindButton();
    if (!isOffline) {
        if (!IsOwner() && IsSpawned())
            if (Button* b = btnGiroflex.get()) b->gameObject().SetActive(false);
        return;
    }
    AplicarEstado(estadoLocal);
}

void Giroflex::BindButton() {
    if (!mobileButtons) mobileButtons = FindObjectOfType<MobileButtons>(true);
    if (!btnGiroflex && mobileButtons) btnGiroflex = mobileButtons->btnGiroflex;
    Button* b = btnGiroflex.get();
    if (!b) return;
    b->gameObject().SetActive(true);
    b->onClick.Clear();
    BindClick(b, this, [](Giroflex& g) { g.ToggleEstado(); });
}

void Giroflex::OnNetworkSpawn() {
    isOffline = false;
    estado.OnValueChanged.Subscribe(this, [this](int, int now) { AplicarEstado(now); });
    sireneAtiva.OnValueChanged.Subscribe(this, [this](bool, bool now) { AplicarSirene(now); });
    if (IsOwner()) {
        sireneAtiva = SireneUsable();
        BindButton();
    } else if (btnGiroflex) {
        btnGiroflex->gameObject().SetActive(false);  // another player's beacon is theirs
    }
    AplicarSirene(sireneAtiva.Value());
    AplicarEstado(estado.Value());
}

void Giroflex::OnNetworkDespawn() {
    estado.OnValueChanged.Unsubscribe(this);
    sireneAtiva.OnValueChanged.Unsubscribe(this);
}

void Giroflex::ToggleEstado() {
    if (isOffline) {
        if (!SireneUsable()) return;
        estadoLocal = (estadoLocal + 1) % 3;
        AplicarEstado(estadoLocal);
        return;
    }
    if (!IsOwner()) return;
    // The owner publishes whether its beacon is fitted before anything else: a hidden beacon
    // goes dark on every copy, and the state does not move.
    sireneAtiva = SireneUsable();
    if (sireneAtiva.Value()) estado = (estado.Value() + 1) % 3;
}

void Giroflex::StopSound() {
    if (somRoutine_) StopRoutine(somRoutine_);
}

void Giroflex::AplicarEstado(int e) {
    bool lights = false;
    if (SireneUsable()) {
        StopSound();
        if (e == 2) {
            if (giroFlex) giroFlex->SetActive(true);
            somRoutine_ = StartRoutine(SomDepois());
            return;
        }
        if (e != 0 && e != 1) return;
        lights = e == 1;
    }
    if (giroFlex) giroFlex->SetActive(lights);
    if (audioGiroflex) audioGiroflex->SetActive(false);
}

Routine Giroflex::SomDepois() {
    if (audioGiroflex) audioGiroflex->SetActive(false);
    co_await WaitSeconds{delaySom};
    if (sireneObjeto && sireneObjeto->activeSelf() && audioGiroflex) audioGiroflex->SetActive(true);
}

void Giroflex::AplicarSirene(bool visible) {
    if (sireneObjeto) sireneObjeto->SetActive(visible);
    if (visible) return;
    StopSound();
    if (giroFlex) giroFlex->SetActive(false);
    if (audioGiroflex) audioGiroflex->SetActive(false);
}

}  // namespace boleia
