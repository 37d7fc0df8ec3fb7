// Transform replication: thresholds on the authority, one-tick interpolation on receivers.
#include "platform/net/network_transform.h"

#include <cmath>

#include "platform/net/network_manager.h"
#include "platform/net/network_object.h"

namespace boleia::net {

namespace {
constexpr uint32_t kTeleport = 1u << 9;
constexpr uint32_t kAllAxes = (1u << 9) - 1;

float DeltaAngle(float a, float b) {
    float d = std::fmod(b - a, 360.f);
    if (d > 180.f) d -= 360.f;
    if (d < -180.f) d += 360.f;
    return d;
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

void NetworkTransform::OnNetworkSpawn() {
    sent_ = Read();
    needFull_ = false;
    moving_ = false;
    hasTarget_ = false;
    t_ = 1;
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
    Send(true, true);
}

void NetworkTransform::TickAuthority() {
    if (!isActiveAndEnabled()) return;
    if (needFull_) {
        needFull_ = false;
        Send(true, false);
        return;
    }
    const State now = Read();
    const bool sync[9] = {SyncPositionX, SyncPositionY, SyncPositionZ, SyncRotAngleX, SyncRotAngleY,
                          SyncRotAngleZ, SyncScaleX,    SyncScaleY,    SyncScaleZ};
    uint32_t flags = 0;
    for (int i = 0; i < 3; ++i) {
        if (sync[i] && std::abs(now.position[i] - sent_.position[i]) > PositionThreshold)
            flags |= 1u << i;
        if (sync[3 + i] && std::abs(DeltaAngle(sent_.euler[i], now.euler[i])) > RotAngleThreshold)
            flags |= 1u << (3 + i);
        if (sync[6 + i] && std::abs(now.scale[i] - sent_.scale[i]) > ScaleThreshold)
            flags |= 1u << (6 + i);
    }
    if (flags) {
        NetworkManager* m = GetNetworkManager();
        Bytes body;
        ByteWriter w(body);
        w.VarU64(flags);
        for (int i = 0; i < 9; ++i) {
            if (!(flags & (1u << i))) continue;
            float v = i < 3 ? now.position[i] : i < 6 ? now.euler[i - 3] : now.scale[i - 6];
            w.F32(v);
            (i < 3 ? sent_.position[i] : i < 6 ? sent_.euler[i - 3] : sent_.scale[i - 6]) = v;
        }
        if (m) m->SendTransform(*this, body, false);
        moving_ = true;
    } else if (moving_) {
        // At rest: one reliable full state, so a lost unreliable update cannot stick.
        moving_ = false;
        Send(true, false);
    }
}

void NetworkTransform::Send(bool full, bool teleport) {
    (void)full;
    NetworkManager* m = GetNetworkManager();
    if (!m) return;
    sent_ = Read();
    Bytes body;
    ByteWriter w(body);
    w.VarU64(kAllAxes | (teleport ? kTeleport : 0));
    for (int i = 0; i < 3; ++i) w.F32(sent_.position[i]);
    for (int i = 0; i < 3; ++i) w.F32(sent_.euler[i]);
    for (int i = 0; i < 3; ++i) w.F32(sent_.scale[i]);
    m->SendTransform(*this, body, true);
}

bool NetworkTransform::ApplyState(ByteReader& r) {
    const uint64_t flags = r.VarU64();
    if (!r.ok() || flags > (kAllAxes | kTeleport)) return false;
    State next = hasTarget_ ? target_ : Read();
    for (int i = 0; i < 9; ++i) {
        if (!(flags & (1u << i))) continue;
        float v = r.F32();
        if (!std::isfinite(v)) r.Fail();
        (i < 3 ? next.position[i] : i < 6 ? next.euler[i - 3] : next.scale[i - 6]) = v;
    }
    if (!r.ok() || !r.AtEnd()) return false;
    if (CanCommitToTransform() || !enabled()) return true;  // the authority, or switched off
    target_ = next;
    hasTarget_ = true;
    if (!Interpolate || (flags & kTeleport)) {
        Put(target_);
        t_ = 1;
    } else {
        from_ = Read();
        t_ = 0;
    }
    return true;
}

void NetworkTransform::Update() {
    if (!hasTarget_ || t_ >= 1 || CanCommitToTransform()) return;
    NetworkManager* m = GetNetworkManager();
    const float rate = m ? float(m->networkConfig.TickRate) : 30.f;
    t_ = std::min(1.f, t_ + time().deltaTime * rate);
    State s;
    s.position = from_.position + (target_.position - from_.position) * t_;
    for (int i = 0; i < 3; ++i)
        s.euler[i] = from_.euler[i] + DeltaAngle(from_.euler[i], target_.euler[i]) * t_;
    s.scale = from_.scale + (target_.scale - from_.scale) * t_;
    Put(s);
}

}  // namespace boleia::net
