// VehiclePaintSync: paint addresses through the server, replayed to late joiners.
#include "customization/VehiclePaintSync.h"

#include "core/Prefs.h"
#include "platform/core/log.h"
#include "platform/net/network_manager.h"
#include "platform/web/web.h"

namespace boleia {

std::map<uint64_t, std::map<std::string, std::string>>& VehiclePaintSync::savedSkins() {
    static std::map<uint64_t, std::map<std::string, std::string>> table;
    return table;
}

void VehiclePaintSync::Awake() {
    if (!paint) paint = GetComponent<VehiclePaintManager>();
}

void VehiclePaintSync::OnNetworkSpawn() {
    if (!paint) paint = GetComponent<VehiclePaintManager>();
    if (IsOwner() && paint) {
        Store& store = Prefs();
        for (const VehiclePaintManager::PaintSlot& slot : paint->slots) {
            const std::string save = VehiclePaintManager::EffectiveSaveName(slot);
            const std::string key = std::string(VehiclePaintManager::kKeyPrefix) + save;
            if (store.HasKey(key)) SendSkinServerRpc(save, store.GetString(key));
        }
    }
    if (IsClient() && !IsServer()) RequestAllSkinsServerRpc();
}

void VehiclePaintSync::SetAndSync(const std::string& slotName, const std::string& url) {
    if (!IsOwner()) return;
    VehiclePaintManager::PaintSlot* slot = paint ? paint->FindSlot(slotName) : nullptr;
    if (!slot) {
        Log::Warning("[PAINT] Slot não encontrado no SetAndSync");
        return;
    }
    const std::string save = VehiclePaintManager::EffectiveSaveName(*slot);
    paint->SetSkin(slotName, url);
    // Only an address this device would store goes to the others.
    if (!url.empty() && web::CheckAddress(url, web::Limits(world())).empty())
        SendSkinServerRpc(save, url);
}

void VehiclePaintSync::OnSendSkin(std::string saveName, std::string url,
                                  const net::ServerRpcParams&) {
    // The owner as the layer knows it (the call is refused from anyone else), never an argument.
    const uint64_t owner = OwnerClientId();
    savedSkins()[owner][saveName] = url;
    ApplySkinClientRpc(owner, saveName, url);
}

void VehiclePaintSync::OnRequestAllSkins(const net::ServerRpcParams& p) {
    const uint64_t sender = p.Receive.SenderClientId;
    for (const auto& [owner, skins] : savedSkins())
        for (const auto& [saveName, url] : skins) SendSkinToClientRpc(owner, saveName, url, sender);
}

void VehiclePaintSync::OnApplySkin(uint64_t ownerId, std::string saveName, std::string url) {
    ApplyOnCorrectObject(ownerId, saveName, url);
}

void VehiclePaintSync::OnSendSkinToClient(uint64_t ownerId, std::string saveName, std::string url,
                                          uint64_t targetClientId) {
    net::NetworkManager* nm = GetNetworkManager();
    if (!nm || nm->LocalClientId() != targetClientId) return;
    ApplyOnCorrectObject(ownerId, saveName, url);
}

void VehiclePaintSync::ApplyOnCorrectObject(uint64_t ownerId, const std::string& saveName,
                                            const std::string& url) {
    // A player owns a truck and the job trailer it tows, both painted: the address goes to the
    // first of that owner's objects that has a slot of this save name.
    for (VehiclePaintSync* sync : world().FindObjectsOfType<VehiclePaintSync>()) {
        if (!sync->IsSpawned() || sync->OwnerClientId() != ownerId) continue;
        if (VehiclePaintManager* m = sync->paint.get())
            for (const VehiclePaintManager::PaintSlot& slot : m->slots)
                if (VehiclePaintManager::EffectiveSaveName(slot) == saveName) {
                    m->ApplySkin(slot.slotName, url);
                    return;
                }
    }
}

}  // namespace boleia
