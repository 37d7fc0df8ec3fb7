// ServicesLifetime: starts the embedded services when the game starts (unless a services
// address is configured) and stops them when the game quits. Lives on the boot scene's
// object, kept across scenes.
#pragma once

#include "platform/core/world.h"

namespace boleia::services {

class ServicesLifetime : public Behaviour {
public:
    std::string baseUrl;  // where the services answer, once started

    void Awake() override;
    void OnApplicationQuit() override;
    void OnDestroy() override;

    BOLEIA_FIELDS(ServicesLifetime, baseUrl)
};

}  // namespace boleia::services
