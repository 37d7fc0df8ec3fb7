// NimbusTransport on ENet: direct sockets or the services' relay through the relay shim.
#include "platform/net/transport.h"

#include <enet/enet.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>

#include "platform/core/log.h"
#include "platform/net/relay_shim.h"
#include "platform/services/services.h"

// [SECTION] ENet's clock
// ENet times its resends, pings and peer time-outs with enet_time_get, which the packaged
// library reads from the wall clock (gettimeofday): a clock set forwards or backwards by an
// hour makes every reliable command look an hour old and drops every peer. These two
// definitions take the place of the library's (ENet calls them through its symbol table) and
// count milliseconds on the monotonic clock instead, which no clock change moves.
namespace {
std::atomic<int64_t> gEnetTimeBaseMs{0};

int64_t MonotonicMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}
}  // namespace

extern "C" enet_uint32 enet_time_get(void) {
    return enet_uint32(MonotonicMs() - gEnetTimeBaseMs.load(std::memory_order_relaxed));
}

extern "C" void enet_time_set(enet_uint32 newTimeBase) {
    gEnetTimeBaseMs.store(MonotonicMs() - int64_t(newTimeBase), std::memory_order_relaxed);
}

namespace boleia::net {

namespace {
constexpr enet_uint32 kConnectMagic = 0x424F4C32;  // "BOL2": refuses strangers and old builds
constexpr int kChannels = 2;
constexpr int kPingIntervalMs = 500;
constexpr enet_uint32 kMaxPacketBytes = 1u << 20;
// How long the main thread may go without servicing the transport before the watchdog
// thread does it in its place, and how often it looks.
constexpr auto kStallLimit = std::chrono::milliseconds(250);
constexpr auto kWatchdogPeriod = std::chrono::milliseconds(100);

void EnsureEnet() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (enet_initialize() != 0) Log::Error("[TRANSPORT] ENet could not start");
        std::atexit(enet_deinitialize);
    });
}

uint16_t LocalPort(ENetHost* host) {
    ENetAddress a{};
    enet_socket_get_address(host->socket, &a);
    return a.port;
}
}  // namespace

RelayServerData MakeRelayServerData(const services::client::Allocation& allocation,
                                    std::string_view connectionType) {
    RelayServerData d;
    if (const auto* ep = allocation.FindEndpoint(std::string(connectionType))) {
        d.address = ep->host;
        d.port = uint16_t(ep->port);
        d.isSecure = ep->secure || connectionType == "dtls";
    }
    d.allocationId = allocation.allocationId;
    d.key = allocation.key;
    d.connectionData = allocation.connectionData;
    return d;
}

RelayServerData MakeRelayServerData(const services::client::JoinAllocation& allocation,
                                    std::string_view connectionType) {
    RelayServerData d = MakeRelayServerData(
        static_cast<const services::client::Allocation&>(allocation), connectionType);
    d.hostConnectionData = allocation.hostConnectionData;
    return d;
}

// [SECTION] Driver
namespace detail {

// Every entry point takes the driver's lock: the main thread drives the transport, and while
// it is busy for long (a scene that takes seconds to build, a heavy first frame on a phone)
// the watchdog thread services it in its place, so acknowledgements, ping answers and the
// relay's keep-alives still go out and the other side does not count a busy peer as gone.
// What arrives meanwhile waits in the event queue for the main thread; no game code runs off
// the main thread.
class TransportDriver {
public:
    ~TransportDriver() {
        {
            std::lock_guard lock(mutex_);
            stopWatchdog_ = true;
        }
        watchdogWake_.notify_all();
        if (watchdog_.joinable()) watchdog_.join();
        std::lock_guard lock(mutex_);
        CloseLocked();
    }

    bool Start(bool server, const NimbusTransport& t, std::string* error) {
        std::lock_guard lock(mutex_);
        if (!StartLocked(server, t, error)) return false;
        lastMainService_ = std::chrono::steady_clock::now();
        if (!watchdog_.joinable()) watchdog_ = std::thread([this] { Watch(); });
        return true;
    }

