// PlayerIdentity: the replicated player name and its tag.
#include "replication/PlayerIdentity.h"

#include "core/Prefs.h"
#include "replication/PlayerNameUI.h"

namespace boleia {

void PlayerIdentity::OnNetworkSpawn() {
    // Only the owner may write playerName; on other peers it stays at the empty default until the
    // owner's value reaches them.
    if (IsOwner()) playerName = net::FixedString32Bytes(Prefs().GetString(NAME_KEY, kDefaultName));
    playerName.OnValueChanged.Subscribe(
        this,
        [this](const net::FixedString32Bytes&, const net::FixedString32Bytes&) { UpdateNameUI(); });
    // The handler covers later changes only, so the tag is set once here from whatever value is
    // already present.
    UpdateNameUI();
}

void PlayerIdentity::OnNetworkDespawn() {
    playerName.OnValueChanged.Unsubscribe(this);
}

void PlayerIdentity::UpdateNameUI() {
    PlayerNameUI* tag = gameObject().GetComponentInChildren<PlayerNameUI>(true);
    if (!tag) return;
    if (IsOwner()) {
        tag->Show(false);
        return;
    }
    tag->SetName(GetPlayerName());
    tag->Show(true);
}

}  // namespace boleia
