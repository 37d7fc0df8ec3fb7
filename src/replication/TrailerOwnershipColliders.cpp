// TrailerOwnershipColliders: owner-only physics of a job trailer, the look of its other copies.
#include "replication/TrailerOwnershipColliders.h"

#include <algorithm>
#include <cmath>

#include "core/GameNames.h"
#include "platform/net/network_manager.h"
#include "platform/net/network_object.h"
#include "replication/BasicTruckSync.h"

namespace boleia {

namespace {
// Gives a networked trailer one of two roles and keeps the copies in step with the owner's. Awake
// gathers the parts, OnNetworkSpawn settles the role in eMeu, and LateUpdate then runs OwnerStep
// or RemoteStep. The owner publishes its truck's speed and direction as network variables and
// sends wheel heights to the server, which passes them on to the clients. Other copies keep the
// last heights and apply them while the owner's truck reports the trailer coupled. Both steps need
// the owner's truck, which LookForOwnerTruck keeps seeking until found.
void SetAll(const std::vector<Ref<Behaviour>>& list, bool on) {
    for (const Ref<Behaviour>& b : list)
        if (Behaviour* behaviour = b.get()) behaviour->SetEnabled(on);
}
}  // namespace

void TrailerOwnershipColliders::Awake() {
    colls.clear();
    for (BoxCollider* c : gameObject().GetComponentsInChildren<BoxCollider>(true))
        colls.push_back(c);
    rbs.clear();
    for (Rigidbody* r : gameObject().GetComponentsInChildren<Rigidbody>(true)) rbs.push_back(r);
    luzes.clear();
    // Lamps are searched from the trailer component's object when that reference is set, otherwise
    // from this one.
    GameObject& lampsRoot = trailer ? trailer->gameObject() : gameObject();
    for (Luzes* l : lampsRoot.GetComponentsInChildren<Luzes>(true)) luzes.push_back(l);
    Offline = net::NetworkManager::Singleton() == nullptr;
}

void TrailerOwnershipColliders::Start() {
    if (Offline) SwitchColliders(true);  // the single-player trailer is the owner's
}

void TrailerOwnershipColliders::SwitchColliders(bool owner) {
    for (const Ref<BoxCollider>& c : colls)
        if (BoxCollider* box = c.get()) box->SetEnabled(owner);
    for (const Ref<Rigidbody>& r : rbs)
        if (Rigidbody* body = r.get()) body->isKinematic = !owner;
    SetAll(enableScripts, owner);
    SetAll(DisableScripts, !owner);
}

void TrailerOwnershipColliders::OnNetworkSpawn() {
    eMeu = OwnerClientId() == (GetNetworkManager() ? GetNetworkManager()->LocalClientId() : 0);
    SwitchColliders(eMeu);
    // Another player's trailer is a ghost here: depots, tolls and the coupling look for the
    // local player's vehicles only.
    if (!eMeu) gameObject().tag = std::string(names::kGhost);
    wheelWorldY.assign(rodas.size(), 0.f);
    caminhaoDoDono = FindOwnerTruck();
}

// Takes the first spawned object with this trailer's owner id that carries a VehicleController;
// null without a network manager or a match.
VehicleController* TrailerOwnershipColliders::FindOwnerTruck() const {
    net::NetworkManager* m = GetNetworkManager();
    if (!m) return nullptr;
    for (net::NetworkObject* o : m->SpawnedObjectsList())
        if (o->OwnerClientId() == OwnerClientId())
            if (auto* c = o->GetComponent<VehicleController>()) return c;
    return nullptr;
}

void TrailerOwnershipColliders::LateUpdate() {
    if (Offline || !IsSpawned()) return;
    if (eMeu)
        OwnerStep();
    else
        RemoteStep(time().deltaTime);
}

void TrailerOwnershipColliders::LookForOwnerTruck() {
    // The truck may come later than its trailer: looked for again at most once a second.
    if (caminhaoDoDono || time().unscaledTime - lookedForTruck_ < 1) return;
    // Stamped before the search, so a failed one also waits its second; the initial -1e9 lets the
    // first search run at once.
    lookedForTruck_ = time().unscaledTime;
    caminhaoDoDono = FindOwnerTruck();
}

void TrailerOwnershipColliders::OwnerStep() {
    LookForOwnerTruck();
    if (VehicleController* truck = caminhaoDoDono.get())
        if (Rigidbody* body = truck->GetComponent<Rigidbody>()) {
            const Vector3 v = body->velocity();
            syncedSpeed = glm::length(v);
            // Speed carries no sign, so direction travels apart: reversing at 3 gives 3 and -1,
            // and standing still gives 1.
            syncedDirection = glm::dot(v, truck->transform().forward()) >= 0 ? 1 : -1;
        }
    VehicleTrailer* t = trailer.get();
    if (!t) return;
    wheelWorldY.resize(t->wheels.size(), 0.f);
    for (size_t i = 0; i < t->wheels.size(); ++i)
        if (WheelCollider* wc = t->wheels[i].wheelCollider.get()) {
            Vector3 p;
            Quaternion q;
            wc->GetWorldPose(p, q);
            wheelWorldY[i] = p.y - transform().position().y;
        }
    net::NetworkManager* m = GetNetworkManager();
    const double now = time().time;
    // A tick rate of 30 gives about 0.033 s between sends; the floor of 1 prevents a division by
    // zero.
    const double period = 1.0 / double(m ? std::max<uint32_t>(m->networkConfig.TickRate, 1) : 30);
    if (now - lastHeightsAt_ < period) return;
    // A changed wheel count counts as movement, which forces the first send and keeps the loop
    // below inside sentY_.
    bool moved = sentY_.size() != wheelWorldY.size();
    for (size_t i = 0; !moved && i < wheelWorldY.size(); ++i)
        moved = std::abs(wheelWorldY[i] - sentY_[i]) >= BasicTruckSync::kHeightStep;
    if (!moved && now - lastHeightsAt_ < BasicTruckSync::kHeightRefresh) return;
    // Later heights are compared with the last ones sent, not the last frame's, so slow drift adds
    // up: 2 mm a tick passes the 5 mm step on the third.
    sentY_ = wheelWorldY;
    lastHeightsAt_ = now;
    SendWheelHeightServerRpc(Heights(wheelWorldY));
}

void TrailerOwnershipColliders::RemoteStep(float dt) {
    LookForOwnerTruck();
    VehicleController* truck = caminhaoDoDono.get();
    VehicleTrailer* t = trailer.get();
    if (!truck || !t) return;
    // Returning here leaves the wheels unspun and the lamps untied while uncoupled.
    if (!truck->trailerCoupled) {
        t->attached = false;
        t->SetLegsDown(true);
        return;
    }
    t->attached = true;
    t->SetLegsDown(false);
    if (!rodas.empty()) {
        const float speed = speed_.Accept(syncedSpeed.Value(), "syncedSpeed", gameObject().name);
        wheelRotation += BasicTruckSync::SpinDelta(dt, speed, wheelRadius, syncedDirection.Value());
        // Dropping whole turns keeps the float precise without a visible jump: 360010 becomes 10.
        wheelRotation = std::fmod(wheelRotation, 360.f * 1000.f);
        const Quaternion spin = glm::angleAxis(glm::radians(wheelRotation), Vector3(1, 0, 0));
        for (size_t i = 0; i < rodas.size(); ++i)
            if (Transform* w = rodas[i].get()) {
                w->localRotation = spin;
                if (haveHeights_ && i < received_.size()) {
                    Vector3 p = w->position();
                    // Reapplied each frame because the trailer's own height changes between
                    // messages.
                    p.y = transform().position().y + received_[i];
                    w->SetPosition(p);
                }
            }
    }
    // Engatado makes this run once, on the first coupled frame; a trailer that already has a
    // carController keeps it, and its lamps are left alone.
    if (!Engatado) {
        if (!t->carController) {
            t->carController = truck;
            for (const Ref<Luzes>& l : luzes)
                if (Luzes* lamp = l.get()) {
                    lamp->carController = truck;
                    lamp->isTrailer = false;  // follows that truck's lights directly
                }
        }
        Engatado = true;
    }
}

void TrailerOwnershipColliders::OnWheelHeightServer(Heights values) {
    SendWheelHeightClientRpc(std::move(values));
}

void TrailerOwnershipColliders::OnWheelHeightClient(Heights values) {
    // The owner measures its own wheels, so the relayed values are dropped on its copy.
    if (eMeu || IsOwner()) return;
    received_.resize(rodas.size(), 0.f);
    if (CopyFiniteHeights(values, received_) > 0 && !heightsWarned_) {
        heightsWarned_ = true;
        Log::Warning("[SYNC] Altura de roda inválida recebida para o reboque '" +
                     gameObject().name + "' (NaN ou infinito); ignorada.");
    }
    // An empty message switches the heights off, and RemoteStep then only spins the wheels.
    haveHeights_ = values.has_value();
    if (!haveHeights_) return;
    for (size_t i = 0; i < rodas.size() && i < values->size(); ++i)
        if (Transform* w = rodas[i].get()) {
            Vector3 p = w->position();
            p.y = transform().position().y + received_[i];
            w->SetPosition(p);
        }
}

}  // namespace boleia