    bool Running() const {
        std::lock_guard lock(mutex_);
        return host_ != nullptr;
    }

    bool Poll(TransportEvent* out) {
        std::lock_guard lock(mutex_);
        lastMainService_ = std::chrono::steady_clock::now();
        if (events_.empty()) Service();
        if (events_.empty()) return false;
        *out = std::move(events_.front());
        events_.pop_front();
        return true;
    }

    void Send(uint32_t peerId, uint8_t channel, const uint8_t* data, size_t size) {
        std::lock_guard lock(mutex_);
        ENetPeer* peer = PeerOf(peerId);
        if (!peer) return;
        enet_uint32 flags = channel == 0 ? ENET_PACKET_FLAG_RELIABLE : 0;
        ENetPacket* packet = enet_packet_create(data, size, flags);
        if (packet && enet_peer_send(peer, channel, packet) != 0) enet_packet_destroy(packet);
        bytesSent_ += size;
    }

    void Flush() {
        std::lock_guard lock(mutex_);
        if (!host_) return;
        enet_host_flush(host_);
        if (shim_) shim_->PumpOutbound();
    }

    void DisconnectPeer(uint32_t peerId) {
        std::lock_guard lock(mutex_);
        ENetPeer* peer = PeerOf(peerId);
        if (!peer) return;
        enet_peer_disconnect_now(peer, 0);
        if (shim_) shim_->PumpOutbound();
        if (server_)
            peers_.erase(peerId);
        else
            server_peer_ = nullptr, connected_ = false;
    }

    void Close() {
        std::lock_guard lock(mutex_);
        CloseLocked();
    }

    uint64_t BytesSent() const {
        std::lock_guard lock(mutex_);
        return bytesSent_;
    }
    uint64_t WireBytesSent() const {
        std::lock_guard lock(mutex_);
        return host_ ? host_->totalSentData : wireSent_;
    }

    // How many times the watchdog serviced the transport for a busy main thread.
    uint64_t WatchdogServices() const {
        std::lock_guard lock(mutex_);
        return watchdogServices_;
    }

private:
    void Watch() {
        std::unique_lock lock(mutex_);
        while (!stopWatchdog_) {
            watchdogWake_.wait_for(lock, kWatchdogPeriod);
            if (stopWatchdog_ || !host_) continue;
            if (std::chrono::steady_clock::now() - lastMainService_ < kStallLimit) continue;
            Service();
            // What a frame would have sent goes out too: ENet queues acknowledgements and
            // pings until the host is flushed.
            if (host_) {
                enet_host_flush(host_);
                if (shim_) shim_->PumpOutbound();
            }
            ++watchdogServices_;
        }
    }

