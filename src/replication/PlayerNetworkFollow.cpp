// PlayerNetworkFollow: the owner copies its walker; the others show the proxy.
#include "replication/PlayerNetworkFollow.h"

#include "core/GameNames.h"
#include "replication/LocalWalker.h"

namespace boleia {

void PlayerNetworkFollow::ApplyAnimation(int state) {
    ProxyAnimator* a = animator.get();
    if (!a) return;
    a->SetBool("Idle", state == 0);
    a->SetBool("Walk", state == 1);
    a->SetBool("Dance", state == 2);
    a->SetBool("Run", state == 3);
}

void PlayerNetworkFollow::FindWalker() {
    lookedAt_ = time().unscaledTime;
    LocalWalker& w = LocalWalker::Current();
    GameObject* walker = w.walker.get();
    if (walker && &walker->world() != &world()) walker = nullptr;  // another test world's
    if (!walker) walker = world().FindWithTag(names::kPlayer);
    if (walker == &gameObject()) walker = nullptr;
    realPlayer = walker ? &walker->transform() : nullptr;
}

void PlayerNetworkFollow::OnNetworkSpawn() {
    eMeu = IsOwner();
    if (!eMeu) return;
    FindWalker();
    if (GameObject* v = visual.get()) v->SetActive(false);
}

void PlayerNetworkFollow::Update() {
    if (!IsSpawned()) return;
    if (eMeu) {
        // The walker may wake after the proxy: look again now and then until it is there.
        if (!realPlayer && time().unscaledTime - lookedAt_ > 1) FindWalker();
        Transform* real = realPlayer.get();
        if (!real) {
            // No walker on this device (still driving, or none in this world): nothing to show
            // the others, rather than a proxy standing at the origin.
            ativo = false;
            return;
        }
        transform().SetPositionAndRotation(real->position(), real->rotation());
        ativo = real->gameObject().activeSelf();
        LocalWalker& w = LocalWalker::Current();
        if (w.currentState && w.walker.get() == &real->gameObject()) animState = w.currentState();
        ApplyAnimation(animState.Value());
        return;
    }
    if (GameObject* v = visual.get())
        if (v->activeSelf() != ativo.Value()) v->SetActive(ativo.Value());
    ApplyAnimation(animState.Value());
}

}  // namespace boleia
