// CharacterSkinSync: the player's character skin for everyone in the room, through a
// server-written replicated text (at most 509 bytes of UTF-8; a longer address is cut at a
// character boundary). A late joiner gets the current value with the spawn.
#pragma once

#include "customization/CharacterSkinManager.h"
#include "platform/net/network_behaviour.h"

namespace boleia {

class CharacterSkinSync : public net::NetworkBehaviour {
public:
    static constexpr const char* KEY = "PLAYER_SKIN";

    Ref<CharacterSkinManager> skinManager;
    net::NetworkVariable<net::FixedString512Bytes> netSkin{
        this, net::FixedString512Bytes(""), net::NetworkVariableReadPermission::Everyone,
        net::NetworkVariableWritePermission::Server};
    net::ServerRpc<std::string> SendSkinServerRpc{this, &CharacterSkinSync::OnSendSkin,
                                                  net::RequireOwnership::Yes};

    void Awake() override;
    void OnNetworkSpawn() override;
    std::string GetSyncedSkin() const { return netSkin.Value().str(); }

    BOLEIA_FIELDS(CharacterSkinSync, KEY, skinManager, netSkin, SendSkinServerRpc, GetSyncedSkin())

private:
    void OnSendSkin(std::string url);
};

}  // namespace boleia
