// NetworkTransform: replicates its object's position, rotation (as Euler angles per axis)
// and scale from the authority — the server, or with OwnerNetworkTransform the owner — to
// every other copy. A copy far from everything its client owns hears less often (see
// NetworkConfig::InterestRadius); such an update carries the whole baseline, and the copy
// moves to it over the time since the previous one. Once per network tick the authority sends the
// axes that moved beyond their threshold since the last send, quantised to 1 mm and 0.01 degree and
// coded against the last update (transform_codec.h); they ride the tick's reliable packet with the
// calls and values. Receivers interpolate over one tick (or, buffered, play updates back evenly).
// Disabling the component stops sending and moving the object (updates still keep its baseline);
// enabling it sends a full state.
#pragma once

#include <deque>

#include "platform/net/network_behaviour.h"
#include "platform/net/transform_codec.h"

namespace boleia::net {

class NetworkTransform : public NetworkBehaviour {
public:
    bool SyncPositionX = true, SyncPositionY = true, SyncPositionZ = true;
    bool SyncRotAngleX = true, SyncRotAngleY = true, SyncRotAngleZ = true;
    bool SyncScaleX = false, SyncScaleY = false, SyncScaleZ = false;
    float PositionThreshold = 0.001f;  // metres
    float RotAngleThreshold = 0.01f;   // degrees
    float ScaleThreshold = 0.01f;
    bool Interpolate = true;
    bool InLocalSpace = false;
    // Receivers play the updates back from a small buffer, one tick each, a little faster
    // while more than two wait and a little slower while fewer do (the pace eases over half
    // a second, so the copy never surges): updates that arrive
    // bunched (a late packet, then two at once) still move the copy at an even pace. It costs
    // about two ticks of delay. Off: each update is reached within one tick of its arrival.
    bool BufferedInterpolation = false;
    static constexpr size_t kBufferTarget = 2;
    static constexpr size_t kBufferMax = 8;      // beyond this the oldest are skipped
    static constexpr float kPaceSeconds = 0.5f;  // how fast the pace follows the buffer

    // Server authority by default; OwnerNetworkTransform answers false.
    virtual bool OnIsServerAuthoritative() const { return true; }
    bool IsServerAuthoritative() const { return OnIsServerAuthoritative(); }
    bool CanCommitToTransform() const;  // this copy is the authority

    // Puts a non-interpolated state: the authority moves and tells everyone at once.
    void Teleport(const Vector3& position, const Quaternion& rotation);

    void OnNetworkSpawn() override;
    void OnEnable() override;
    void Update() override;
    const char* TypeName() const override { return "NetworkTransform"; }

    // [SECTION] Used by the manager
    void TickAuthority();  // once per network tick on the authority
    bool ApplyState(ByteReader& r);
    // What a spawn carries so that a late joiner decodes the next updates.
    void WriteBaseline(ByteWriter& w) const { codec::WriteBaseline(w, base_); }
    // An update that brings a copy which missed some up to the current baseline.
    void WriteResync(ByteWriter& w) const { codec::WriteResync(w, base_); }
    bool ReadBaseline(ByteReader& r);

private:
    struct State {
        Vector3 position{0};
        Vector3 euler{0};
        Vector3 scale{1};
        float ticks = 1;  // receiver: network ticks the move to this state takes
    };
    State Read() const;
    void SendFull(bool teleport);
    void Put(const State& s);
    State FromBaseline() const;
    void Quantise(const State& s, int64_t (&q)[codec::kAxes]) const;

    codec::Baseline base_;  // last update sent (authority) or received (everyone else)
    bool needFull_ = true;  // authority: next tick sends everything
    State target_;          // receiver: last received
    State from_;            // receiver: where the interpolation started
    float t_ = 1;           // receiver: interpolation progress 0..1
    bool hasTarget_ = false;
    std::deque<State> queue_;  // receiver, buffered: updates not yet played
    float waited_ = 0;         // receiver, buffered: seconds the first queued update has waited
    float pace_ = 1;           // receiver, buffered: playback speed, smoothed
    double updatedAt_ = -1;    // receiver: when the last update arrived (unscaled seconds)
};

// The owner moves the object and its copy is the authority.
class OwnerNetworkTransform : public NetworkTransform {
public:
    OwnerNetworkTransform() { BufferedInterpolation = true; }
    bool OnIsServerAuthoritative() const override { return false; }
    const char* TypeName() const override { return "OwnerNetworkTransform"; }
};

}  // namespace boleia::net
