// TrailerOwnershipColliders: a job trailer online. Only its owner's copy is a physical body
// (colliders on, dynamic, its owner-only scripts on: the trailer component and the coupling);
// every other copy is a kinematic shell without colliders, tagged "Ghost", that the network
// transform moves.
// On those copies it spins the wheel models from the owner truck's speed, puts each wheel at
// the world height the owner measures, shows the support legs while the owner's truck reports
// itself uncoupled, and ties the trailer's lamps to the owner's truck once it is coupled.
// Offline the trailer behaves as the owner's.
//
// A wheel's height travels as its world height above the trailer's own origin, so that it
// changes with the suspension, not with every slope of the road: it goes at most once per
// network tick, when a wheel moved 5 mm or a second has passed, and each copy puts the wheel
// at its own trailer's height plus that. Heights are checked like every received value (finite
// only, cut to the local wheel count).
#pragma once

#include <optional>
#include <vector>

#include "platform/net/network_behaviour.h"
#include "platform/physics/physics.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle/vehicle_trailer.h"
#include "replication/RemoteValues.h"
#include "truck/Luzes.h"

namespace boleia {

class TrailerOwnershipColliders : public net::NetworkBehaviour {
public:
    std::vector<Ref<Behaviour>> enableScripts;   // on only on the owner's copy
    std::vector<Ref<Behaviour>> DisableScripts;  // on only on the other copies
    std::vector<Ref<BoxCollider>> colls;
    std::vector<Ref<Rigidbody>> rbs;
    Ref<VehicleController> caminhaoDoDono;
    Ref<VehicleTrailer> trailer;
    std::vector<Ref<Transform>> rodas;  // wheel models, in the trailer component's wheel order
    float wheelRadius = 0.45f;
    float wheelRotation = 0;
    bool eMeu = false;
    bool Offline = false;
    bool Engatado = false;
    std::vector<float> wheelWorldY;  // over the trailer's origin (see the top)
    std::vector<Ref<Luzes>> luzes;

    using RW = net::NetworkVariableWritePermission;
    using RR = net::NetworkVariableReadPermission;
    net::NetworkVariable<float> syncedSpeed{this, 0.f, RR::Everyone, RW::Owner};
    net::NetworkVariable<int> syncedDirection{this, 1, RR::Everyone, RW::Owner};

    using Heights = std::optional<std::vector<float>>;
    net::ServerRpc<Heights> SendWheelHeightServerRpc{
        this, &TrailerOwnershipColliders::OnWheelHeightServer, net::RequireOwnership::Yes};
    net::ClientRpc<Heights> SendWheelHeightClientRpc{
        this, &TrailerOwnershipColliders::OnWheelHeightClient};

    void Awake() override;
    void Start() override;
    void OnNetworkSpawn() override;
    void LateUpdate() override;

    // Colliders, bodies and scripts as the owner (true) or another player's copy (false).
    void SwitchColliders(bool owner);
    void OwnerStep();
    void RemoteStep(float dt);

    BOLEIA_FIELDS(TrailerOwnershipColliders, enableScripts, DisableScripts, colls, rbs,
                  caminhaoDoDono, trailer, rodas, wheelRadius, wheelRotation, eMeu, Offline,
                  Engatado, wheelWorldY, luzes, syncedSpeed, syncedDirection)

private:
    void OnWheelHeightServer(Heights values);
    void OnWheelHeightClient(Heights values);
    VehicleController* FindOwnerTruck() const;
    void LookForOwnerTruck();
    double lookedForTruck_ = -1e9;

    std::vector<float> sentY_;
    double lastHeightsAt_ = -1e9;
    std::vector<float> received_;
    bool haveHeights_ = false;
    bool heightsWarned_ = false;
    RemoteFloat speed_;
};

}  // namespace boleia
