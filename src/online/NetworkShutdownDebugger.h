// NetworkShutdownDebugger: diagnostics only — writes a coloured log of every way the network
// layer stops (disconnects, server stop, transport failure) with the transport and scene it
// happened in. Kept across scene changes once created; a later copy removes itself.
#pragma once

#include <string>

#include "platform/core/world.h"

namespace boleia {

namespace net {
class NetworkManager;
}

class NetworkShutdownDebugger : public Behaviour {
public:
    bool firstMessage = true;  // "[STATE] Server ativo com sucesso" not yet written

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnApplicationQuit() override;
    void OnDestroy() override;

    BOLEIA_FIELDS(NetworkShutdownDebugger, firstMessage)

private:
    static void Warn(const std::string& text);
    static void Fail(const std::string& text);
    void OnClientDisconnected(uint64_t clientId);
    void OnServerStopped(bool byTransport);
    void OnTransportFailure();
    void TransportReport();
    void SceneReport();
    Ref<net::NetworkManager> manager_;
    bool primary_ = false;
    static inline Ref<NetworkShutdownDebugger> live_;
};

}  // namespace boleia
