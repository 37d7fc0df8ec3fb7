// TruckDriverSkinSync: the skin of the driver seated in a networked truck, for everyone in
// the room: the owner sends its address, the server keeps every owner's latest (savedSkins)
// and replays the table to clients as their truck copies spawn. The address travels whole.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "customization/CharacterSkinManager.h"
#include "platform/net/network_behaviour.h"

namespace boleia {

class TruckDriverSkinSync : public net::NetworkBehaviour {
public:
    static constexpr const char* KEY = "PLAYER_SKIN";

    Ref<CharacterSkinManager> driverSkin;                  // the driver model seated in this truck
    static std::map<uint64_t, std::string>& savedSkins();  // server: owner -> address

    net::ServerRpc<std::string> SendSkinServerRpc{this, &TruckDriverSkinSync::OnSendSkin,
                                                  net::RequireOwnership::Yes};
    net::ServerRpc<> RequestSkinServerRpc{this, &TruckDriverSkinSync::OnRequestSkin,
                                          net::RequireOwnership::No};
    net::ClientRpc<uint64_t, std::string> ApplySkinClientRpc{this,
                                                             &TruckDriverSkinSync::OnApplySkin};
    net::ClientRpc<uint64_t, std::string, uint64_t> SendSkinToClientRpc{
        this, &TruckDriverSkinSync::OnSendSkinToClient};

    void OnNetworkSpawn() override;
    void ApplyOnCorrectTruck(uint64_t ownerId, const std::string& url);

    BOLEIA_FIELDS(TruckDriverSkinSync, KEY, driverSkin, savedSkins(), SendSkinServerRpc,
                  RequestSkinServerRpc, ApplySkinClientRpc, SendSkinToClientRpc)

private:
    void OnSendSkin(std::string url);
    void OnRequestSkin(const net::ServerRpcParams& p);
    void OnApplySkin(uint64_t ownerId, std::string url);
    void OnSendSkinToClient(uint64_t ownerId, std::string url, uint64_t targetClientId);
};

}  // namespace boleia
