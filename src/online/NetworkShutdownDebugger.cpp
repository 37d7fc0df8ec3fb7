// NetworkShutdownDebugger: warnings in yellow, errors in red, plain start lines.
#include "online/NetworkShutdownDebugger.h"

#include "platform/core/log.h"
#include "platform/net/network_manager.h"

namespace boleia {

// Turns network-layer events into coloured log lines. Awake keeps a single live instance and marks
// it primary, and Start subscribes that one to the network manager's disconnect, server-stop and
// transport-failure callbacks. The handlers write through Warn and Fail, and the two failure
// handlers add the transport report. Update waits for the moment this process becomes a server and
// writes one line. OnDestroy undoes the subscriptions through manager_, the manager remembered in
// Start.
void NetworkShutdownDebugger::Warn(const std::string& text) {
    Log::Warning("<color=yellow>" + text + "</color>");
}

void NetworkShutdownDebugger::Fail(const std::string& text) {
    Log::Error("<color=red>" + text + "</color>");
}

void NetworkShutdownDebugger::Awake() {
    // A second copy destroys its own object and returns with primary_ still false. That flag keeps
    // its Start from subscribing and its OnDestroy from clearing live_, which belongs to the first
    // copy.
    if (live_ && live_.get() != this) {
        Destroy(&gameObject());
        return;
    }
    live_ = this;
    primary_ = true;
    world().DontDestroyOnLoad(&gameObject());
}

void NetworkShutdownDebugger::Start() {
    if (!primary_) return;
    net::NetworkManager* m = net::NetworkManager::Singleton();
    if (!m) {
        Log::Error("[DEBUG][START] NetworkManager não encontrado!");
        return;
    }
    m->OnClientDisconnectCallback.Subscribe(this,
                                            [this](uint64_t id) { OnClientDisconnected(id); });
    m->OnServerStopped.Subscribe(this, [this](bool t) { OnServerStopped(t); });
    m->OnTransportFailure.Subscribe(this, [this] { OnTransportFailure(); });
    // Set only once the subscriptions exist. When Start found no manager this stays empty, so
    // Update, the reports and OnDestroy each test it for null.
    manager_ = m;
    Log::Info("[DEBUG][START] Debug ativo! Aguardando eventos...");
}

void NetworkShutdownDebugger::OnClientDisconnected(uint64_t clientId) {
    net::NetworkManager* m = manager_.get();
    const bool server = m && m->IsServer();
    Warn("[DISCONNECT] Client " + std::to_string(clientId) + " desconectou. Eu sou " +
         (server ? "SERVER" : "CLIENT"));
    // Losing the server's own id on a process that is not the server means the host is gone. On a
    // server, the departure of client 3, for example, gives the disconnect line and then the line
    // saying that the server goes on.
    if (clientId == net::NetworkManager::ServerClientId && !server)
        Fail("[ORIGEM] O host saiu → motivo provável da sala cair");
    else if (server)
        Warn("[INFO] Cliente saiu, servidor continua.");
}

void NetworkShutdownDebugger::OnServerStopped(bool byTransport) {
    Fail(std::string("[SERVER STOPPED] O servidor parou! stoppedByTransport=") +
         (byTransport ? "True" : "False"));
    if (byTransport) Fail("[ORIGEM POSSÍVEL] Relay/Transport derrubou o servidor");
    TransportReport();
    SceneReport();
}

void NetworkShutdownDebugger::OnTransportFailure() {
    Fail("[TRANSPORT FAIL] Falha no transporte! Relay pode ter fechado / timeout / kicked");
    TransportReport();
}

void NetworkShutdownDebugger::TransportReport() {
    net::NetworkManager* m = manager_.get();
    // One null covers both cases, no manager and a manager without a transport, so a single
    // message reports either.
    net::NimbusTransport* transport = m ? m->Transport() : nullptr;
    if (!transport) {
        Fail("[TRANSPORT] NimbusTransport não encontrado.");
        return;
    }
    Warn("[TRANSPORT INFO] Transport ativo e configurado.");
    Warn("[TRANSPORT CONFIG] Max Payload Size = " + std::to_string(transport->MaxPayloadSize));
}

void NetworkShutdownDebugger::SceneReport() {
    Warn("[SCENE] Cena atual: " + world().activeScene().name);
}

void NetworkShutdownDebugger::Update() {
    if (!firstMessage) return;
    net::NetworkManager* m = manager_.get();
    // The flag drops only once this process is a server, so a pure client keeps checking and never
    // writes the line.
    if (m && m->IsServer()) {
        Warn("[STATE] Server ativo com sucesso");
        firstMessage = false;
    }
}

void NetworkShutdownDebugger::OnApplicationQuit() {
    Warn("[APPLICATION] ApplicationQuit chamado! Se cair após isso, foi fechamento manual.");
}

void NetworkShutdownDebugger::OnDestroy() {
    if (!primary_) return;
    Warn("[DESTROY] Debugger destruído → pode ser troca de cena.");
    if (net::NetworkManager* m = manager_.get()) {
        m->OnClientDisconnectCallback.Unsubscribe(this);
        m->OnServerStopped.Unsubscribe(this);
        m->OnTransportFailure.Unsubscribe(this);
    }
    // Cleared only by the instance it points to, so that a copy created later can become the
    // primary one.
    if (live_.get() == this) live_ = nullptr;
}

}  // namespace boleia
