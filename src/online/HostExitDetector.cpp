// HostExitDetector: "[DETECTOR]" lines, and the way back to the menu when the host is gone.
#include "online/HostExitDetector.h"

#include "platform/core/log.h"
#include "platform/net/network_manager.h"

namespace boleia {

// Subscribes to the network manager's disconnect and server-stop events; both handlers lead to
// ReturnToMenu, which shuts the layer down and loads the menu scene a single time. The manager
// goes into manager_ so that OnDestroy unsubscribes from the same object; when none is found,
// manager_ stays empty and OnDestroy has nothing to undo.
void HostExitDetector::Start() {
    Log::Info("[DETECTOR] Script iniciado no objeto: " + gameObject().name);
    net::NetworkManager* m = net::NetworkManager::Singleton();
    if (!m) {
        Log::Error("[DETECTOR] NetworkManager não encontrado na cena!");
        return;
    }
    Log::Info("[DETECTOR] NetworkManager encontrado. Inscrevendo nos eventos...");
    m->OnClientDisconnectCallback.Subscribe(this,
                                            [this](uint64_t id) { OnClientDisconnected(id); });
    m->OnServerStopped.Subscribe(this, [this](bool host) { OnServerStopped(host); });
    manager_ = m;
}

void HostExitDetector::OnDestroy() {
    net::NetworkManager* m = manager_.get();
    if (!m) return;
    Log::Info("[DETECTOR] Removendo inscrições dos eventos.");
    m->OnClientDisconnectCallback.Unsubscribe(this);
    m->OnServerStopped.Unsubscribe(this);
}

void HostExitDetector::OnClientDisconnected(uint64_t clientId) {
    if (returning) return;
    Log::Info("[DETECTOR] OnClientDisconnected disparado para o ID: " + std::to_string(clientId));
    net::NetworkManager* m = manager_.get();
    // On a server this can be about another client leaving, which is no reason to go back; the
    // server's own end arrives through OnServerStopped.
    if (m && m->IsServer()) return;
    const uint64_t own = m ? m->LocalClientId() : 0;
    if (clientId != net::NetworkManager::ServerClientId && clientId != own) return;
    Log::Warning("[DETECTOR] O Host saiu ou eu fui desconectado. Iniciando retorno ao menu...");
    ReturnToMenu();
}

void HostExitDetector::OnServerStopped(bool wasHost) {
    if (returning) return;
    Log::Warning(std::string("[DETECTOR] OnServerStopped disparado. isHost: ") +
                 (wasHost ? "True" : "False"));
    ReturnToMenu();
}

void HostExitDetector::ReturnToMenu() {
    if (returning) return;
    // Set before Shutdown, because stopping the layer may raise the very events handled above;
    // their handlers then find the flag set and return at once.
    returning = true;
    Log::Info("[DETECTOR] Executando Shutdown e carregando cena: " + menuScene);
    if (net::NetworkManager* m = net::NetworkManager::Singleton()) {
        m->Shutdown();
        Log::Info("[DETECTOR] NetworkManager.Shutdown() chamado.");
    }
    world().LoadScene(menuScene);
}

}  // namespace boleia
