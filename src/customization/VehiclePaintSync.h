// VehiclePaintSync: a networked truck's paint addresses for every player in the room. The
// owner sends its stored addresses when the truck spawns; the server keeps every owner's latest
// address per slot (savedSkins) and replays the whole table to each client whose truck copies
// spawn. Only addresses travel; every device fetches (or takes from its cache) the pictures.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "customization/VehiclePaintManager.h"
#include "platform/net/network_behaviour.h"

namespace boleia {

class VehiclePaintSync : public net::NetworkBehaviour {
public:
    Ref<VehiclePaintManager> paint;  // the same truck's slots, taken when created

    // Server side: owner client id -> save name -> address. One per process.
    static std::map<uint64_t, std::map<std::string, std::string>>& savedSkins();

    net::ServerRpc<std::string, std::string> SendSkinServerRpc{this, &VehiclePaintSync::OnSendSkin,
                                                               net::RequireOwnership::Yes};
    net::ServerRpc<> RequestAllSkinsServerRpc{this, &VehiclePaintSync::OnRequestAllSkins,
                                              net::RequireOwnership::No};
    net::ClientRpc<uint64_t, std::string, std::string> ApplySkinClientRpc{
        this, &VehiclePaintSync::OnApplySkin};
    net::ClientRpc<uint64_t, std::string, std::string, uint64_t> SendSkinToClientRpc{
        this, &VehiclePaintSync::OnSendSkinToClient};

    void Awake() override;
    void OnNetworkSpawn() override;

    // Paints a slot here and sends it to the others (owner's truck only).
    void SetAndSync(const std::string& slotName, const std::string& url);
    // Applies a received address to the first truck of `ownerId` in the scene.
    void ApplyOnCorrectObject(uint64_t ownerId, const std::string& saveName,
                              const std::string& url);

    BOLEIA_FIELDS(VehiclePaintSync, paint, savedSkins(), SendSkinServerRpc,
                  RequestAllSkinsServerRpc, ApplySkinClientRpc, SendSkinToClientRpc)

private:
    void OnSendSkin(std::string saveName, std::string url, const net::ServerRpcParams& p);
    void OnRequestAllSkins(const net::ServerRpcParams& p);
    void OnApplySkin(uint64_t ownerId, std::string saveName, std::string url);
    void OnSendSkinToClient(uint64_t ownerId, std::string saveName, std::string url,
                            uint64_t targetClientId);
};

}  // namespace boleia
