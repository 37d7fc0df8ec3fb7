// TruckDriverSkinSync: the driver's skin through the server's table.
#include "customization/TruckDriverSkinSync.h"

#include "core/Prefs.h"
#include "platform/net/network_manager.h"

namespace boleia {

// The function-local static is created on first call and shared by every truck in the process.
std::map<uint64_t, std::string>& TruckDriverSkinSync::savedSkins() {
    static std::map<uint64_t, std::string> table;
    return table;
}

void TruckDriverSkinSync::OnNetworkSpawn() {
    // The owner announces its stored address first; a host then skips the replay request, since
    // the table is already in its own process.
    if (IsOwner() && Prefs().HasKey(KEY)) SendSkinServerRpc(Prefs().GetString(KEY));
    if (IsClient() && !IsServer()) RequestSkinServerRpc();
}

void TruckDriverSkinSync::OnSendSkin(std::string url) {
    const uint64_t owner = OwnerClientId();  // as the layer knows it, never from the arguments
    // A later address replaces the earlier one: if owner 3 sends A and then B, a newcomer is sent
    // only B.
    savedSkins()[owner] = url;
    ApplySkinClientRpc(owner, url);
}

// Sends one call per table entry, each carrying the requester's id, which OnSendSkinToClient
// compares so that other clients ignore it.
void TruckDriverSkinSync::OnRequestSkin(const net::ServerRpcParams& p) {
    for (const auto& [owner, url] : savedSkins())
        SendSkinToClientRpc(owner, url, p.Receive.SenderClientId);
}

void TruckDriverSkinSync::OnApplySkin(uint64_t ownerId, std::string url) {
    ApplyOnCorrectTruck(ownerId, url);
}

void TruckDriverSkinSync::OnSendSkinToClient(uint64_t ownerId, std::string url,
                                             uint64_t targetClientId) {
    net::NetworkManager* nm = GetNetworkManager();
    if (nm && nm->LocalClientId() == targetClientId) ApplyOnCorrectTruck(ownerId, url);
}

// The call may arrive on a different truck from the owner's, so the scene is searched; with no
// spawned match the address is dropped.
void TruckDriverSkinSync::ApplyOnCorrectTruck(uint64_t ownerId, const std::string& url) {
    for (TruckDriverSkinSync* t : world().FindObjectsOfType<TruckDriverSkinSync>())
        if (t->IsSpawned() && t->OwnerClientId() == ownerId) {
            if (t->driverSkin) t->driverSkin->ApplySkin(url);
            return;
        }
}

}  // namespace boleia
