// OnlineObjectManager: offline and online set-up of a networked vehicle.
#include "online/OnlineObjectManager.h"

#include "core/GameNames.h"

namespace boleia {

namespace {

bool InOnlineWorld() {
    return names::IsActiveScene(names::kOnlineScene);
}

void SetAll(const std::vector<Ref<Behaviour>>& list, bool on) {
    for (const Ref<Behaviour>& b : list)
        if (Behaviour* behaviour = b.get()) behaviour->SetEnabled(on);
}

}  // namespace

// Online this runs alike on every copy, the owner's included: ownership is first asked in Start.
// The early return leaves both script lists untouched online, so the owner's scriptsToEnable come
// on in Start.
void OnlineObjectManager::Awake() {
    if (InOnlineWorld()) {
        for (const Ref<GameObject>& o : objectsToDisable)
            if (GameObject* part = o.get()) part->tag = std::string(names::kGhost);
        return;
    }
    SetAll(scriptsToDisable, false);
    SetAll(scriptsToEnable, true);
}

void OnlineObjectManager::Start() {
    if (!InOnlineWorld()) return;
    if (IsOwner()) {
        SetAll(scriptsToEnable, true);
        if (auto* body = GetComponent<Rigidbody>()) {
            // Must be set before SettleOwner starts, because that routine only clears the flag
            // again after kOwnerSettleSeconds.
            body->isKinematic = true;
            StartRoutine(SettleOwner());
        }
        return;
    }
    for (const Ref<GameObject>& o : objectsToDisable)
        if (GameObject* part = o.get()) {
            part->tag = std::string(names::kGhost);
            part->SetActive(false);
        }
    if (Rigidbody* cab = rbCab.get()) {
        // Motion is cleared before the body turns kinematic, so the cab keeps no leftover speed
        // from its spawn.
        cab->SetVelocity(Vector3(0));
        cab->SetAngularVelocity(Vector3(0));
        cab->isKinematic = true;
    }
    // A trigger reports overlaps but gives no collision response, so these boxes stop pushing
    // other bodies.
    for (BoxCollider* box : gameObject().GetComponentsInChildren<BoxCollider>(true))
        box->isTrigger = true;
    gameObject().tag = std::string(names::kGhost);
}

Routine OnlineObjectManager::SettleOwner() {
    co_await WaitSeconds{kOwnerSettleSeconds};
    // Looked up afresh after the wait, since the body seen in Start may be gone by then.
    if (auto* body = GetComponent<Rigidbody>()) body->isKinematic = false;
}

}  // namespace boleia
