// Lobby rooms: create, read, data updates, joins, heartbeats, removal and expiry.
#include "services/lobby.h"

#include <algorithm>

#include "services/errors.h"
#include "services/names.h"

namespace boleia::services {

// Carries out what players do with rooms in a shared store and deletes rooms whose heartbeat is
// too old. Changes to an existing room run as a callback inside the store's Update, which checks
// expiry and the caller's rights on the current record, then keeps, writes or erases it. Rooms
// returned to callers pass through ViewFor, except from Create, whose caller is a member. Beside
// the store, hosted_ books rooms by host: ReserveRoom books an id before the insert, and the
// callback given here answers whether that player still hosts a live room. The store and clock
// must outlive the service.
LobbyService::LobbyService(Store& store, const Clock& clock, LobbyLimits limits)
    : store_(store),
      clock_(clock),
      limits_(limits),
      hosted_([this](const std::string& host, const std::string& roomId) {
          // Sweep erases rooms without telling hosted_; such a room, like an expired one or one
          // its host has left, reads here as no longer hosted.
          auto room = store_.rooms->Get(roomId);
          return room && !Expired(*room, clock_.NowMs()) && room->hostId == host;
      }) {}

// A new Room field has to be added here by hand, or non-members see its default. The list of
// removed players is not copied, so for them it is empty.
Room LobbyService::ViewFor(const Room& room, const std::string& playerId) {
    if (room.IsMember(playerId)) return room;
    // Built field by field so member-only values are never copied at all.
    Room view;
    view.id = room.id;
    view.name = room.name;
    view.maxPlayers = room.maxPlayers;
    view.isPrivate = room.isPrivate;
    view.hostId = room.hostId;
    view.members = room.members;
    // The map is walked in key order, so the hint at the end is always the right place for the
    // insert.
    for (const auto& kv : room.data)
        if (kv.second.visibility == Visibility::Public) view.data.insert(view.data.end(), kv);
    view.createdMs = room.createdMs;
    view.lastHeartbeatMs = room.lastHeartbeatMs;
    return view;
}

// An estimate that does not count JSON escapes. With id, name and host id of 30 bytes together,
// one value of 7 bytes under a 3-byte key and two members, it gives 256 + 30 + 58 + 128 = 472.
size_t LobbyService::AnswerBytes(const Room& room) {
    constexpr size_t kPerRoom = 256, kPerValue = 48, kPerMember = 64;  // JSON around them
    size_t bytes = kPerRoom + room.id.size() + room.name.size() + room.hostId.size();
    for (const auto& [k, v] : room.data) bytes += kPerValue + k.size() + v.value.size();
    return bytes + room.members.size() * kPerMember;
}

// Lengths are in bytes, and an empty value is allowed. The key is checked first, so the message
// about a long value quotes only a key that has passed.
void LobbyService::CheckData(const std::string& key, const DataValue& value) const {
    if (key.empty() || key.size() > limits_.maxKeyLength)
        throw err::InvalidArgument("data keys must be 1 to " +
                                   std::to_string(limits_.maxKeyLength) + " bytes");
    if (auto fault = NameFault(key); !fault.empty())
        throw err::InvalidArgument("a data key " + fault);
    if (value.value.size() > limits_.maxValueLength)
        throw err::InvalidArgument("data value of \"" + key + "\" is longer than " +
                                   std::to_string(limits_.maxValueLength) + " bytes");
}

// A total exactly at the cap passes; a cap of 0 turns the check off.
void LobbyService::CheckDataBytes(const std::map<std::string, DataValue>& data) const {
    if (limits_.maxDataBytes == 0) return;
    size_t bytes = 0;
    for (const auto& [k, v] : data) bytes += k.size() + v.value.size();
    if (bytes > limits_.maxDataBytes)
        throw err::InvalidArgument("a room's data (keys and values) may hold at most " +
                                   std::to_string(limits_.maxDataBytes) + " bytes, this is " +
                                   std::to_string(bytes));
}

// The store's cap is checked before booking, so a full store leaves no booking behind. Without a
// cap per player nothing is booked and only the id is made.
std::string LobbyService::ReserveRoom(const std::string& playerId) {
    if (limits_.maxRooms > 0 && store_.rooms->Size() >= limits_.maxRooms)
        throw err::LimitReached("the service holds its limit of " +
                                std::to_string(limits_.maxRooms) + " rooms: try again later");
    std::string id = RandomId(10);
    if (limits_.maxRoomsPerPlayer > 0 &&
        !hosted_.Book(playerId, id, static_cast<size_t>(limits_.maxRoomsPerPlayer)))
        throw err::LimitReached("a player may host at most " +
                                std::to_string(limits_.maxRoomsPerPlayer) +
                                " rooms at a time: delete one first");
    return id;
}

Room LobbyService::Create(const std::string& playerId, const std::string& name, int maxPlayers,
                          bool isPrivate, const std::map<std::string, DataValue>& data) {
    if (name.empty() || name.size() > limits_.maxNameLength)
        throw err::InvalidArgument("name must be 1 to " + std::to_string(limits_.maxNameLength) +
                                   " bytes");
    if (auto fault = NameFault(name); !fault.empty()) throw err::InvalidArgument("name " + fault);
    if (maxPlayers < 1 || maxPlayers > limits_.maxPlayersLimit)
        throw err::InvalidArgument("maxPlayers must be 1 to " +
                                   std::to_string(limits_.maxPlayersLimit));
    if (data.size() > limits_.maxDataKeys)
        throw err::InvalidArgument("at most " + std::to_string(limits_.maxDataKeys) +
                                   " data keys per room");
    // Every check on the input comes before ReserveRoom, so a refused room never takes up one of
    // the player's bookings.
    for (const auto& [k, v] : data) CheckData(k, v);
    CheckDataBytes(data);
    Room room;
    room.name = name;
    room.maxPlayers = maxPlayers;
    room.isPrivate = isPrivate;
    room.hostId = playerId;
    // One clock reading serves as creation time, first heartbeat and the host's join time, so a
    // new room has its full time to live.
    room.createdMs = room.lastHeartbeatMs = clock_.NowMs();
    room.members.push_back({playerId, room.createdMs});
    room.data = data;
    room.id = ReserveRoom(playerId);
    // Insert fails when the id is taken. The booking for that id is dropped first, or it would
    // count against the host while a new id is drawn; ReserveRoom may still throw here if a cap
    // has been reached meanwhile.
    while (!store_.rooms->Insert(room.id, room)) {
        hosted_.Forget(playerId, room.id);
        room.id = ReserveRoom(playerId);
    }
    return room;
}

Room LobbyService::Get(const std::string& playerId, const std::string& roomId) {
    auto room = store_.rooms->Get(roomId);
    // A room past its time answers as missing even before Sweep has erased it.
    if (!room || Expired(*room, clock_.NowMs())) throw err::LobbyNotFound();
    return ViewFor(*room, playerId);
}

Room LobbyService::UpdateData(const std::string& playerId, const std::string& roomId,
                              const std::vector<DataChange>& changes) {
    // Only new values are checked, before the store is touched; a removal carries no value and its
    // key is not examined.
    for (const auto& c : changes)
        if (c.value) CheckData(c.key, *c.value);
    const int64_t now = clock_.NowMs();
    Room result;
    bool found = store_.rooms->Update(roomId, [&](Room& r) {
        if (Expired(r, now)) throw err::LobbyNotFound();
        if (r.hostId != playerId) {
            // A member may send back values exactly as they stand (a joiner echoing the
            // listing's data): nothing changes. Any real change is the host's alone.
            bool same = r.IsMember(playerId) &&
                        std::all_of(changes.begin(), changes.end(), [&](const DataChange& c) {
                            // Setting a key counts as unchanged when it already holds an equal
                            // value, removing one when it is already absent. A single differing
                            // change refuses the whole list.
                            auto it = r.data.find(c.key);
                            return c.value ? (it != r.data.end() && it->second == *c.value)
                                           : it == r.data.end();
                        });
            if (!same) throw err::NotHost();
            result = r;
            return Mutation::Keep;
        }
        // Changes apply in order, so the last one for a key wins.
        for (const auto& c : changes) {
            if (c.value)
                r.data[c.key] = *c.value;
            else
                r.data.erase(c.key);
        }
        // The caps are checked on the outcome, not per change: at 32 of 32 keys, adding one and
        // removing another in the same call passes. Throwing relies on Update discarding the
        // edited copy.
        if (r.data.size() > limits_.maxDataKeys)
            throw err::InvalidArgument("at most " + std::to_string(limits_.maxDataKeys) +
                                       " data keys per room");
        CheckDataBytes(r.data);
        result = r;
        return Mutation::Write;
    });
    if (!found) throw err::LobbyNotFound();
    return ViewFor(result, playerId);
}

Room LobbyService::Join(const std::string& playerId, const std::string& roomId) {
    const int64_t now = clock_.NowMs();
    Room result;
    bool found = store_.rooms->Update(roomId, [&](Room& r) {
        if (Expired(r, now)) throw err::LobbyNotFound();
        result = r;
        // Comes before the checks for removal and free slots, so a member who joins again gets the
        // room even when it is full. The copy above serves this path.
        if (r.IsMember(playerId)) return Mutation::Keep;  // joining twice changes nothing
        if (r.WasRemoved(playerId))
            throw err::Forbidden("the host removed this player from the room");
        // Checked in the same Update that adds the member; apart from it, two players could both
        // take the last slot.
        if (r.AvailableSlots() <= 0) throw err::LobbyFull(r.maxPlayers);
        r.members.push_back({playerId, now});
        result = r;
        return Mutation::Write;
    });
    if (!found) throw err::LobbyNotFound();
    return ViewFor(result, playerId);
}

// A late heartbeat cannot revive an expired room. Once the host has left, hostId is empty and no
// player's heartbeat is accepted, so the room runs out.
void LobbyService::Heartbeat(const std::string& playerId, const std::string& roomId) {
    const int64_t now = clock_.NowMs();
    bool found = store_.rooms->Update(roomId, [&](Room& r) {
        if (Expired(r, now)) throw err::LobbyNotFound();
        if (r.hostId != playerId) throw err::NotHost();
        r.lastHeartbeatMs = now;
        return Mutation::Write;
    });
    if (!found) throw err::LobbyNotFound();
}

void LobbyService::Delete(const std::string& playerId, const std::string& roomId) {
    const int64_t now = clock_.NowMs();
    bool found = store_.rooms->Update(roomId, [&](Room& r) {
        if (Expired(r, now)) throw err::LobbyNotFound();
        if (r.hostId != playerId) throw err::NotHost();
        return Mutation::Erase;
    });
    if (!found) throw err::LobbyNotFound();
    // Reached only after the store has erased the room; a refused delete throws earlier and keeps
    // the booking.
    hosted_.Forget(playerId, roomId);
}

void LobbyService::RemovePlayer(const std::string& playerId, const std::string& roomId,
                                const std::string& targetPlayerId) {
    const int64_t now = clock_.NowMs();
    bool found = store_.rooms->Update(roomId, [&](Room& r) {
        if (Expired(r, now)) throw err::LobbyNotFound();
        // Players may take themselves out; taking out anyone else needs the host.
        if (playerId != targetPlayerId && playerId != r.hostId)
            throw err::Forbidden("only the host may remove another player");
        auto it = std::find_if(r.members.begin(), r.members.end(),
                               [&](const Member& m) { return m.playerId == targetPlayerId; });
        if (it == r.members.end()) throw err::NotMember();
        r.members.erase(it);
        // Removed by the host, a player stays out for the room's life.
        if (playerId != targetPlayerId) r.removed.push_back(targetPlayerId);
        // A host who leaves hands nothing over: the room stays without a host until it
        // expires, which is how clients see that their host is gone.
        if (r.hostId == targetPlayerId) r.hostId.clear();
        return Mutation::Write;
    });
    if (!found) throw err::LobbyNotFound();
    // Nobody but the host can take the host out, so handling the player who leaves by their own
    // call is enough to release the host's booking.
    if (playerId == targetPlayerId) hosted_.Forget(playerId, roomId);
}

std::vector<std::string> LobbyService::JoinedRooms(const std::string& playerId) {
    const int64_t now = clock_.NowMs();
    // Pairs compare by join time first and by room id on a tie, which gives the sort below a fixed
    // order.
    std::vector<std::pair<int64_t, std::string>> found;
    auto visit = [&](const Room& r) {
        if (Expired(r, now)) return;
        for (const auto& m : r.members)
            if (m.playerId == playerId) found.emplace_back(m.joinedMs, r.id);
    };
    // The index, when the store has one, looks up the player's rooms; otherwise every room is
    // read. The same visitor drops expired rooms either way.
    if (store_.roomIndex)
        store_.roomIndex->RoomsOfPlayer(playerId, visit);
    else
        store_.rooms->ForEach(visit);
    std::sort(found.begin(), found.end());  // oldest membership first
    std::vector<std::string> ids;
    for (auto& [t, id] : found) ids.push_back(std::move(id));
    return ids;
}

size_t LobbyService::Sweep() {
    const int64_t now = clock_.NowMs();
    auto erase = [&](const std::string& id) {
        // Checked again inside the update: a heartbeat may have come in between.
        bool erased = false;
        store_.rooms->Update(id, [&](Room& r) {
            // Update's own result would only say that the room existed. This flag says whether it
            // was erased, so a room already gone or saved by a heartbeat is not counted.
            erased = Expired(r, now);
            return erased ? Mutation::Erase : Mutation::Keep;
        });
        return erased;
    };
    size_t removed = 0;
    if (RoomIndex* index = store_.roomIndex) {
        // Only the rooms past their time are read: an idle sweep is one look-up.
        constexpr size_t kBatch = 500;
        // Bounds one call to 100 batches of 500, or 50,000 rooms; what is left waits for the next
        // call.
        for (int round = 0; round < 100; ++round) {
            // With the default hour and now at 10,000,000, this asks for heartbeats before
            // 6,400,000.
            auto ids = index->RoomsHeartbeatedBefore(now - limits_.deletedAfterMs, kBatch);
            size_t erasedNow = 0;
            for (const auto& id : ids) erasedNow += erase(id) ? 1 : 0;
            removed += erasedNow;
            // A short batch means nothing more is waiting. A batch that erased nothing also ends
            // the loop, since the next look-up could return the same ids again.
            if (ids.size() < kBatch || erasedNow == 0) break;
        }
        return removed;
    }
    // Ids are gathered first and erased after the walk: a table may hold its lock during ForEach,
    // and an Update from inside the callback would then deadlock.
    std::vector<std::string> expired;
    store_.rooms->ForEach([&](const Room& r) {
        if (Expired(r, now)) expired.push_back(r.id);
    });
    for (const auto& id : expired) removed += erase(id) ? 1 : 0;
    return removed;
}

}  // namespace boleia::services
