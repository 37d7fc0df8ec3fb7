// Allocations, join codes and join allocations kept in the store.
#include "services/relay_allocations.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "services/errors.h"
#include "services/relay_protocol.h"

namespace boleia::services {

std::string NormalizeJoinCode(const std::string& typed) {
    // An empty result means the text cannot be a code, so callers test for that instead of
    // catching an error. Spaces and dashes are not stripped; they make the text fail.
    if (typed.size() != kJoinCodeLength) return {};
    std::string code;
    for (char c : typed) {
        // toupper is undefined for negative values, which a plain char can hold for bytes above
        // 127.
        char u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // strchr also finds the terminating NUL of the alphabet, so a NUL character needs its own
        // test.
        if (!std::strchr(kJoinCodeAlphabet, u) || u == '\0') return {};
        code.push_back(u);
    }
    return code;
}

RelayAllocations::RelayAllocations(Store& store, const Clock& clock, RelayEndpoint endpoint,
                                   std::function<void(const Allocation&)> onCreated,
                                   AllocationLimits limits)
    : store_(store),
      clock_(clock),
      endpoint_(std::move(endpoint)),
      onCreated_(std::move(onCreated)),
      limits_(limits),
      // The relay erases what it frees.
      owned_([this](const std::string&, const std::string& id) {
          // Lets owned_ ask whether a booked id still has a record. The callback holds this, so
          // the object must stay at its address while owned_ may use it.
          return store_.allocations->Get(id).has_value();
      }) {}

namespace {

// Fills what host and client allocations share. The id, kind and owner are left to the caller, and
// Join replaces the relay fields with the host's.
Allocation NewAllocation(const RelayEndpoint& e, int64_t now) {
    Allocation a;
    a.key = RandomBytes(relay::kKeyBytes);
    a.connectionData = RandomBytes(relay::kConnectionDataBytes);
    a.relayInstance = e.instanceId;
    a.relayHost = e.publicHost;
    a.relayPort = e.port;
    a.relaySecurePort = e.securePort;
    a.createdMs = now;
    return a;
}
}  // namespace

std::string RelayAllocations::ReserveAllocation(const std::string& playerId) {
    std::string id = RandomId(relay::kAllocationIdBytes);
    // A limit of 0 or less switches the check off, and then nothing is booked.
    if (limits_.maxPerPlayer > 0 &&
        !owned_.Book(playerId, id, static_cast<size_t>(limits_.maxPerPlayer)))
        throw err::LimitReached("a player may hold at most " +
                                std::to_string(limits_.maxPerPlayer) +
                                " relay allocations at a time");
    return id;
}

Allocation RelayAllocations::Create(const std::string& playerId, int maxConnections,
                                    const std::string& region) {
    // Arguments are checked before an id is reserved, so a refused request does not use up any of
    // the player's limit.
    if (maxConnections < 1 || maxConnections > limits_.maxConnections)
        throw err::InvalidArgument("maxConnections must be 1 to " +
                                   std::to_string(limits_.maxConnections));
    if (!region.empty() && region != "default")
        throw err::InvalidArgument("unknown region \"" + region + "\" (only \"default\")");
    Allocation a = NewAllocation(endpoint_, clock_.NowMs());
    a.kind = AllocationKind::Host;
    a.ownerId = playerId;
    a.maxConnections = maxConnections;
    a.id = ReserveAllocation(playerId);
    // Insert fails when the id is already taken. The booking for that id is given back before
    // another is reserved, or the player would be charged twice for one allocation.
    while (!store_.allocations->Insert(a.id, a)) {
        owned_.Forget(playerId, a.id);
        a.id = ReserveAllocation(playerId);
    }
    // Called once the record is in the store, so a callback that looks it up can find it.
    if (onCreated_) onCreated_(a);
    return a;
}

std::string RelayAllocations::JoinCodeFor(const std::string& playerId,
                                          const std::string& allocationIdHex) {
    auto a = store_.allocations->Get(allocationIdHex);
    // A client allocation's id is answered as not found, since join codes belong to hosts.
    if (!a || a->kind != AllocationKind::Host) throw err::AllocationNotFound();
    if (a->ownerId != playerId) throw err::Forbidden("only the allocation's owner may ask");
    // Asking again gives the same code and writes nothing.
    if (!a->joinCode.empty()) return a->joinCode;
    std::string code;
    for (;;) {
        code.clear();
        for (size_t i = 0; i < kJoinCodeLength; ++i)
            code.push_back(kJoinCodeAlphabet[RandomBelow(sizeof kJoinCodeAlphabet - 1)]);
        // Insert claims the code: if it is in use the loop draws another. The code is stored
        // before the allocation names it, so a code read from the allocation already has its own
        // record.
        if (store_.joinCodes->Insert(code, JoinCode{code, a->id})) break;
    }
    std::string chosen;
    // Two calls may both get this far, each with its own code. The first to write sets joinCode;
    // the other then finds it filled, returns Keep and hands out the first one's code. chosen is
    // set on each run, so a retry replaces an earlier value.
    bool alive = store_.allocations->Update(a->id, [&](Allocation& rec) {
        if (rec.joinCode.empty()) rec.joinCode = code;
        chosen = rec.joinCode;
        return chosen == code ? Mutation::Write : Mutation::Keep;
    });
    // The code drawn here was not attached to the allocation, so its record is removed rather than
    // left pointing there.
    if (!alive || chosen != code) store_.joinCodes->Erase(code);  // lost a race, or freed
    if (!alive) throw err::AllocationNotFound();
    return chosen;
}

JoinAllocation RelayAllocations::Join(const std::string& playerId, const std::string& typed) {
    const std::string code = NormalizeJoinCode(typed);
    if (code.empty()) throw err::InvalidArgument("a join code is 6 letters or digits");
    auto jc = store_.joinCodes->Get(code);
    if (!jc) throw err::JoinCodeNotFound();
    auto host = store_.allocations->Get(jc->allocationId);
    if (!host) {
        // The code outlived its allocation; it is removed so that the next attempt stops at the
        // lookup.
        store_.joinCodes->Erase(code);
        throw err::JoinCodeNotFound();
    }
    // An early refusal that saves creating a client record. The host may fill up after this read,
    // so the count is checked again inside the update.
    if (host->BoundClients() >= host->maxConnections)
        throw err::AllocationFull(host->maxConnections);
    JoinAllocation out;
    Allocation& c = out.client;
    c = NewAllocation(endpoint_, clock_.NowMs());
    // The client binds to the relay that carries the host, whichever instance answered.
    c.relayInstance = host->relayInstance;
    c.relayHost = host->relayHost;
    c.relayPort = host->relayPort;
    c.relaySecurePort = host->relaySecurePort;
    c.kind = AllocationKind::Client;
    c.ownerId = playerId;
    c.hostAllocationId = host->id;
    c.region = host->region;
    // The client's record is stored before the host lists it, so a slot does not name an id that
    // was never stored. The paths below that fail have to erase it again.
    do c.id = RandomId(relay::kAllocationIdBytes);
    while (!store_.allocations->Insert(c.id, c));
    const int64_t now = clock_.NowMs();
    std::vector<std::string> stale;
    bool alive = false;
    try {
        alive = store_.allocations->Update(host->id, [&](Allocation& h) {
            // Update may run this function again after losing to another writer, so what an
            // earlier run collected is dropped.
            stale.clear();
            // Joins that did not bind in time, and this player's earlier waiting join, go.
            std::erase_if(h.clients, [&](const ClientSlot& s) {
                // Bound clients stay whatever their age. With pendingJoinMs at 10000, a waiting
                // slot created at 5000 goes once now reaches 15000, and a repeated join by the
                // same player replaces the waiting one at once.
                bool lapsed = !s.bound && (now - s.createdMs >= limits_.pendingJoinMs ||
                                           s.playerId == playerId);
                if (lapsed) stale.push_back(s.id);
                return lapsed;
            });
            // Throwing from here leaves the host record unwritten; the handler below removes the
            // client's.
            if (h.BoundClients() >= h.maxConnections) throw err::AllocationFull(h.maxConnections);
            // Waiting joins at their cap: the oldest makes way.
            const auto waiting = [](const ClientSlot& s) { return !s.bound; };
            // Makes room before the new slot is added: with a cap of 4 and 4 waiting, one goes and
            // the new one brings it back to 4. New slots are added at the end, so the first
            // waiting one is the oldest.
            while (limits_.maxPendingJoins > 0 &&
                   std::count_if(h.clients.begin(), h.clients.end(), waiting) >=
                       limits_.maxPendingJoins) {
                auto oldest = std::find_if(h.clients.begin(), h.clients.end(), waiting);
                stale.push_back(oldest->id);
                h.clients.erase(oldest);
            }
            h.clients.push_back({c.id, now, false, playerId});
            return Mutation::Write;
        });
    } catch (...) {
        store_.allocations->Erase(c.id);
        throw;
    }
    // Done after the update, not inside it, because a run that lost to another writer must not
    // erase records the host may still list.
    for (const auto& id : stale) store_.allocations->Erase(id);
    // The host went away between the first read and the update, so the caller gets the same answer
    // as for an unknown code.
    if (!alive) {
        store_.allocations->Erase(c.id);
        throw err::JoinCodeNotFound();
    }
    out.hostConnectionData = host->connectionData;
    return out;
}

}  // namespace boleia::services
