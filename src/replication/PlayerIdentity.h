// PlayerIdentity: the name a player typed in the menu, published by the owner of the player's
// network object (at most 29 bytes of UTF-8, cut on a whole character), shown to everybody
// else on the object's name tag. The owner never sees its own tag.
#pragma once

#include <string>

#include "platform/net/fixed_string.h"
#include "platform/net/network_behaviour.h"

namespace boleia {

class PlayerIdentity : public net::NetworkBehaviour {
public:
    static constexpr const char* NAME_KEY = "PLAYER_NAME";
    static constexpr const char* kDefaultName = "Jogador";

    net::NetworkVariable<net::FixedString32Bytes> playerName{
        this, net::FixedString32Bytes(""), net::NetworkVariableReadPermission::Everyone,
        net::NetworkVariableWritePermission::Owner};

    std::string GetPlayerName() const { return playerName.Value().str(); }
    void UpdateNameUI();

    void OnNetworkSpawn() override;
    void OnNetworkDespawn() override;

    BOLEIA_FIELDS(PlayerIdentity, playerName, GetPlayerName())
};

}  // namespace boleia
