// ServicesLifetime: EnsureServices on start, StopEmbeddedServices on quit.
#include "platform/services/services_lifetime.h"

#include "platform/core/log.h"
#include "platform/services/services.h"

namespace boleia::services {

// Starts the services from Awake and keeps their address in baseUrl, which stays empty when none
// came back; the stop call sits in two callbacks and can run more than once.
void ServicesLifetime::Awake() {
    world().DontDestroyOnLoad(&gameObject());
    std::string error;
    baseUrl = EnsureServices(world(), &error);
    if (!baseUrl.empty()) Log::Info("[SERVICES] online services at " + baseUrl);
}

void ServicesLifetime::OnApplicationQuit() { StopEmbeddedServices(); }
void ServicesLifetime::OnDestroy() { StopEmbeddedServices(); }

}  // namespace boleia::services
