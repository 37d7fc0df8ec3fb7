// Rooms in Redis: records, their sorted sets, and walks over those sets.
#include "services/redis_room_table.h"

#include <hiredis/hiredis.h>

#include <algorithm>
#include <cstring>

#include "services/errors.h"
#include "services/redis_records.h"

namespace boleia::services {

namespace {

// Sorts as createdMs does: 16 hex digits of the value with its sign bit flipped.
std::string CreatedText(int64_t createdMs, bool complement) {
    static const char kHex[] = "0123456789abcdef";
    // Flipping the sign bit puts negative values below positive ones when read as unsigned: -1
    // gives 7fffffffffffffff, 0 gives 8000000000000000 and 1 gives 8000000000000001. Complemented,
    // 0 gives 7fffffffffffffff and 1 gives 7ffffffffffffffe, so the later time sorts first.
    uint64_t v = static_cast<uint64_t>(createdMs) ^ (uint64_t{1} << 63);
    if (complement) v = ~v;
    std::string s(16, '0');
    // Filled from the last digit back. Leading zeros stay, because text order matches number order
    // only at equal width, and the walk script relies on the id starting right after 16 digits.
    for (int i = 15; i >= 0; --i, v >>= 4) s[static_cast<size_t>(i)] = kHex[v & 15];
    return s;
}

// Sorts as the name does, byte by byte, and no such text starts another: NUL is written
// 00 FF and the text ends with 00 00. Complemented (every byte 255 - b), the order turns
// round, which the descending sets use.
std::string NameText(std::string_view name, bool complement) {
    // "ab" becomes 61 62 00 00 and "abc" 61 62 63 00 00, so "ab" sorts first at the third byte.
    // Complemented they are 9e 9d ff ff and 9e 9d 9c ff ff, and "abc" comes first.
    std::string s;
    s.reserve(name.size() + 2);
    for (char c : name) {
        s.push_back(c);
        // With FF after each NUL, the pair 00 00 cannot occur inside the name, so its first
        // occurrence marks where the id begins.
        if (c == '\0') s.push_back('\xff');
    }
    s.append(2, '\0');
    if (complement)
        for (char& c : s) c = static_cast<char>(~static_cast<unsigned char>(c));
    return s;
}

// The part of a set member before the id. Entries and walk bounds are both built with these
// encodings, so a change to one must reach the other and the entries already stored.
std::string SortText(OrderField field, const RoomSortValue& v, bool descending) {
    return field == OrderField::Created ? CreatedText(v.created, descending)
                                        : NameText(v.name, descending);
}

// One batch of a walk in one round trip: the next members of a listing set from a bound,
// each followed by its room's record (false when the room went meanwhile). ARGV: lower
// bound, count, record key prefix, then where the id starts in a member: a position, or
// the text that ends the sort value before it.
constexpr const char* kWalkScript =
    "local members = redis.call('ZRANGEBYLEX', KEYS[1], ARGV[1], '+', 'LIMIT', 0, ARGV[2]) "
    "local out = {} "
    "local at = tonumber(ARGV[4]) "
    "for _, m in ipairs(members) do "
    "  local id "
    "  if at then id = string.sub(m, at) else "
    "    local e = string.find(m, ARGV[4], 1, true) "
    "    id = e and string.sub(m, e + #ARGV[4]) or '' end "
    "  out[#out + 1] = m "
    "  out[#out + 1] = redis.call('GET', ARGV[3] .. id) "
    "end "
    "return out";

// Adds the room's sorted-set entries; ARGV: record, id, then (key, score, member) triples.
constexpr const char* kInsertScript =
    "if not redis.call('SET', KEYS[1], ARGV[1], 'NX') then return 0 end "
    "redis.call('SADD', KEYS[2], ARGV[2]) "
    "for i = 3, #ARGV, 3 do redis.call('ZADD', ARGV[i], ARGV[i + 1], ARGV[i + 2]) end "
    "return 1";

// No room and a private room count alike: neither has entries in the listing sets.
bool Public(const Room* r) {
    return r && !r->isPrivate;
}

}  // namespace

// ids_ is built from prefix_, which therefore has to stay declared before it. In both arrays,
// index 0 is the ascending set and 1 the descending one, so a bool can pick the set.
RedisRoomTable::RedisRoomTable(std::shared_ptr<RedisPool> pool, std::string prefix)
    : pool_(std::move(pool)), prefix_(std::move(prefix)), ids_(prefix_ + "_ids") {
    byCreated_[0] = prefix_ + "_asc_created";
    byCreated_[1] = prefix_ + "_desc_created";
    byName_[0] = prefix_ + "_asc_name";
    byName_[1] = prefix_ + "_desc_name";
    heartbeats_ = prefix_ + "_heartbeats";
}

// Compares the room before and after a change and returns the commands that bring the sorted sets
// in line. A null before means a new room and a null after an erased one; both null is not
// allowed, since the heartbeat step would then read before.
std::vector<RedisCommand> RedisRoomTable::IndexChanges(const Room* before,
                                                       const Room* after) const {
    std::vector<RedisCommand> out;
    // The listing entries depend on these fields and the id. A change of heartbeat or members
    // alone leaves the four listing sets untouched.
    const bool moved = !before || !after || before->isPrivate != after->isPrivate ||
                       before->name != after->name || before->createdMs != after->createdMs;
    // Removals must come before additions. When just the name changes, the created entry is
    // removed and added back with identical text; the other way round it would end up missing.
    if (moved && Public(before))
        for (int d = 0; d < 2; ++d) {
            // ZREM needs the member byte for byte, so the text is rebuilt from the old values. d
            // turns into the complement flag: 0 plain, 1 complemented.
            out.push_back({"ZREM", byCreated_[d], CreatedText(before->createdMs, d) + before->id});
            out.push_back({"ZREM", byName_[d], NameText(before->name, d) + before->id});
        }
    if (moved && Public(after))
        for (int d = 0; d < 2; ++d) {
            // The score is 0 throughout, because ZRANGEBYLEX orders by text only among members of
            // equal score.
            out.push_back(
                {"ZADD", byCreated_[d], "0", CreatedText(after->createdMs, d) + after->id});
            out.push_back({"ZADD", byName_[d], "0", NameText(after->name, d) + after->id});
        }
    // The id alone is the member here, so ZADD on a known room replaces its score and no removal
    // is needed first.
    if (!after)
        out.push_back({"ZREM", heartbeats_, before->id});
    else if (!before || before->lastHeartbeatMs != after->lastHeartbeatMs)
        out.push_back({"ZADD", heartbeats_, std::to_string(after->lastHeartbeatMs), after->id});
    auto has = [](const Room* r, const Member& m) {
        return r && std::find(r->members.begin(), r->members.end(), m) != r->members.end();
    };
    // Compared with Member's own equality, so an entry that changed counts as one gone and one
    // new. Its ZREM is queued before the ZADD below, which leaves the player with the new score.
    if (before)
        for (const auto& m : before->members)
            if (!has(after, m)) out.push_back({"ZREM", MemberKey(m.playerId), before->id});
    if (after)
        for (const auto& m : after->members)
            if (!has(before, m))
                out.push_back(
                    {"ZADD", MemberKey(m.playerId), std::to_string(m.joinedMs), after->id});
    return out;
}

std::optional<Room> RedisRoomTable::Get(const std::string& id) {
    auto lease = pool_->Acquire();
    auto r = lease->Run({"GET", Key(id)});
    // An absent key answers nil, which becomes an empty optional. A record that is there but
    // damaged throws from DecodeRecord instead.
    if (r->type != REDIS_REPLY_STRING) return std::nullopt;
    return DecodeRecord<Room>(std::string_view(r->str, r->len));
}

bool RedisRoomTable::Insert(const std::string& id, const Room& value) {
    // The "2" tells EVAL that two keys follow; the rest become ARGV, with the record first, the id
    // second and the index triples from the third on. The script does SET NX first, so an id
    // already taken changes nothing and yields 0.
    RedisCommand args{"EVAL", kInsertScript, "2", Key(id), ids_, EncodeRecord(value), id};
    // With no room before, each change is a four-part ZADD, and c[1] to c[3] exist. A public room
    // with two members gives seven of them: four listing entries, one heartbeat and two
    // memberships.
    for (auto& c : IndexChanges(nullptr, &value)) {
        // Only additions for a new room: key, score, member.
        args.push_back(std::move(c[1]));
        args.push_back(std::move(c[2]));
        args.push_back(std::move(c[3]));
    }
    auto lease = pool_->Acquire();
    auto r = lease->Run(args);
    return r->type == REDIS_REPLY_INTEGER && r->integer == 1;
}

bool RedisRoomTable::Transact(const std::string& id,
                              const std::function<Mutation(std::optional<Room>&)>& change) {
    auto lease = pool_->Acquire();
    const std::string key = Key(id);
    for (int attempt = 0; attempt < 200; ++attempt) {
        // WATCH has to come before GET. A write that fell between a GET and a later WATCH would go
        // unnoticed, and EXEC would overwrite it.
        auto read = lease->RunAll({{"WATCH", key}, {"GET", key}});
        std::optional<Room> before;
        if (read[1]->type == REDIS_REPLY_STRING)
            before = DecodeRecord<Room>(std::string_view(read[1]->str, read[1]->len));
        // change works on a copy. before stays as it was read, because IndexChanges needs the old
        // values to find the old entries.
        std::optional<Room> current = before;
        Mutation m;
        try {
            m = change(current);
        } catch (...) {
            // A watch belongs to the connection, not to this call, so it is dropped before the
            // exception leaves.
            lease->Run({"UNWATCH"});
            throw;
        }
        // Nothing to write: the caller keeps the room, or erases one that does not exist. Write
        // with no room goes on and creates it.
        if (m == Mutation::Keep || (m == Mutation::Erase && !before)) {
            lease->Run({"UNWATCH"});
            return before.has_value();
        }
        std::vector<RedisCommand> tx{{"MULTI"}};
        // On Write, change must leave current filled, since it is dereferenced here.
        const Room* after = m == Mutation::Write ? &*current : nullptr;
        if (after) {
            tx.push_back({"SET", key, EncodeRecord(*after)});
            // An existing room is already in the id set, so overwriting it leaves the set alone.
            if (!before) tx.push_back({"SADD", ids_, id});
        } else {
            tx.push_back({"DEL", key});
            tx.push_back({"SREM", ids_, id});
        }
        for (auto& c : IndexChanges(before ? &*before : nullptr, after)) tx.push_back(std::move(c));
        tx.push_back({"EXEC"});
        auto done = lease->RunAll(tx);
        // EXEC answers with an array when the commands ran. Otherwise the loop reads the room
        // again and calls change once more, so change must be repeatable and must reset whatever
        // it collected in captured variables.
        if (done.back()->type == REDIS_REPLY_ARRAY) return before.has_value();
        // nil: someone else wrote first; read again
    }
    // All 200 attempts lost to other writers, and none of them wrote anything.
    throw err::Conflict("record is changing too fast; try again");
}

// Goes through Transact although it ignores the old room's content: the old values are needed to
// remove its index entries.
void RedisRoomTable::Put(const std::string& id, const Room& value) {
    Transact(id, [&](std::optional<Room>& current) {
        current = value;
        return Mutation::Write;
    });
}

bool RedisRoomTable::Erase(const std::string& id) {
    return Transact(id, [](std::optional<Room>&) { return Mutation::Erase; });
}

// Keep for an absent room ends Transact without a write, so Update never creates one and returns
// false.
bool RedisRoomTable::Update(const std::string& id, const Mutator& fn) {
    return Transact(
        id, [&](std::optional<Room>& current) { return current ? fn(*current) : Mutation::Keep; });
}

template <class F>
void RedisRoomTable::ReadRooms(RedisPool::Lease& lease, const std::vector<std::string>& ids,
                               F&& fn) {
    // MGET without keys is an error in Redis.
    if (ids.empty()) return;
    RedisCommand args{"MGET"};
    for (const auto& id : ids) args.push_back(Key(id));
    auto values = lease.Run(args);
    for (size_t i = 0; i < values->elements; ++i) {
        const redisReply* v = values->element[i];
        if (v->type != REDIS_REPLY_STRING) continue;
        // fn returns false to stop, which leaves the remaining records undecoded. Rooms arrive in
        // the order of ids.
        if (!fn(DecodeRecord<Room>(std::string_view(v->str, v->len)))) return;
    }
}

void RedisRoomTable::ForEach(const std::function<void(const Room&)>& fn) {
    auto lease = pool_->Acquire();
    // The ids are fixed at this point, so rooms created later in the walk are not visited. The
    // lease is held while fn runs; an fn that calls this table acquires a second one.
    auto reply = lease->Run({"SMEMBERS", ids_});
    std::vector<std::string> all;
    for (size_t i = 0; i < reply->elements; ++i) all.push_back(ReplyText(reply->element[i]));
    constexpr size_t kChunk = 500;
    // Chunks keep each reply bounded: 1201 ids are read as 500, 500 and 201.
    for (size_t start = 0; start < all.size(); start += kChunk) {
        std::vector<std::string> chunk(
            all.begin() + static_cast<long>(start),
            all.begin() + static_cast<long>(std::min(all.size(), start + kChunk)));
        ReadRooms(*lease, chunk, [&](const Room& r) {
            fn(r);
            return true;
        });
    }
}

size_t RedisRoomTable::Size() {
    auto lease = pool_->Acquire();
    auto r = lease->Run({"SCARD", ids_});
    return r->type == REDIS_REPLY_INTEGER ? static_cast<size_t>(r->integer) : 0;
}

void RedisRoomTable::WalkRooms(OrderField field, bool descending, const RoomSortValue* from,
                               const std::function<bool(const Room&)>& fn, size_t expected) {
    // The bound for from is its sort text without an id, taken inclusively, so the walk begins
    // with the first room holding that value. The batch follows expected within 8 to 512: 3 reads
    // 8, 20 reads 20 and 1000 reads 512.
    const std::string& set = (field == OrderField::Created ? byCreated_ : byName_)[descending];
    // Every walk goes up its set: the descending sets hold complemented values.
    std::string lower = from ? std::string("[").append(SortText(field, *from, descending)) : "-";
    // The page in one read when nothing is refused; larger reads as filters refuse rooms.
    size_t batch = std::clamp<size_t>(expected, 8, 512);
    // Tells the script where the id starts. A created value has a fixed width, so a position is
    // enough; a name varies, so its two-byte end mark is searched for, FF FF in the complemented
    // set.
    const std::string idAt = field == OrderField::Created
                                 ? "17"  // after 16 hex digits (Lua counts from 1)
                                 : std::string(2, descending ? '\xff' : '\0');
    auto lease = pool_->Acquire();
    for (;;) {
        auto reply = lease->Run(
            {"EVAL", kWalkScript, "1", set, lower, std::to_string(batch), prefix_, idAt});
        // The reply is flat: a member at each even index, its record right after it.
        const size_t got = reply->elements / 2;
        for (size_t i = 0; i < got; ++i) {
            const redisReply* record = reply->element[2 * i + 1];
            // A skipped room still counts in got, so erased rooms do not make a full batch look
            // like the end of the set.
            if (record->type != REDIS_REPLY_STRING) continue;  // erased meanwhile
            if (!fn(DecodeRecord<Room>(std::string_view(record->str, record->len)))) return;
        }
        // Fewer than asked for means the set is exhausted. Past this line got is at least 8, so
        // the last member read below exists.
        if (got < batch) return;
        // ZRANGEBYLEX bounds: "-" the start of the set, "[x" from x on, "(x" past x.
        const redisReply* last = reply->element[2 * (got - 1)];
        // Copied by length because members of the name sets contain NUL bytes. The bound includes
        // the id, so rooms that share a sort value are neither skipped nor repeated between
        // batches.
        lower.resize(1 + last->len);
        lower[0] = '(';
        std::memcpy(lower.data() + 1, last->str, last->len);
        // A first batch of 20 is followed by 40, 80, 160, 320 and then 512.
        batch = std::min<size_t>(batch * 2, 512);
    }
}

std::vector<std::string> RedisRoomTable::RoomsHeartbeatedBefore(int64_t cutoffMs, size_t limit) {
    auto lease = pool_->Acquire();
    // The upper bound is inclusive: a room whose last heartbeat equals cutoffMs is returned too.
    // Ids come with the oldest heartbeat first, so a limit cuts off the most recent ones.
    auto r = lease->Run({"ZRANGEBYSCORE", heartbeats_, "-inf", std::to_string(cutoffMs), "LIMIT",
                         "0", std::to_string(limit)});
    std::vector<std::string> ids;
    for (size_t i = 0; i < r->elements; ++i) ids.push_back(ReplyText(r->element[i]));
    return ids;
}

void RedisRoomTable::RoomsOfPlayer(const std::string& playerId,
                                   const std::function<void(const Room&)>& fn) {
    auto lease = pool_->Acquire();
    // Scored by join time, so the player's earliest joined room comes first, and ReadRooms keeps
    // that order. fn gets each room as it stands at the later MGET.
    auto r = lease->Run({"ZRANGE", MemberKey(playerId), "0", "-1"});
    std::vector<std::string> ids;
    for (size_t i = 0; i < r->elements; ++i) ids.push_back(ReplyText(r->element[i]));
    ReadRooms(*lease, ids, [&](const Room& room) {
        fn(room);
        return true;
    });
}

}  // namespace boleia::services
