// CharacterSkinSync: the owner's address into netSkin, and netSkin onto every copy's model.
#include "customization/CharacterSkinSync.h"

#include "core/Prefs.h"
#include "platform/net/network_manager.h"

namespace boleia {

void CharacterSkinSync::Awake() {
    net::NetworkManager* nm = GetNetworkManager();
    if ((!nm || !nm->IsListening()) && skinManager && Prefs().HasKey(KEY))
        skinManager->ApplySkin(Prefs().GetString(KEY));  // an offline character
}

void CharacterSkinSync::OnNetworkSpawn() {
    netSkin.OnValueChanged.Subscribe(
        this, [this](const net::FixedString512Bytes&, const net::FixedString512Bytes& now) {
            if (skinManager) skinManager->ApplySkin(now.str());
        });
    if (!IsOwner()) {
        if (!netSkin.Value().IsEmpty() && skinManager)
            skinManager->ApplySkin(netSkin.Value().str());
    } else if (Prefs().HasKey(KEY)) {
        const std::string url = Prefs().GetString(KEY);
        if (skinManager) skinManager->ApplySkin(url);
        SendSkinServerRpc(url);
    }
}

void CharacterSkinSync::OnSendSkin(std::string url) {
    netSkin = net::FixedString512Bytes(url);  // cut to 509 bytes at a character boundary
}

}  // namespace boleia
