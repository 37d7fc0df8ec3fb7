// DerrubaPlaca: a post that a hard enough hit knocks down. A collision whose relative speed
// reaches `forca` (m/s) makes its body dynamic (adding one if it has none); once only.
#pragma once

#include "platform/core/world.h"
#include "platform/physics/physics.h"

namespace boleia {

class DerrubaPlaca : public Behaviour {
public:
    float forca = 3;  // least relative impact speed that knocks it down, m/s (per post)
    bool caiu = false;

    void OnCollisionEnter(const Collision& collision) override;
    bool WantsFrameHooks() const override { return false; }

    BOLEIA_FIELDS(DerrubaPlaca, forca, caiu)
};

}  // namespace boleia
