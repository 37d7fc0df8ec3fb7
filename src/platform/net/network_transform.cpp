// Transform replication: thresholds on the authority, one-tick interpolation on receivers.
#include "platform/net/network_transform.h"

#include <algorithm>
#include <cmath>

#include "platform/net/network_manager.h"
#include "platform/net/network_object.h"

namespace boleia::net {

namespace {
float DeltaAngle(float a, float b) {
    float d = std::fmod(b - a, 360.f);
    if (d > 180.f) d -= 360.f;
    if (d < -180.f) d += 360.f;
    return d;
}
float& Axis(Vector3& position, Vector3& euler, Vector3& scale, int i) {
    return i < 3 ? position[i] : i < 6 ? euler[i - 3] : scale[i - 6];
}
}  // namespace

bool NetworkTransform::CanCommitToTransform() const {
    if (!IsSpawned()) return false;
    return IsServerAuthoritative() ? IsServer() : IsOwner();
}

NetworkTransform::State NetworkTransform::Read() const {
    State s;
    Transform& t = transform();
    s.position = InLocalSpace ? t.localPosition : t.position();
    s.euler = InLocalSpace ? t.localEulerAngles() : t.eulerAngles();
    s.scale = t.localScale;
    return s;
}

void NetworkTransform::Put(const State& s) {
    Transform& t = transform();
    if (InLocalSpace) {
        t.localPosition = s.position;
        t.SetLocalEulerAngles(s.euler);
    } else {
        t.SetPosition(s.position);
        t.SetEulerAngles(s.euler);
    }
    t.localScale = s.scale;
}

NetworkTransform::State NetworkTransform::FromBaseline() const {
    State s;
    for (uint32_t i = 0; i < codec::kAxes; ++i)
        Axis(s.position, s.euler, s.scale, int(i)) = codec::Dequantise(i, base_.q[i]);
    return s;
}

void NetworkTransform::Quantise(const State& s, int64_t (&q)[codec::kAxes]) const {
    State copy = s;
    for (uint32_t i = 0; i < codec::kAxes; ++i)
        q[i] = codec::Quantise(i, Axis(copy.position, copy.euler, copy.scale, int(i)));
}

void NetworkTransform::OnNetworkSpawn() {
    // The server's copy is where every baseline starts; clients took theirs from the spawn.
    if (IsServer()) {
        int64_t q[codec::kAxes];
        Quantise(Read(), q);
        for (uint32_t i = 0; i < codec::kAxes; ++i) base_.q[i] = q[i], base_.step[i] = 0;
        hasTarget_ = false;
        t_ = 1;
    }
    needFull_ = false;
}

bool NetworkTransform::ReadBaseline(ByteReader& r) {
    if (!codec::ReadBaseline(r, &base_)) return false;
    target_ = FromBaseline();
    hasTarget_ = true;
    t_ = 1;
    Put(target_);
    return true;
}

void NetworkTransform::OnEnable() {
    needFull_ = true;  // changes made while switched off were never sent
}

void NetworkTransform::Teleport(const Vector3& position, const Quaternion& rotation) {
    if (!CanCommitToTransform()) {
        Log::Warning("[NET] Teleport on a copy that is not the transform's authority");
        return;
    }
    transform().SetPosition(position);
    transform().SetRotation(rotation);
    SendFull(true);
}

void NetworkTransform::TickAuthority() {
    if (!isActiveAndEnabled()) return;
    if (needFull_) {
        needFull_ = false;
        SendFull(false);
        return;
    }
    State now = Read();
    State last = FromBaseline();
    const bool sync[9] = {SyncPositionX, SyncPositionY, SyncPositionZ, SyncRotAngleX, SyncRotAngleY,
                          SyncRotAngleZ, SyncScaleX,    SyncScaleY,    SyncScaleZ};
    uint32_t axes = 0;
    for (int i = 0; i < 3; ++i) {
        if (sync[i] && std::abs(now.position[i] - last.position[i]) > PositionThreshold)
            axes |= 1u << i;
        if (sync[3 + i] && std::abs(DeltaAngle(last.euler[i], now.euler[i])) > RotAngleThreshold)
            axes |= 1u << (3 + i);
        if (sync[6 + i] && std::abs(now.scale[i] - last.scale[i]) > ScaleThreshold)
            axes |= 1u << (6 + i);
    }
    // An axis that stopped still gets one more update if its step was not zero, so the
    // receivers' prediction stops with it.
    for (uint32_t i = 0; i < codec::kAxes; ++i)
        if (base_.step[i] != 0 && sync[i]) axes |= 1u << i;
    int64_t q[codec::kAxes];
    Quantise(now, q);
    for (uint32_t i = 0; i < codec::kAxes; ++i)
        if ((axes & (1u << i)) && q[i] == base_.q[i] && base_.step[i] == 0) axes &= ~(1u << i);
    if (!axes) return;  // every step is zero already, on both ends
    NetworkManager* m = GetNetworkManager();
    if (!m) return;
    Bytes body;
    ByteWriter w(body);
    codec::WriteDelta(w, base_, q, axes);
    m->SendTransform(*this, body);
}

void NetworkTransform::SendFull(bool teleport) {
    NetworkManager* m = GetNetworkManager();
    if (!m) return;
    int64_t q[codec::kAxes];
    Quantise(Read(), q);
    Bytes body;
    ByteWriter w(body);
    codec::WriteAbsolute(w, base_, q, teleport);
    m->SendTransform(*this, body);
}

bool NetworkTransform::ApplyState(ByteReader& r) {
    uint32_t flags = 0;
    if (!codec::ReadUpdate(r, base_, &flags)) return false;
    // The baseline follows every update, even on a copy that does not move the object.
    if (CanCommitToTransform() || !enabled()) return true;
    // A catch-up after updates held back (the object is far): the move to it is spread over
    // the time since the previous update instead of one tick, up to a second.
    NetworkManager* m = GetNetworkManager();
    const double rate = m ? double(std::max<uint32_t>(1, m->networkConfig.TickRate)) : 30.0;
    const double now = time().unscaledTime;
    float ticks = 1;
    if ((flags & codec::kWithSteps) && updatedAt_ >= 0)
        ticks = float(std::clamp(std::round((now - updatedAt_) * rate), 1.0, rate));
    updatedAt_ = now;
    if (BufferedInterpolation && Interpolate && !(flags & codec::kTeleport)) {
        if (queue_.empty() && t_ >= 1) waited_ = 0;
        queue_.push_back(FromBaseline());
        queue_.back().ticks = ticks;
        while (queue_.size() > kBufferMax) queue_.pop_front();
        if (!hasTarget_) {  // nothing shown yet: start where the first update says
            target_ = queue_.front();
            queue_.pop_front();
            hasTarget_ = true;
            t_ = 1;
            Put(target_);
        }
        return true;
    }
    queue_.clear();
    target_ = FromBaseline();
    target_.ticks = ticks;
    hasTarget_ = true;
    if (!Interpolate || (flags & codec::kTeleport)) {
        Put(target_);
        t_ = 1;
    } else {
        from_ = Read();
        t_ = 0;
    }
    return true;
}

void NetworkTransform::Update() {
    if (!hasTarget_ || CanCommitToTransform()) return;
    NetworkManager* m = GetNetworkManager();
    const float rate = m ? float(m->networkConfig.TickRate) : 30.f;
    const float dt = time().deltaTime;
    if (BufferedInterpolation) {
        if (t_ >= 1) {
            if (queue_.empty()) return;
            // From rest, wait for a second update (or one tick) so a late one finds a buffer.
            waited_ += dt;
            if (queue_.size() < kBufferTarget && waited_ * rate < 1) return;
            pace_ = 1;  // from rest
            from_ = Read();
            target_ = queue_.front();
            queue_.pop_front();
            t_ = 0;
        }
        // The pace follows how much is buffered (whole updates waiting plus what is left of
        // this segment) through a half-second low-pass: each arrival adds a whole update at
        // once, and a pace that jumped with it would surge the copy by a tenth of its speed.
        const float level = float(queue_.size()) + (1 - t_) - 0.5f;  // 0.5: a segment's mean
        const float wanted = std::clamp(1.f + 0.1f * (level - float(kBufferTarget)), 0.85f, 1.3f);
        pace_ += (wanted - pace_) * std::min(1.f, dt / kPaceSeconds);
        t_ += dt * rate * pace_ / std::max(1.f, target_.ticks);
        while (t_ >= 1 && !queue_.empty()) {  // the next segment starts where this one ends
            t_ -= 1;
            from_ = target_;
            target_ = queue_.front();
            queue_.pop_front();
        }
        t_ = std::min(t_, 1.f);
    } else {
        if (t_ >= 1) return;
        t_ = std::min(1.f, t_ + dt * rate / std::max(1.f, target_.ticks));
    }
    State s;
    s.position = from_.position + (target_.position - from_.position) * t_;
    for (int i = 0; i < 3; ++i)
        s.euler[i] = from_.euler[i] + DeltaAngle(from_.euler[i], target_.euler[i]) * t_;
    s.scale = from_.scale + (target_.scale - from_.scale) * t_;
    Put(s);
}

}  // namespace boleia::net
