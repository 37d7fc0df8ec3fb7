// BasicTrailerSync: a trailer whose wheels spin from a speed the server measures (its travel
// along the trailer's forward axis per frame), the same on every copy.
#pragma once

#include <vector>

#include "platform/net/network_behaviour.h"
#include "replication/RemoteValues.h"

namespace boleia {

class BasicTrailerSync : public net::NetworkBehaviour {
public:
    std::vector<Ref<Transform>> wheels;
    float wheelRadius = 0.45f;
    net::NetworkVariable<float> syncedSpeed{this, 0.f};  // signed m/s, written by the server
    float wheelRotation = 0;
    Vector3 lastPos{0};

    void Start() override;
    void Update() override;

    BOLEIA_FIELDS(BasicTrailerSync, wheels, wheelRadius, syncedSpeed, wheelRotation, lastPos)

private:
    RemoteFloat speed_;
};

}  // namespace boleia
