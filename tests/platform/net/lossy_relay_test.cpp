// A game through a relay that loses datagrams: a host and a client on the real relay of an
// embedded services instance, with the client's link passing a forwarder that drops 5 % and
// then 20 % of the datagrams each way (seeded). The session must stay up, every reliable call
// must arrive once and in order, and replicated values must keep flowing; prints the figures.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <random>
#include <thread>

#include "net_fixture.h"
#include "platform/services/services.h"
#include "services/embedded_server.h"

namespace boleia::net::test {
namespace {

using services::ServicesClient;
using Ms = std::chrono::duration<double, std::milli>;

// A UDP forwarder between one peer and the relay that drops a share of the datagrams each way.
class LossyForwarder {
public:
    // Both sockets take a free loopback port. Connecting the upper one to the relay fixes where it
    // sends and lets in only what the relay sends back. The thread starts last because it uses
    // both sockets at once.
    LossyForwarder(uint16_t relayPort, uint32_t seed) : random_(seed) {
        down_ = Open(0);
        up_ = Open(0);
        sockaddr_in relay{};
        relay.sin_family = AF_INET;
        relay.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        relay.sin_port = htons(relayPort);
        connect(up_, reinterpret_cast<sockaddr*>(&relay), sizeof relay);
        thread_ = std::thread([this] { Run(); });
    }
    // The thread must have ended before the sockets close, or it would poll closed descriptors.
    // Its poll waits at most 20 ms, so the join is short.
    ~LossyForwarder() {
        stop_ = true;
        thread_.join();
        close(down_);
        close(up_);
    }
    // The socket was bound to port 0, so the number the system picked has to be asked for.
    uint16_t Port() const {
        sockaddr_in a{};
        socklen_t n = sizeof a;
        getsockname(down_, reinterpret_cast<sockaddr*>(&a), &n);
        return ntohs(a.sin_port);
    }
    // May be called while datagrams flow: the next one handled is drawn against the new share.
    void SetDropShare(double share) { drop_ = share; }
    uint64_t Forwarded() const { return forwarded_; }
    uint64_t Dropped() const { return dropped_; }

private:
    static int Open(uint16_t port) {
        int fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(port);
        bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        return fd;
    }
    // Draws once for each datagram and counts it as dropped or forwarded. The draw lies in [0, 1),
    // so a share of 0 loses nothing and 0.2 loses about one in five. The seed fixes the sequence
    // of draws, but which datagram meets which draw still depends on timing.
    bool Lose() {
        std::uniform_real_distribution<double> u(0, 1);
        const bool lost = u(random_) < drop_.load();
        ++(lost ? dropped_ : forwarded_);
        return lost;
    }
    // Carries datagrams both ways until told to stop. The peer's address is not known in advance:
    // it is learned from what the peer sends, and replies go to the latest sender.
    void Run() {
        uint8_t buf[4096];
        sockaddr_in peer{};
        bool knowPeer = false;
        while (!stop_) {
            pollfd p[2] = {{down_, POLLIN, 0}, {up_, POLLIN, 0}};
            // The timeout brings the loop back to the stop flag even when no traffic comes.
            if (poll(p, 2, 20) <= 0) continue;
            if (p[0].revents & POLLIN) {
                socklen_t n = sizeof peer;
                ssize_t got =
                    recvfrom(down_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&peer), &n);
                // Once a peer has been heard it stays known, even if a later receive fails.
                knowPeer = got >= 0 || knowPeer;
                if (got > 0 && !Lose()) send(up_, buf, size_t(got), 0);
            }
            if (p[1].revents & POLLIN) {
                ssize_t got = recv(up_, buf, sizeof buf, 0);
                // Before the peer has sent anything there is nowhere to deliver, so such a
                // datagram is discarded without entering the counts.
                if (got > 0 && knowPeer && !Lose())
                    sendto(down_, buf, size_t(got), 0, reinterpret_cast<sockaddr*>(&peer),
                           sizeof peer);
            }
        }
    }

    // The first socket faces the peer, the second the relay.
    int down_ = -1, up_ = -1;
    std::mt19937 random_;  // only the forwarder's thread draws
    std::atomic<double> drop_{0};
    // Written by the forwarder's thread and read by the test while it runs, hence atomic.
    std::atomic<uint64_t> forwarded_{0}, dropped_{0};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Waits up to 10 seconds for a services request, stepping the peers meanwhile, and returns what it
// yielded.
template <class T>
T Await(std::vector<NetPeer*> peers, Task<T> task) {
    EXPECT_TRUE(StepAll(
        peers, [&] { return task.IsDone(); }, 10))
        << "task never finished";
    return task.Result();
}

double Percentile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(q * double(v.size())))];
}

