// CargaSyncAuto: which of a trailer's load models is shown, the same on every copy. The owner
// publishes the position of its first active model (-1: none); every other copy shows exactly
// the model at the published position (a position outside the list hides them all).
#pragma once

#include <vector>

#include "platform/net/network_behaviour.h"

namespace boleia {

class CargaSyncAuto : public net::NetworkBehaviour {
public:
    std::vector<Ref<GameObject>> objetosCarga;
    net::NetworkVariable<int> indiceAtivo{this, -1, net::NetworkVariableReadPermission::Everyone,
                                          net::NetworkVariableWritePermission::Owner};
    int ultimoCheck = -1;

    void OnNetworkSpawn() override;
    void OnNetworkDespawn() override;
    void Update() override;
    void Aplicar(int indice);

    BOLEIA_FIELDS(CargaSyncAuto, objetosCarga, indiceAtivo, ultimoCheck)
};

}  // namespace boleia
