// BasicTruckSync: the owner publishes its truck's driven state; the other copies apply it.
#include "replication/BasicTruckSync.h"

#include <algorithm>
#include <cmath>

#include "core/GameNames.h"
#include "platform/net/network_manager.h"

namespace boleia {

// Mirrors a truck's driven state from its owner to the other copies. In LateUpdate the owner of a
// non-trailer copies controller, body and wheel values into network variables and sends wheel
// heights through a server RPC that relays them to clients; other copies, and trailers, write the
// received values back onto the wheels and controller. Heights sit in wheelY and wheelTravel_,
// measured on the owner and filled from messages elsewhere, with drive wheels before steer wheels
// on both sides. IndicatorToWire and IndicatorFromWire must stay inverses of each other.
int BasicTruckSync::IndicatorToWire(IndicatorsOn state) {
    switch (state) {
        case IndicatorsOn::Right:
            return 2;
        case IndicatorsOn::Left:
            return 1;
        case IndicatorsOn::All:
            return 3;
        default:
            return 0;
    }
}

IndicatorsOn BasicTruckSync::IndicatorFromWire(int code) {
    switch (code) {
        case 1:
            return IndicatorsOn::Left;
        case 2:
            return IndicatorsOn::Right;
        case 3:
            return IndicatorsOn::All;
        default:
            return IndicatorsOn::Off;
    }
}

// Gives the wheel rotation in degrees for one frame. A radius of 0.5 m makes a circumference of
// 3.14 m, so 10 m/s over 0.02 s turns 22.9 degrees, negated when direction is below 0.
float BasicTruckSync::SpinDelta(float dt, float speed, float radius, int direction) {
    const float s = speed < kStillSpeed ? 0.f : speed;
    const float circumference = radius * 2 * float(M_PI);
    // Written as a negated comparison so that a NaN radius also returns 0, as a radius near zero
    // does; wheelRotation accumulates, so a single NaN would stay in it for good.
    if (!(std::abs(circumference) > 1e-6f)) return 0;
    return dt * (s / circumference * 360.f) * float(direction >= 0 ? 1 : -1);
}

void BasicTruckSync::OnNetworkSpawn() {
    rb = GetComponent<Rigidbody>();
    wheelY.assign(steerWheels.size() + driveWheels.size(), 0.f);
    wheelTravel_.assign(wheelY.size(), 0.f);
    haveHeights_ = haveTravel_ = false;
    sentY_.clear();
    // Values written every frame go out once they have moved this far, and exactly once they
    // stop changing: receivers always end on the owner's value.
    syncedSteer.SendThreshold = 0.02f;
    syncedSpeed.SendThreshold = 0.05f;
    syncedRpm.SendThreshold = 25.f;
    // The local player's own vehicle is the one zones and services react to.
    if (IsOwner() && !isTrailer) gameObject().tag = std::string(names::kTruck);
}

void BasicTruckSync::LateUpdate() {
    if (!IsSpawned()) return;
    if (IsOwner() && !isTrailer)
        Publish();
    else
        Apply(time().deltaTime);
}

void BasicTruckSync::Publish() {
    VehicleController* c = GetComponent<VehicleController>();
    if (c) {
        syncedSteer = c->steerInput;
        syncedRpm = c->engineRPM;
        engineRunning = c->engineRunning;
    }
    if (Rigidbody* body = rb.get()) {
        const Vector3 v = body->velocity();
        syncedSpeed = glm::length(v);
        // The length has no sign, so the direction along forward travels separately; standing
        // still counts as forward.
        syncedDirection = glm::dot(v, transform().forward()) >= 0 ? 1 : -1;
    }
    if (c) {
        syncedIndicators = IndicatorToWire(c->indicatorsOn);
        syncBrake = c->brakeInput >= kBrakeThreshold;
        syncLow = c->lowBeamHeadLightsOn;
        syncHigh = c->highBeamHeadLightsOn;
        syncReverse = c->direction == -1;
        engatado = c->trailerCoupled;
        buzina = c->horn;
    }
    const size_t drive = driveWheels.size();
    wheelY.resize(drive + steerWheels.size(), 0.f);
    wheelTravel_.resize(wheelY.size(), 0.f);
    // Records two heights per wheel: that of the mount the wheel hangs from, and the wheel's own
    // within it.
    auto measure = [&](const Ref<Transform>& wheel, size_t index) {
        const Transform* w = wheel.get();
        const Transform* mount = w ? w->parent() : nullptr;
        if (!mount) return;  // a missing wheel keeps its previous entry
        wheelY[index] = mount->localPosition.y;
        wheelTravel_[index] = w->localPosition.y;
    };
    for (size_t i = 0; i < drive; ++i) measure(driveWheels[i], i);
    for (size_t j = 0; j < steerWheels.size(); ++j) measure(steerWheels[j], drive + j);
    MaybeSendHeights();
}

// Joins both lists into one message, mounts first: with 6 wheels, entries 0 to 5 are wheelY and 6
// to 11 are wheelTravel_. OnWheelHeightClient splits it at its own wheelY.size(), so both ends
// need the same wheel count.
BasicTruckSync::Heights BasicTruckSync::HeightsMessage() const {
    std::vector<float> all = wheelY;
    all.insert(all.end(), wheelTravel_.begin(), wheelTravel_.end());
    return all;
}

void BasicTruckSync::MaybeSendHeights() {
    net::NetworkManager* m = GetNetworkManager();
    const double now = time().time;
    // Allows at most one message per network tick: a TickRate of 30 gives 0.033 s. The max avoids
    // dividing by zero.
    const double period = 1.0 / double(m ? std::max<uint32_t>(m->networkConfig.TickRate, 1) : 30);
    if (now - lastHeightsAt_ < period) return;
    Heights message = HeightsMessage();
    // Compares with the last heights sent, not the last measured, so slow drift adds up and goes
    // out once it reaches kHeightStep.
    bool moved = sentY_.size() != message->size();
    for (size_t i = 0; !moved && i < message->size(); ++i)
        moved = std::abs((*message)[i] - sentY_[i]) >= kHeightStep;
    if (!moved && now - lastHeightsAt_ < kHeightRefresh) return;
    // Has to be copied before message is moved into the RPC below.
    sentY_ = *message;
    lastHeightsAt_ = now;
    SendWheelHeightServerRpc(std::move(message));
}

void BasicTruckSync::Apply(float dt) {
    const std::string& who = gameObject().name;
    const float speed = speed_.Accept(syncedSpeed.Value(), "syncedSpeed", who);
    wheelRotation += SpinDelta(dt, speed, wheelRadius, syncedDirection.Value());
    wheelRotation = std::fmod(wheelRotation, 360.f * 1000.f);  // the same angle, kept exact
    const Quaternion spin = glm::angleAxis(glm::radians(wheelRotation), Vector3(1, 0, 0));
    const size_t drive = driveWheels.size();
    auto height = [&](Transform& w, size_t index) {
        // Until the first message arrives the list holds the zeros from OnNetworkSpawn, which
        // would put the mounts at height 0.
        if (haveHeights_ && index < wheelY.size())
            if (Transform* mount = w.parent()) mount->localPosition.y = wheelY[index];
        if (haveTravel_ && index < wheelTravel_.size()) w.localPosition.y = wheelTravel_[index];
    };
    for (size_t i = 0; i < drive; ++i)
        if (Transform* w = driveWheels[i].get()) {
            w->localRotation = spin;
            height(*w, i);
        }
    VehicleController* c = GetComponent<VehicleController>();
    if (!c) return;
    const float steer =
        std::clamp(steer_.Accept(syncedSteer.Value(), "syncedSteer", who), -1.f, 1.f);
    const Quaternion yaw = glm::angleAxis(glm::radians(steer * steerAngleMax), Vector3(0, 1, 0));
    for (size_t j = 0; j < steerWheels.size(); ++j)
        if (Transform* w = steerWheels[j].get()) {
            // Spin applies first, about the axle, then yaw; the other order would tilt the
            // steering axis as the wheel rolls.
            w->localRotation = yaw * spin;
            height(*w, drive + j);
        }
    c->indicatorsOn = IndicatorFromWire(syncedIndicators.Value());
    // The brake travels as a flag, so any pedal at or above kBrakeThreshold arrives as full
    // braking.
    c->brakeInput = syncBrake.Value() ? 1.f : 0.f;
    c->lowBeamHeadLightsOn = syncLow.Value();
    c->highBeamHeadLightsOn = syncHigh.Value();
    c->direction = syncReverse.Value() ? -1 : 1;
    c->trailerCoupled = engatado.Value();
    c->engineRPM = std::max(0.f, rpm_.Accept(syncedRpm.Value(), "syncedRpm", who));
    c->engineRunning = engineRunning.Value();
    c->horn = buzina.Value();
    c->UpdateEngineSounds();
}

void BasicTruckSync::OnWheelHeightServer(Heights heights) {
    SendWheelHeightClientRpc(std::move(heights));
}

void BasicTruckSync::OnWheelHeightClient(Heights heights) {
    if (IsOwner() || !heights) return;
    int refused = CopyFiniteHeights(heights, wheelY);
    haveHeights_ = haveHeights_ || !heights->empty();
    if (heights->size() > wheelY.size()) {
        const std::vector<float> travel(heights->begin() + std::ptrdiff_t(wheelY.size()),
                                        heights->end());
        refused += CopyFiniteHeights(travel, wheelTravel_);
        haveTravel_ = true;
    }
    // The assignment inside the condition runs only when a warning is due, which limits it to one
    // per component.
    if (refused > 0 && !heightsWarned_ && (heightsWarned_ = true))
        Log::Warning("[SYNC] Altura de roda inválida recebida para '" + gameObject().name +
                     "' (NaN ou infinito); ignorada.");
}

}  // namespace boleia
