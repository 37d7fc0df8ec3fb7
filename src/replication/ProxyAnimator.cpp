// ProxyAnimator: bool parameters and a small procedural pose.
#include "replication/ProxyAnimator.h"

#include <cmath>

namespace boleia {

void ProxyAnimator::Update() {
    Transform* b = body.get();
    if (!b) return;
    // Captured once, before the first offset: every pose starts from it, so offsets never add up.
    if (!haveRest_) rest_ = b->localPosition, haveRest_ = true;
    const float rate = GetBool("Run") ? 14.f : GetBool("Walk") ? 8.f : GetBool("Dance") ? 5.f : 0;
    // Wraps at a full sine cycle; abs() below gives two bobs per cycle, so running makes 14 / pi,
    // about 4.5 a second.
    phase_ = rate > 0 ? std::fmod(phase_ + time().deltaTime * rate, 2 * float(M_PI)) : 0;
    Vector3 p = rest_;
    if (GetBool("Dance"))
        p.x += 0.08f * std::sin(phase_);
    else if (rate > 0)
        p.y += 0.05f * std::abs(std::sin(phase_));
    b->localPosition = p;
}

}  // namespace boleia
