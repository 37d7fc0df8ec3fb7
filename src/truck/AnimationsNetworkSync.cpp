// AnimationsNetworkSync: toggles of animated parts on every copy, and the late joiner's catch-up.
#include "truck/AnimationsNetworkSync.h"

#include <algorithm>

#include "platform/net/network_manager.h"
#include "platform/net/network_object.h"
#include "truck/AnimationsController.h"

namespace boleia {

void AnimationsNetworkSync::Awake() {
    if (!controller) controller = GetComponent<AnimationsController>();
}

void AnimationsNetworkSync::RequestToggleAnimation(int index) {
    AnimationsController* c = controller.get();
    if (!c || !c->CanUse(index)) return;
    net::NetworkManager* manager = net::NetworkManager::Singleton();
    const bool online = manager && manager->IsListening() && GetNetworkObject() && IsSpawned();
    if (!online) {
        c->StartRoutine(c->Play(index));
        return;
    }
    if (IsOwner()) ToggleServerRpc(index);
}

void AnimationsNetworkSync::OnNetworkSpawn() {
    if (IsOwner() || IsServer()) return;
    if (net::NetworkManager* manager = GetNetworkManager())
        RequestSyncServerRpc(manager->LocalClientId());
}

void AnimationsNetworkSync::OnToggleServer(int index) {
    ToggleClientRpc(index);
}

void AnimationsNetworkSync::OnToggleClient(int index) {
    if (AnimationsController* c = controller.get()) c->ToggleFromNetwork(index);
}

void AnimationsNetworkSync::OnRequestSync(uint64_t requesterId) {
    AnimationsController* c = controller.get();
    if (!c) return;
    std::vector<bool> estados = c->States();
    SendFullSyncClientRpc.Send(net::ClientRpcParams::To({requesterId}), std::move(estados));
}

void AnimationsNetworkSync::OnFullSync(std::optional<std::vector<bool>> estados) {
    if (!estados || IsServer()) return;
    StartRoutine(ApplyFullSync(std::move(*estados)));
}

// The reply can beat the capture of the rest poses (the first frame after spawn); it waits
// for it rather than being lost, or the late joiner would see open doors closed.
Routine AnimationsNetworkSync::ApplyFullSync(std::vector<bool> estados) {
    co_await WaitUntil{[this] {
        AnimationsController* c = controller.get();
        return !c || c->pivotCaptured;
    }};
    AnimationsController* c = controller.get();
    if (!c) co_return;
    const size_t n = std::min(estados.size(), c->animations.size());
    for (size_t i = 0; i < n; ++i)
        if (estados[i] && !c->animations[i].isActive) c->ToggleFromNetwork(int(i));
}

}  // namespace boleia
