// ProxyAnimator: the proxy walker's animator: bool parameters by name ("Idle", "Walk", "Dance",
// "Run") and a simple pose from them on the proxy's body (a bob while walking, a faster one
// while running, a sway while dancing).
#pragma once

#include <map>
#include <string>

#include "platform/core/world.h"

namespace boleia {

class ProxyAnimator : public Behaviour {
public:
    Ref<Transform> body;  // moved by the pose; its rest height is kept
    std::map<std::string, bool> parameters;

    void SetBool(const std::string& name, bool value) { parameters[name] = value; }
    bool GetBool(const std::string& name) const {
        auto it = parameters.find(name);
        return it != parameters.end() && it->second;
    }

    void Update() override;
    BOLEIA_FIELDS(ProxyAnimator, body, parameters)

private:
    float phase_ = 0;
    bool haveRest_ = false;
    Vector3 rest_{0};
};

}  // namespace boleia
