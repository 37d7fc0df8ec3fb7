// CargaSyncAuto: the shown load model, published by the owner.
#include "replication/CargaSyncAuto.h"

namespace boleia {

void CargaSyncAuto::OnNetworkSpawn() {
    indiceAtivo.OnValueChanged.Subscribe(this, [this](int, int now) {
        if (!IsOwner()) Aplicar(now);
    });
    // The owner's own models are what it publishes: applying the initial -1 there would hide
    // the load it was built with before it is ever published.
    if (!IsOwner()) Aplicar(indiceAtivo.Value());
}

void CargaSyncAuto::OnNetworkDespawn() {
    indiceAtivo.OnValueChanged.Unsubscribe(this);
}

void CargaSyncAuto::Update() {
    if (!IsSpawned() || !IsOwner()) return;
    int local = -1;
    for (size_t i = 0; i < objetosCarga.size(); ++i)
        if (GameObject* o = objetosCarga[i].get(); o && o->activeSelf()) {
            local = int(i);
            break;
        }
    if (local != ultimoCheck) {
        ultimoCheck = local;
        indiceAtivo = local;
    }
}

void CargaSyncAuto::Aplicar(int indice) {
    for (size_t i = 0; i < objetosCarga.size(); ++i)
        if (GameObject* o = objetosCarga[i].get()) o->SetActive(int(i) == indice);
}

}  // namespace boleia
