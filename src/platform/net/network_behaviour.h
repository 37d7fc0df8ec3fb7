// NetworkBehaviour: a behaviour on (or under) a NetworkObject, with the object's network
// flags and the spawn and despawn hooks. Its NetworkVariable and ServerRpc/ClientRpc
// members register themselves in declaration order, which is how the wire names them, so
// every process must build the same behaviours in the same order (one template, one build).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/world.h"
#include "platform/net/network_variable.h"
#include "platform/net/rpc.h"

namespace boleia::net {

class NetworkManager;
class NetworkObject;

class NetworkBehaviour : public Behaviour {
public:
    bool IsOwner() const;
    bool IsServer() const;
    bool IsClient() const;
    bool IsHost() const;
    bool IsLocalPlayer() const;
    bool IsSpawned() const;
    bool IsOwnedByServer() const { return OwnerClientId() == 0; }
    uint64_t OwnerClientId() const;
    uint64_t NetworkObjectId() const;
    NetworkObject* GetNetworkObject() const;    // the nearest NetworkObject up the tree
    NetworkManager* GetNetworkManager() const;  // the one running this object, or the world's

    virtual void OnNetworkSpawn() {}
    virtual void OnNetworkDespawn() {}

    const char* TypeName() const override { return "NetworkBehaviour"; }

    // [SECTION] Used by the layer
    const std::vector<NetworkVariableBase*>& NetworkVariables() const { return variables_; }
    const std::vector<RpcBase*>& Rpcs() const { return rpcs_; }
    uint16_t BehaviourIndex() const { return behaviourIndex_; }

private:
    friend class NetworkVariableBase;
    friend class RpcBase;
    friend class NetworkObject;
    friend class NetworkManager;
    std::vector<NetworkVariableBase*> variables_;
    std::vector<RpcBase*> rpcs_;
    mutable NetworkObject* object_ = nullptr;
    uint16_t behaviourIndex_ = 0;
};

}  // namespace boleia::net