    bool StartLocked(bool server, const NimbusTransport& t, std::string* error) {
        EnsureEnet();
        server_ = server;
        disconnectTimeoutMs_ = t.DisconnectTimeoutMs;
        ENetAddress address{};
        const bool relay = t.UsesRelay();
        if (server) {
            std::string listen = relay ? "127.0.0.1"
                                 : t.ConnectionData.ServerListenAddress.empty()
                                     ? t.ConnectionData.Address
                                     : t.ConnectionData.ServerListenAddress;
            if (enet_address_set_host_ip(&address, listen.c_str()) != 0) {
                *error = "bad listen address '" + listen + "'";
                return false;
            }
            address.port = relay ? 0 : t.ConnectionData.Port;
            host_ =
                enet_host_create(&address, size_t(std::max(1, t.MaxConnections)), kChannels, 0, 0);
            if (!host_) {
                *error = "cannot listen on " + listen + ":" + std::to_string(address.port);
                return false;
            }
        } else {
            // A client binds loopback in relay mode so the shim can tell its datagrams apart.
            ENetAddress local{};
            enet_address_set_host_ip(&local, "127.0.0.1");
            local.port = 0;
            host_ = enet_host_create(relay ? &local : nullptr, 1, kChannels, 0, 0);
            if (!host_) {
                *error = "cannot open a client socket";
                return false;
            }
        }
        host_->maximumPacketSize = kMaxPacketBytes;
        // ENet's range coder: both ends of every link run this build, and it takes about a
        // fifth off a tick's datagram (small numbers, repeated tags).
        enet_host_compress_with_range_coder(host_);
        if (relay) {
            shim_ = std::make_unique<RelayShim>();
            uint16_t serverPort = 0;
            bool ok = server ? shim_->StartHost(t.RelayData(), LocalPort(host_), 3000, error)
                             : shim_->StartClient(t.RelayData(), LocalPort(host_), 3000,
                                                  &serverPort, error);
            if (!ok) {
                *error = "relay bind failed: " + *error;
                CloseLocked();
                return false;
            }
            enet_address_set_host_ip(&address, "127.0.0.1");
            address.port = serverPort;
        } else if (!server) {
            if (enet_address_set_host(&address, t.ConnectionData.Address.c_str()) != 0) {
                *error = "bad address '" + t.ConnectionData.Address + "'";
                CloseLocked();
                return false;
            }
            address.port = t.ConnectionData.Port;
        }
        if (!server) {
            ENetPeer* peer = enet_host_connect(host_, &address, kChannels, kConnectMagic);
            if (!peer) {
                *error = "cannot start connecting";
                CloseLocked();
                return false;
            }
            enet_peer_timeout(peer, 32, enet_uint32(t.ConnectTimeoutMs),
                              enet_uint32(t.ConnectTimeoutMs));
            peer->data = nullptr;
            server_peer_ = peer;
            connectDeadline_ =
                std::chrono::steady_clock::now() + std::chrono::milliseconds(t.ConnectTimeoutMs);
        }
        return true;
    }

    void Service() {
        if (!host_) return;
        if (shim_) shim_->PumpInbound();
        ENetEvent ev;
        while (host_ && enet_host_service(host_, &ev, 0) > 0) Handle(ev);
        if (!host_) return;
        CheckSilentPeers();
        if (shim_) {
            for (uint16_t port : shim_->TakeLeftPorts()) DropPeerAt(port, "left the relay");
            shim_->PumpOutbound();
            shim_->CheckRelayAnswers();
            if (shim_->Closed()) {
                Fail("relay closed the allocation: " + shim_->ClosedReason());
                return;
            }
        }
        if (!server_ && !connected_ && server_peer_ &&
            std::chrono::steady_clock::now() > connectDeadline_) {
            enet_peer_reset(server_peer_);
            server_peer_ = nullptr;
            Push({TransportEvent::Type::Disconnect, 0, 0, {}, "no answer from the server"});
        }
    }

    void CloseLocked() {
        if (host_) {
            for (size_t i = 0; i < host_->peerCount; ++i) {
                ENetPeer* p = &host_->peers[i];
                if (p->state == ENET_PEER_STATE_CONNECTED) enet_peer_disconnect_now(p, 0);
            }
            if (shim_) {
                shim_->PumpOutbound();
                shim_->Leave();
            }
            wireSent_ = host_->totalSentData;
            enet_host_destroy(host_);
            host_ = nullptr;
        }
        shim_.reset();
        peers_.clear();
        heardSince_.clear();
        server_peer_ = nullptr;
        connected_ = false;
    }

    void Push(TransportEvent e) { events_.push_back(std::move(e)); }

    void Fail(std::string reason) {
        CloseLocked();
        Push({TransportEvent::Type::Failure, 0, 0, {}, std::move(reason)});
    }

    ENetPeer* PeerOf(uint32_t id) {
        if (!server_) return id == 0 && connected_ ? server_peer_ : nullptr;
        auto it = peers_.find(id);
        return it == peers_.end() ? nullptr : it->second;
    }

