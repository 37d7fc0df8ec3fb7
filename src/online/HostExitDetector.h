// HostExitDetector: a second watcher of the online world; a client whose host left (or who was
// disconnected itself), or whose server stopped, shuts the layer down and loads the menu.
#pragma once

#include <string>

#include "platform/core/world.h"

namespace boleia {

namespace net {
class NetworkManager;
}

class HostExitDetector : public Behaviour {
public:
    std::string menuScene = "MENU";
    bool returning = false;  // a return has started

    void ReturnToMenu();

    void Start() override;
    void OnDestroy() override;

    BOLEIA_FIELDS(HostExitDetector, menuScene, returning)

private:
    void OnClientDisconnected(uint64_t clientId);
    void OnServerStopped(bool wasHost);
    Ref<net::NetworkManager> manager_;
};

}  // namespace boleia