TEST(LossyRelay, SessionStaysUpAndReplicatesThroughDroppedDatagrams) {
    services::EmbeddedServer server;
    std::string error;
    ASSERT_TRUE(server.Start(&error)) << error;
    NetPeer host(0), client(0);
    std::vector<NetPeer*> both{&host, &client};

    host.world().MakeCurrent();
    ServicesClient hostServices;
    Await(both, hostServices.Initialize(server.BaseUrl()));
    Await(both, hostServices.SignInAnonymously());
    auto allocation = Await(both, hostServices.CreateAllocation(2));
    const std::string code = Await(both, hostServices.GetJoinCode(allocation.allocationIdHex));
    host.transport->SetRelayServerData(MakeRelayServerData(allocation, "udp"));
    ASSERT_TRUE(host.manager->StartHost());

    client.world().MakeCurrent();
    ServicesClient clientServices;
    Await(both, clientServices.Initialize(server.BaseUrl()));
    Await(both, clientServices.SignInAnonymously());
    auto join = Await(both, clientServices.JoinAllocationByCode(code));
    RelayServerData data = MakeRelayServerData(join, "udp");
    // The forwarder is given the relay's real port before the client's data is pointed at the
    // forwarder instead. The host keeps its direct link, so only the client's traffic meets
    // losses. The share is still 0 here, so connecting is not disturbed.
    LossyForwarder forwarder(data.port, 2105);
    data.port = forwarder.Port();
    client.transport->SetRelayServerData(data);
    ASSERT_TRUE(client.manager->StartClient());
    ASSERT_TRUE(StepAll(
        both, [&] { return client.manager->IsConnectedClient(); }, 10));

    host.world().MakeCurrent();
    auto* o = host.world().Instantiate(TruckPrefab())->GetComponent<NetworkObject>();
    o->SpawnWithOwnership(1);
    const uint64_t id = o->NetworkObjectId();
    ASSERT_TRUE(StepAll(both, [&] { return client.Truck(id) != nullptr; }));
    // The client owns the truck and writes through its own copy; the other pointer is the host's
    // copy, where calls and values arrive. Both are used through both rounds, so the truck stays
    // spawned until the end.
    TestTruck* mine = client.Truck(id);
    TestTruck* there = host.Truck(id);

    for (double share : {0.05, 0.20}) {
        SCOPED_TRACE(share);
        forwarder.SetDropShare(share);
        // Counters, pings and the score run on from one round to the next, so each round measures
        // from where it began.
        const uint64_t droppedBefore = forwarder.Dropped(), passedBefore = forwarder.Forwarded();
        std::map<int, std::chrono::steady_clock::time_point> sentAt;
        std::vector<double> latencies;
        const size_t firstPing = there->pings.size();
        size_t seenPings = firstPing;
        int sent = 0, lastValue = there->score.Value();
        double longestGapMs = 0;
        auto lastChange = std::chrono::steady_clock::now();
        const auto end = lastChange + std::chrono::seconds(6);
        auto nextSend = lastChange;
        while (std::chrono::steady_clock::now() < end) {
            const auto now = std::chrono::steady_clock::now();
            // One send every 50 ms for 6 seconds makes at most about 120 calls a round. A late
            // send moves the next one back too, so there is no burst to catch up.
            if (now >= nextSend) {
                client.world().MakeCurrent();
                mine->score = mine->score.Value() + 1;
                // The new score is also the call's number. It never repeats, so a ping numbered 42
                // finds the moment 42 was sent.
                sentAt[mine->score.Value()] = now;
                mine->PingServerRpc(mine->score.Value());
                ++sent;
                nextSend = now + std::chrono::milliseconds(50);
            }
            client.Step();
            host.Step();
            // Taken after both steps, so a latency includes the time spent stepping.
            const auto after = std::chrono::steady_clock::now();
            for (; seenPings < there->pings.size(); ++seenPings)
                latencies.push_back(Ms(after - sentAt[there->pings[seenPings].first]).count());
            // Several changes arriving together count as one. With a new value about every 50 ms,
            // the longest gap shows how far losses stretch that spacing.
            if (there->score.Value() != lastValue) {
                lastValue = there->score.Value();
                longestGapMs = std::max(longestGapMs, Ms(after - lastChange).count());
                lastChange = after;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Resends bring in what is still on its way.
        StepAll(
            both,
            [&] {
                // Calls that arrive during this wait are the ones that needed longest; without
                // timing them here the percentiles would look too good.
                for (; seenPings < there->pings.size(); ++seenPings)
                    latencies.push_back(
                        Ms(std::chrono::steady_clock::now() - sentAt[there->pings[seenPings].first])
                            .count());
                return there->pings.size() - firstPing == size_t(sent) &&
                       there->score.Value() == mine->score.Value();
            },
            10);
        // The share really lost in this round, from the differences of both counters: 30 dropped
        // and 570 forwarded give 0.05. The floor of 1 avoids dividing by zero when nothing passed.
        const double lostShare =
            double(forwarder.Dropped() - droppedBefore) /
            double(std::max<uint64_t>(
                1, forwarder.Dropped() - droppedBefore + forwarder.Forwarded() - passedBefore));
        std::printf(
            "relay dropping %.0f %% (%.1f %% of %llu datagrams lost): %zu/%d reliable calls "
            "delivered, latency median %.0f ms, p99 %.0f ms; longest wait for a value %.0f "
            "ms\n",
            share * 100, lostShare * 100,
            (unsigned long long)(forwarder.Dropped() - droppedBefore + forwarder.Forwarded() -
                                 passedBefore),
            there->pings.size() - firstPing, sent, Percentile(latencies, 0.5),
            Percentile(latencies, 0.99), longestGapMs);
        EXPECT_TRUE(client.manager->IsConnectedClient());
        EXPECT_TRUE(host.disconnected.empty());
        EXPECT_TRUE(client.disconnected.empty());
        EXPECT_EQ(host.transportFailures + client.transportFailures, 0);
        // A lost call would make the count too low and a repeated one too high. This stops the
        // test before the order is looked at.
        ASSERT_EQ(there->pings.size() - firstPing, size_t(sent));
        // Numbers rise by one per call, so 41, 42, 43 passes while a swap, a gap or a repeat
        // fails. The round's first ping has no predecessor here, so the loop starts at the second.
        for (size_t i = firstPing + 1; i < there->pings.size(); ++i)
            EXPECT_EQ(there->pings[i].first, there->pings[i - 1].first + 1) << "out of order";
        // Values skipped on the way are fine, as long as the host ends on the client's latest.
        EXPECT_EQ(there->score.Value(), mine->score.Value());
    }
}

}  // namespace
}  // namespace boleia::net::test