    uint32_t IdOf(ENetPeer* peer) const {
        return uint32_t(reinterpret_cast<uintptr_t>(peer->data));
    }

    // A peer is gone once nothing of it has arrived for this long. ENet pings an idle peer
    // every kPingIntervalMs and each answer counts, so silence is noticed within the timeout.
    enet_uint32 LiveLimitMs() const {
        return enet_uint32(std::max(1000, disconnectTimeoutMs_ - kPingIntervalMs - 200));
    }

    void SetLiveTimeouts(ENetPeer* peer) {
        enet_peer_ping_interval(peer, kPingIntervalMs);
        // ENet's own time-out is only a backstop, well after ours (CheckSilentPeers): it
        // judges before it reads what arrived, so one long frame of this side (a scene built
        // as it joins) counts as the peer's silence; and it gives a peer up after 2 s of
        // unanswered resends, which a peer busy with such a frame is.
        enet_peer_timeout(peer, 32, 2 * LiveLimitMs(), 2 * LiveLimitMs());
        heardSince_[peer] = enet_time_get();
    }

    // After reading what arrived: the peers of which nothing (an acknowledgement, a ping's
    // answer) has come for the live limit are gone, as if ENet had timed them out.
    void CheckSilentPeers() {
        const enet_uint32 now = enet_time_get();
        auto silent = [&](ENetPeer* p) {
            auto it = heardSince_.find(p);
            enet_uint32 heard = it == heardSince_.end() ? now : it->second;
            // ENet's clock counts milliseconds in 32 bits: later means a positive difference.
            if (int32_t(p->lastReceiveTime - heard) > 0) heard = p->lastReceiveTime;
            const int32_t quiet = int32_t(now - heard);
            return quiet > 0 && enet_uint32(quiet) >= LiveLimitMs();
        };
        if (server_) {
            for (auto it = peers_.begin(); it != peers_.end();) {
                if (!silent(it->second)) {
                    ++it;
                    continue;
                }
                const uint32_t id = it->first;
                heardSince_.erase(it->second);
                enet_peer_reset(it->second);
                it = peers_.erase(it);
                Push({TransportEvent::Type::Disconnect, id, 0, {}, "disconnected"});
            }
        } else if (connected_ && server_peer_ && silent(server_peer_)) {
            heardSince_.erase(server_peer_);
            enet_peer_reset(server_peer_);
            server_peer_ = nullptr;
            connected_ = false;
            Push({TransportEvent::Type::Disconnect, 0, 0, {}, "connection to the server lost"});
        }
    }

    void Handle(ENetEvent& ev) {
        switch (ev.type) {
            case ENET_EVENT_TYPE_CONNECT:
                if (server_) {
                    if (ev.data != kConnectMagic) {
                        enet_peer_disconnect_now(ev.peer, 1);
                        return;
                    }
                    uint32_t id = nextPeer_++;
                    ev.peer->data = reinterpret_cast<void*>(uintptr_t(id));
                    peers_[id] = ev.peer;
                    SetLiveTimeouts(ev.peer);
                    Push({TransportEvent::Type::Connect, id, 0, {}, {}});
                } else {
                    connected_ = true;
                    SetLiveTimeouts(ev.peer);
                    Push({TransportEvent::Type::Connect, 0, 0, {}, {}});
                }
                return;
            case ENET_EVENT_TYPE_RECEIVE: {
                uint32_t id = server_ ? IdOf(ev.peer) : 0;
                bool known = server_ ? peers_.count(id) > 0 : connected_;
                if (known) {
                    TransportEvent e{TransportEvent::Type::Data, id, ev.channelID, {}, {}};
                    e.payload.assign(ev.packet->data, ev.packet->data + ev.packet->dataLength);
                    Push(std::move(e));
                }
                enet_packet_destroy(ev.packet);
                return;
            }
            case ENET_EVENT_TYPE_DISCONNECT:
                if (server_) {
                    uint32_t id = IdOf(ev.peer);
                    if (peers_.erase(id))
                        Push({TransportEvent::Type::Disconnect, id, 0, {}, "disconnected"});
                } else {
                    bool was = connected_;
                    connected_ = false;
                    server_peer_ = nullptr;
                    Push({TransportEvent::Type::Disconnect,
                          0,
                          0,
                          {},
                          was ? "connection to the server lost" : "no answer from the server"});
                }
                return;
            default:
                return;
        }
    }

