// UniqueNetworkManager: more than one manager in the loaded scenes means this copy is the new one.
#include "online/UniqueNetworkManager.h"

#include "platform/net/network_manager.h"

namespace boleia {

void UniqueNetworkManager::Awake() {
    // Scans every object: once per network object's creation, not per frame.
    if (world().FindObjectsOfType<net::NetworkManager>(true).size() > 1) {
        Destroy(&gameObject());
        return;
    }
    world().DontDestroyOnLoad(&gameObject());
}

}  // namespace boleia
