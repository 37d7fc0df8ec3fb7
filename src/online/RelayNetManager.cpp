// RelayNetManager: relay-only host and client starts on the world's network manager.
#include "online/RelayNetManager.h"

#include <algorithm>
#include <stdexcept>

#include "online/ErrorMessage.h"
#include "online/NimbusServices.h"
#include "platform/net/network_manager.h"

namespace boleia {

namespace {

// Both start paths run in the same order: services and sign-in, then the relay's allocation or
// join, then relay data on the transport, then the start of the network manager. The host also
// fetches a join code and returns it once hosting has started. The manager is looked up only after
// the last await, and a missing manager or transport throws into the task.
net::NetworkManager& Manager() {
    net::NetworkManager* manager = net::NetworkManager::Singleton();
    if (!manager || !manager->Transport())
        throw std::runtime_error("não há gerenciador de rede com transporte nesta cena");
    return *manager;
}

}  // namespace

// A request outside the range is moved to its nearer end: 1 gives 2, 20 gives 12, and 6 stays 6.
int RelayNetManager::ConnectionsFor(int maxPlayers) {
    return std::clamp(maxPlayers, kMinConnections, kMaxConnections);
}

Task<void> RelayNetManager::InitializeAsync() {
    co_await online::InitializeServices(world());
    if (!online::IsSignedIn()) co_await online::SignInAnonymously();
}

Task<std::string> RelayNetManager::StartHostAsync() {
    return HostWith(kDefaultConnections);
}

Task<std::string> RelayNetManager::StartHostAsync(int maxPlayers) {
    return HostWith(ConnectionsFor(maxPlayers));
}

// Touches only the world's services and network manager after its first await, so it may
// finish after this component is gone.
Task<std::string> RelayNetManager::HostWith(int connections) {
    // Copied before the first await, because the component that owns connectionType may be
    // destroyed before the relay answers.
    std::string type = connectionType;
    co_await InitializeAsync();
    Task<services::client::Allocation> allocating =
        online::Services().CreateAllocation(connections);
    services::client::Allocation allocation = co_await allocating;
    Task<std::string> coding = online::Services().GetJoinCode(allocation.allocationIdHex);
    std::string code = co_await coding;
    net::NetworkManager& manager = Manager();
    // The transport needs the relay data before the start, since StartHost opens the connection
    // through it.
    manager.Transport()->SetRelayServerData(net::MakeRelayServerData(allocation, type));
    if (!manager.StartHost()) throw std::runtime_error("o host não iniciou");
    co_return code;
}

Task<bool> RelayNetManager::StartClientAsync(std::string code) {
    std::string type = connectionType;
    co_await InitializeAsync();
    Task<services::client::JoinAllocation> joining = online::Services().JoinAllocationByCode(code);
    services::client::JoinAllocation join = co_await joining;
    net::NetworkManager& manager = Manager();
    manager.Transport()->SetRelayServerData(net::MakeRelayServerData(join, type));
    // A client that does not start gives false here, while a host that does not start throws.
    co_return manager.StartClient();
}

}  // namespace boleia