    void DropPeerAt(uint16_t port, const char* why) {
        for (auto it = peers_.begin(); it != peers_.end(); ++it) {
            if (it->second->address.port != port) continue;
            uint32_t id = it->first;
            enet_peer_reset(it->second);
            peers_.erase(it);
            Push({TransportEvent::Type::Disconnect, id, 0, {}, why});
            return;
        }
    }

    ENetHost* host_ = nullptr;
    bool server_ = false;
    bool connected_ = false;
    ENetPeer* server_peer_ = nullptr;
    std::unordered_map<uint32_t, ENetPeer*> peers_;
    std::unordered_map<const ENetPeer*, enet_uint32> heardSince_;  // when each peer connected
    uint32_t nextPeer_ = 1;
    std::unique_ptr<RelayShim> shim_;
    std::deque<TransportEvent> events_;
    std::chrono::steady_clock::time_point connectDeadline_;
    int disconnectTimeoutMs_ = 5000;
    uint64_t bytesSent_ = 0;
    uint64_t wireSent_ = 0;
    mutable std::mutex mutex_;
    std::thread watchdog_;
    std::condition_variable watchdogWake_;
    bool stopWatchdog_ = false;
    std::chrono::steady_clock::time_point lastMainService_;
    uint64_t watchdogServices_ = 0;
};

}  // namespace detail

// [SECTION] NimbusTransport
NimbusTransport::NimbusTransport() = default;
NimbusTransport::~NimbusTransport() = default;

void NimbusTransport::SetConnectionData(std::string_view address, uint16_t port,
                                        std::string_view listenAddress) {
    ConnectionData.Address = std::string(address);
    ConnectionData.Port = port;
    ConnectionData.ServerListenAddress = std::string(listenAddress);
    useRelay_ = false;
}

void NimbusTransport::SetRelayServerData(const RelayServerData& data) {
    relay_ = data;
    useRelay_ = true;
}

bool NimbusTransport::StartServer(std::string* error) {
    driver_ = std::make_unique<detail::TransportDriver>();
    if (driver_->Start(true, *this, error)) return true;
    driver_.reset();
    return false;
}

bool NimbusTransport::StartClient(std::string* error) {
    driver_ = std::make_unique<detail::TransportDriver>();
    if (driver_->Start(false, *this, error)) return true;
    driver_.reset();
    return false;
}

void NimbusTransport::Shutdown() {
    if (driver_) driver_->Close();
}

bool NimbusTransport::IsRunning() const {
    return driver_ && driver_->Running();
}

bool NimbusTransport::PollEvent(TransportEvent* out) {
    return driver_ && driver_->Poll(out);
}

void NimbusTransport::Send(uint32_t peer, uint8_t channel, const uint8_t* data, size_t size) {
    if (driver_) driver_->Send(peer, channel, data, size);
}

void NimbusTransport::Flush() {
    if (driver_) driver_->Flush();
}

void NimbusTransport::DisconnectPeer(uint32_t peer) {
    if (driver_) driver_->DisconnectPeer(peer);
}

uint64_t NimbusTransport::BytesSent() const {
    return driver_ ? driver_->BytesSent() : 0;
}

uint64_t NimbusTransport::WireBytesSent() const {
    return driver_ ? driver_->WireBytesSent() : 0;
}

uint64_t NimbusTransport::WatchdogServices() const {
    return driver_ ? driver_->WatchdogServices() : 0;
}

}  // namespace boleia::net
