// RelayNetManager: a host or a client through the relay alone, with no room: the host gets
// a join code to pass on, a client joins with it. The transport uses the relay's encrypted
// endpoint ("dtls") unless the scene sets `connectionType` to "udp".
#pragma once

#include <string>

#include "platform/core/world.h"

namespace boleia {

class RelayNetManager : public Behaviour {
public:
    static constexpr int kDefaultConnections = 8;
    static constexpr int kMinConnections = 2;
    static constexpr int kMaxConnections = 12;

    std::string connectionType = "dtls";

    // Initialise the services and sign in when needed. Errors pass to the caller.
    Task<void> InitializeAsync();
    // Allocates, starts hosting and returns the join code. Errors pass to the caller.
    Task<std::string> StartHostAsync();
    Task<std::string> StartHostAsync(int maxPlayers);
    // Joins the allocation of `code` and starts the client: whether it started.
    Task<bool> StartClientAsync(std::string code);

    // Connections allocated for a requested maximum of players: 2 to 12.
    static int ConnectionsFor(int maxPlayers);

    BOLEIA_FIELDS(RelayNetManager, connectionType, kDefaultConnections, kMinConnections,
                  kMaxConnections)

private:
    Task<std::string> HostWith(int connections);
};

}  // namespace boleia
