// Remote calls. A behaviour declares each call once, as a member:
//
//   ServerRpc<int, int> RequestSpawnServerRpc{this, &Spawner::OnRequestSpawn,
//                                              RequireOwnership::No};
//   ClientRpc<int, int> UpdateCounterClientRpc{this, &Counter::OnUpdateCounter};
//
// and calls it like a function: `RequestSpawnServerRpc(3, 1)`; an addressed client call is
// `UpdateCounterClientRpc.Send(ClientRpcParams::To({2}), 3, 1)`. The handler takes the
// arguments, optionally followed by `const ServerRpcParams&` (whose sender id comes from the
// transport) or `const ClientRpcParams&`. The arguments are written and read by the same
// Serialize functions (wire.h). Calls are reliable and ordered per sender unless declared
// RpcDelivery::Unreliable. On the host a server call runs at once with sender 0, and a
// client call runs locally as well as being sent.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <tuple>
#include <type_traits>
#include <vector>

#include "platform/net/wire.h"

namespace boleia::net {

class NetworkBehaviour;

enum class RequireOwnership { No = 0, Yes = 1 };
enum class RpcDelivery { Reliable = 0, Unreliable = 1 };

struct ServerRpcReceiveParams {
    uint64_t SenderClientId = 0;
};
struct ServerRpcParams {
    ServerRpcReceiveParams Receive;
};
struct ClientRpcSendParams {
    std::optional<std::vector<uint64_t>> TargetClientIds;  // none = every client
};
struct ClientRpcParams {
    ClientRpcSendParams Send;
    static ClientRpcParams To(std::vector<uint64_t> ids) {
        ClientRpcParams p;
        p.Send.TargetClientIds = std::move(ids);
        return p;
    }
};

class RpcBase {
public:
    enum class Kind { Server, Client };
    RpcBase(NetworkBehaviour* owner, Kind kind, RequireOwnership ownership, RpcDelivery delivery);
    virtual ~RpcBase() = default;
    RpcBase(const RpcBase&) = delete;
    RpcBase& operator=(const RpcBase&) = delete;

    Kind kind() const { return kind_; }
    bool requiresOwnership() const { return ownership_ == RequireOwnership::Yes; }
    RpcDelivery delivery() const { return delivery_; }
    uint16_t index() const { return index_; }

    // Reads the arguments and runs the handler; false (nothing run) when they do not parse
    // or leave bytes over.
    virtual bool Invoke(ByteReader& args, uint64_t sender) = 0;

protected:
    void SendServer(const Bytes& args);
    void SendClient(const Bytes& args, const ClientRpcParams* params);
    NetworkBehaviour* behaviour_;

private:
    Kind kind_;
    RequireOwnership ownership_;
    RpcDelivery delivery_;
    uint16_t index_;
};

namespace detail {
template <class... Args>
void SerializeArgs(BufferSerializer& s, std::tuple<Args...>& args) {
    std::apply([&](auto&... a) { ((s.ok() ? Serialize(s, a) : void()), ...); }, args);
}
}  // namespace detail

template <class Params, class... Args>
class RpcOf : public RpcBase {
public:
    using Tuple = std::tuple<std::decay_t<Args>...>;

    template <class B, class H>
    RpcOf(B* owner, H handler, Kind kind, RequireOwnership ownership, RpcDelivery delivery)
        : RpcBase(owner, kind, ownership, delivery) {
        if constexpr (std::is_invocable_v<H, B*, Args..., const Params&>) {
            handler_ = [owner, handler](Tuple& t, const Params& p) {
                std::apply([&](auto&... a) { (owner->*handler)(std::move(a)..., p); }, t);
            };
        } else {
            static_assert(std::is_invocable_v<H, B*, Args...>,
                          "the handler takes the call's arguments, then optionally its params");
            handler_ = [owner, handler](Tuple& t, const Params&) {
                std::apply([&](auto&... a) { (owner->*handler)(std::move(a)...); }, t);
            };
        }
    }

    bool Invoke(ByteReader& reader, uint64_t sender) override {
        Tuple args;
        BufferSerializer s(reader);
        detail::SerializeArgs(s, args);
        if (!reader.AtEnd()) return false;
        Params params{};
        if constexpr (std::is_same_v<Params, ServerRpcParams>)
            params.Receive.SenderClientId = sender;
        handler_(args, params);
        return true;
    }

protected:
    static Bytes Pack(Args... args) {
        Bytes out;
        ByteWriter w(out);
        BufferSerializer s(w);
        Tuple t{std::move(args)...};
        detail::SerializeArgs(s, t);
        return out;
    }

private:
    std::function<void(Tuple&, const Params&)> handler_;
};

template <class... Args>
class ServerRpc : public RpcOf<ServerRpcParams, Args...> {
public:
    template <class B, class H>
    ServerRpc(B* owner, H handler, RequireOwnership ownership = RequireOwnership::Yes,
              RpcDelivery delivery = RpcDelivery::Reliable)
        : RpcOf<ServerRpcParams, Args...>(owner, handler, RpcBase::Kind::Server, ownership,
                                          delivery) {}

    void operator()(Args... args) { this->SendServer(this->Pack(std::move(args)...)); }
};

template <class... Args>
class ClientRpc : public RpcOf<ClientRpcParams, Args...> {
public:
    template <class B, class H>
    ClientRpc(B* owner, H handler, RpcDelivery delivery = RpcDelivery::Reliable)
        : RpcOf<ClientRpcParams, Args...>(owner, handler, RpcBase::Kind::Client,
                                          RequireOwnership::No, delivery) {}

    void operator()(Args... args) { this->SendClient(this->Pack(std::move(args)...), nullptr); }
    void Send(const ClientRpcParams& params, Args... args) {
        this->SendClient(this->Pack(std::move(args)...), &params);
    }
};

}  // namespace boleia::net
