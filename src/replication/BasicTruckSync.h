// BasicTruckSync: what makes another player's truck look and sound driven. The owner's copy
// publishes, after every frame's updates, its steering, speed and direction of travel, engine
// rpm and running state, lamps (low and high beams, brake, reverse, indicators), coupling flag
// and horn as replicated values, and the height of each wheel over a wheel-height call that the
// server relays to every client. Every other copy spins and steers its wheel models from them,
// puts each wheel at the owner's height and hands the rest to its vehicle controller, whose
// lamps and engine sound then follow. A copy marked `isTrailer` only applies.
//
// Wire indicator code: 0 off, 1 left, 2 right, 3 all four; the controller counts 0 off,
// 1 right, 2 left, 3 all. Wheel heights: every drive wheel in order, then every steer wheel.
// Each wheel model hangs under its wheel mount (the wheel collider's object), and a mount's
// local height is what the suspension panel moves: a raised axle is its mounts moved up. The
// heights call carries first those mount heights (`wheelY`, in the order above), then, in the
// same order, each model's own local height under its mount, which is where the driving
// package draws the wheel along its suspension travel. A receiver that knows only the first
// half drops the rest, as it drops any surplus; remote copies put both back, so another
// player's raised axle hangs in the air and a loaded axle sits on its springs. Until the first
// call comes, a copy keeps its template's heights.
//
// Received values are checked first: a non-finite number is refused (logged once, last good
// value kept), steering is held to -1..1, a heights array longer than this truck's is cut.
// Heights go at most once per network tick, when a wheel moved 5 mm or more or a second has
// passed since the last call, so a truck standing still costs almost nothing.
#pragma once

#include <optional>
#include <vector>

#include "platform/net/network_behaviour.h"
#include "platform/physics/physics.h"
#include "platform/vehicle/vehicle_controller.h"
#include "replication/RemoteValues.h"

namespace boleia {

class BasicTruckSync : public net::NetworkBehaviour {
public:
    // Controller indicator state <-> wire code.
    static int IndicatorToWire(IndicatorsOn state);
    static IndicatorsOn IndicatorFromWire(int code);
    // Wheel spin in degrees for one frame: speeds under 0.1 m/s count as standing still.
    static float SpinDelta(float dt, float speed, float radius, int direction);

    static constexpr float kBrakeThreshold = 0.1f;
    static constexpr float kStillSpeed = 0.1f;
    static constexpr float kHeightStep = 0.005f;   // m a wheel must move to be sent again
    static constexpr float kHeightRefresh = 1.0f;  // s between calls of unchanged heights

    bool isTrailer = false;
    std::vector<Ref<Transform>> steerWheels;
    std::vector<Ref<Transform>> driveWheels;
    float wheelRadius = 0.45f;
    float steerAngleMax = 35;
    Ref<Rigidbody> rb;
    float wheelRotation = 0;
    std::vector<float> wheelY;

    using RW = net::NetworkVariableWritePermission;
    using RR = net::NetworkVariableReadPermission;
    net::NetworkVariable<float> syncedSteer{this, 0.f, RR::Everyone, RW::Owner};
    net::NetworkVariable<float> syncedSpeed{this, 0.f, RR::Everyone, RW::Owner};
    net::NetworkVariable<float> syncedRpm{this, 0.f, RR::Everyone, RW::Owner};
    net::NetworkVariable<int> syncedDirection{this, 1, RR::Everyone, RW::Owner};
    net::NetworkVariable<int> syncedIndicators{this, 0, RR::Everyone, RW::Owner};
    net::NetworkVariable<bool> syncLow{this, false, RR::Everyone, RW::Owner};
    net::NetworkVariable<bool> syncHigh{this, false, RR::Everyone, RW::Owner};
    net::NetworkVariable<bool> syncBrake{this, false, RR::Everyone, RW::Owner};
    net::NetworkVariable<bool> syncReverse{this, false, RR::Everyone, RW::Owner};
    net::NetworkVariable<bool> engatado{this, false, RR::Everyone, RW::Owner};
    net::NetworkVariable<bool> engineRunning{this, false, RR::Everyone, RW::Owner};
    net::NetworkVariable<bool> buzina{this, false, RR::Everyone, RW::Owner};

    using Heights = std::optional<std::vector<float>>;
    net::ServerRpc<Heights> SendWheelHeightServerRpc{this, &BasicTruckSync::OnWheelHeightServer,
                                                     net::RequireOwnership::Yes};
    net::ClientRpc<Heights> SendWheelHeightClientRpc{this, &BasicTruckSync::OnWheelHeightClient};

    void OnNetworkSpawn() override;
    void LateUpdate() override;

    // The two halves of a frame, public for tests.
    void Publish();
    void Apply(float dt);

    BOLEIA_FIELDS(BasicTruckSync, isTrailer, steerWheels, driveWheels, wheelRadius, steerAngleMax,
                  rb, wheelRotation, wheelY, syncedSteer, syncedSpeed, syncedRpm, syncedDirection,
                  syncedIndicators, syncLow, syncHigh, syncBrake, syncReverse, engatado,
                  engineRunning, buzina)

private:
    void OnWheelHeightServer(Heights heights);
    void OnWheelHeightClient(Heights heights);
    void MaybeSendHeights();

    // What goes in one heights call: `wheelY`, then `wheelTravel_`.
    Heights HeightsMessage() const;

    std::vector<float> wheelTravel_;                 // each model's local height under its mount
    bool haveHeights_ = false, haveTravel_ = false;  // a heights call has come
    std::vector<float> sentY_;
    double lastHeightsAt_ = -1e9;
    RemoteFloat steer_, speed_, rpm_;
    bool heightsWarned_ = false;
};

}  // namespace boleia
