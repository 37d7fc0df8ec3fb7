// Redis store: each record is a JSON string under prefix:table:id. Tables whose records
// live for ever keep a set of ids for listing; allocations and join codes instead carry
// a time to live that their relay renews, so a dead instance's records lapse by
// themselves. Updates are optimistic (WATCH/MULTI/EXEC), so several instances can change
// the same record safely. Rooms have their own table with sorted sets
// (redis_room_table.h).
#include <hiredis/hiredis.h>

#include <vector>

#include "services/errors.h"
#include "services/log.h"
#include "services/redis_pool.h"
#include "services/redis_records.h"
#include "services/redis_room_table.h"
#include "services/store.h"

namespace boleia::services {

namespace {

// Redis runs a script as one step, so no other client sees a record without its id in the set.
// When the key exists, neither is touched and the answer is 0.
constexpr const char* kInsertScript =
    "if redis.call('SET', KEYS[1], ARGV[1], 'NX') then "
    "redis.call('SADD', KEYS[2], ARGV[2]) return 1 else return 0 end";
constexpr const char* kPutScript =
    "redis.call('SET', KEYS[1], ARGV[1]) redis.call('SADD', KEYS[2], ARGV[2]) return 1";
// Returns what DEL counted, which tells the caller whether the record existed. The id leaves the
// set either way.
constexpr const char* kEraseScript =
    "local n = redis.call('DEL', KEYS[1]) redis.call('SREM', KEYS[2], ARGV[1]) return n";

// A SCAN pattern matching exactly the keys that start with prefix.
std::string PrefixPattern(const std::string& prefix) {
    std::string p;
    for (char c : prefix) {
        // These characters have a meaning in Redis patterns. A prefix a*b: becomes a\*b:* and so
        // matches that literal text, not whatever could stand between a and b.
        if (c == '*' || c == '?' || c == '[' || c == ']' || c == '\\') p.push_back('\\');
        p.push_back(c);
    }
    return p + "*";
}

// One table in one of two modes, fixed at construction. With a time to live, Redis drops the
// records itself and no id set is written, as it would keep ids of lapsed records; listing then
// scans the keys. Without one, the scripts above keep the set in step with the records.
template <class T>
class RedisTable final : public Table<T> {
public:
    // ttlMs 0: records live until erased and the table keeps a set of their ids.
    RedisTable(std::shared_ptr<RedisPool> pool, std::string prefix, int64_t ttlMs = 0)
        : pool_(std::move(pool)),
          prefix_(std::move(prefix)),
          ids_(prefix_ + "_ids"),
          ttl_(std::to_string(ttlMs)),
          lapses_(ttlMs > 0) {}

    std::optional<T> Get(const std::string& id) override {
        auto lease = pool_->Acquire();
        auto r = lease->Run({"GET", Key(id)});
        // A lapsed record reads exactly like one that was never stored.
        if (r->type != REDIS_REPLY_STRING) return std::nullopt;
        return DecodeRecord<T>(std::string_view(r->str, r->len));
    }
    bool Insert(const std::string& id, const T& value) override {
        auto lease = pool_->Acquire();
        if (lapses_) {
            // NX and PX in a single SET: the record never exists without its time to live. The
            // reply is a status when it was stored and nil when the id was taken.
            auto r = lease->Run({"SET", Key(id), EncodeRecord(value), "NX", "PX", ttl_});
            return r->type == REDIS_REPLY_STATUS;
        }
        auto r = lease->Run({"EVAL", kInsertScript, "2", Key(id), ids_, EncodeRecord(value), id});
        return r->type == REDIS_REPLY_INTEGER && r->integer == 1;
    }
    // In a lapsing table this starts the full time to live afresh, unlike Update, which keeps what
    // is left of it.
    void Put(const std::string& id, const T& value) override {
        auto lease = pool_->Acquire();
        if (lapses_)
            lease->Run({"SET", Key(id), EncodeRecord(value), "PX", ttl_});
        else
            lease->Run({"EVAL", kPutScript, "2", Key(id), ids_, EncodeRecord(value), id});
    }
    bool Erase(const std::string& id) override {
        auto lease = pool_->Acquire();
        auto r = lapses_ ? lease->Run({"DEL", Key(id)})
                         : lease->Run({"EVAL", kEraseScript, "2", Key(id), ids_, id});
        // Both ways answer with the number of deleted keys, so false means there was no such
        // record.
        return r->type == REDIS_REPLY_INTEGER && r->integer > 0;
    }
    // Returns whether the record existed, not whether it was changed. fn may run several times,
    // each time on a newly read value, so it must not carry results over from an earlier run.
    bool Update(const std::string& id, const typename Table<T>::Mutator& fn) override {
        auto lease = pool_->Acquire();
        const std::string key = Key(id);
        for (int attempt = 0; attempt < 200; ++attempt) {
            // Watching first means that any write by another client after this point, even one
            // just before the GET, makes EXEC refuse.
            auto read = lease->RunAll({{"WATCH", key}, {"GET", key}});
            if (read[1]->type != REDIS_REPLY_STRING) {
                lease->Run({"UNWATCH"});
                return false;
            }
            T value = DecodeRecord<T>(std::string_view(read[1]->str, read[1]->len));
            Mutation m;
            try {
                m = fn(value);
            } catch (...) {
                // Clears the watch from the leased connection before fn's exception passes to the
                // caller.
                lease->Run({"UNWATCH"});
                throw;
            }
            // Keep counts as success, because the record was found.
            if (m == Mutation::Keep) {
                lease->Run({"UNWATCH"});
                return true;
            }
            std::vector<RedisCommand> tx{{"MULTI"}};
            if (m == Mutation::Write) {
                // A write leaves the time to live alone: only the record's relay renews it.
                tx.push_back({"SET", key, EncodeRecord(value), "KEEPTTL"});
            } else {
                tx.push_back({"DEL", key});
                // A lapsing table has no id set to clean up.
                if (!lapses_) tx.push_back({"SREM", ids_, id});
            }
            tx.push_back({"EXEC"});
            auto done = lease->RunAll(tx);
            // An array means the transaction ran. After a nil the next round watches, reads and
            // decodes again, so the other writer's change is kept and fn sees it.
            if (done.back()->type == REDIS_REPLY_ARRAY)
                return true;  // nil: someone else came first
        }
        throw err::Conflict("record is changing too fast; try again");
    }
    void ForEach(const std::function<void(const T&)>& fn) override {
        auto lease = pool_->Acquire();
        // IdChunks gives no empty chunk, so MGET always has at least one key.
        for (const auto& chunk : IdChunks(*lease)) {
            RedisCommand args{"MGET"};
            for (const auto& id : chunk) args.push_back(Key(id));
            auto values = lease->Run(args);
            for (size_t i = 0; i < values->elements; ++i) {
                // MGET answers in the order of its keys, with nil for an absent one, so element i
                // belongs to chunk[i].
                const redisReply* v = values->element[i];
                if (v->type != REDIS_REPLY_STRING) {
                    if (!lapses_) lease->Run({"SREM", ids_, chunk[i]});  // erased meanwhile
                    continue;
                }
                fn(DecodeRecord<T>(std::string_view(v->str, v->len)));
            }
        }
    }
    size_t Size() override {
        auto lease = pool_->Acquire();
        if (!lapses_) {
            auto r = lease->Run({"SCARD", ids_});
            return r->type == REDIS_REPLY_INTEGER ? static_cast<size_t>(r->integer) : 0;
        }
        // Without an id set the size has to be counted by walking the keys, so a call costs far
        // more here than SCARD does.
        size_t n = 0;
        for (const auto& chunk : IdChunks(*lease)) n += chunk.size();
        return n;
    }
    bool Touch(const std::string& id) override {
        auto lease = pool_->Acquire();
        // PEXPIRE sets the full time to live again and answers 0 when the key is gone, so a false
        // tells the caller that the record has lapsed. A table without a time to live has nothing
        // to renew and just reports whether the record exists.
        auto r = lapses_ ? lease->Run({"PEXPIRE", Key(id), ttl_}) : lease->Run({"EXISTS", Key(id)});
        return r->type == REDIS_REPLY_INTEGER && r->integer > 0;
    }

private:
    std::string Key(const std::string& id) const { return prefix_ + id; }

    // Every id, in chunks of about 500: from the id set, or by scanning the keys of a
    // table whose records lapse (cost: a walk over every key in Redis).
    std::vector<std::vector<std::string>> IdChunks(RedisPool::Lease& lease) {
        std::vector<std::vector<std::string>> chunks;
        constexpr size_t kChunk = 500;
        auto add = [&](std::string id) {
            // A chunk is opened when an id needs it, so 1001 ids give 500, 500 and 1, and no ids
            // give no chunks.
            if (chunks.empty() || chunks.back().size() == kChunk) chunks.emplace_back();
            chunks.back().push_back(std::move(id));
        };
        if (!lapses_) {
            auto ids = lease.Run({"SMEMBERS", ids_});
            for (size_t i = 0; i < ids->elements; ++i) add(ReplyText(ids->element[i]));
            return chunks;
        }
        const std::string pattern = PrefixPattern(prefix_);
        // SCAN uses cursor 0 both to start and to say it is done, so the test comes after the
        // first call. A round may bring no keys and still not be the last.
        std::string cursor = "0";
        do {
            // COUNT is a hint for how much to look at in a round, not a limit on the reply. SCAN
            // may report a key more than once, so a listing can repeat an id.
            auto r = lease.Run({"SCAN", cursor, "MATCH", pattern, "COUNT", "1000"});
            cursor = ReplyText(r->element[0]);
            // The keys come back whole; the prefix is cut off so that callers get ids, which Key()
            // extends again.
            const redisReply* keys = r->element[1];
            for (size_t i = 0; i < keys->elements; ++i)
                add(ReplyText(keys->element[i]).substr(prefix_.size()));
        } while (cursor != "0");
        return chunks;
    }

    std::shared_ptr<RedisPool> pool_;
    std::string prefix_;
    std::string ids_;
    std::string ttl_;  // milliseconds, as Redis takes them
    // True when records have a time to live. It selects the commands in each operation that
    // differs between the two modes.
    bool lapses_;
};

}  // namespace

// Returns null on a bad address or a server that does not answer, with the reason in error unless
// that is null. The port follows the last colon; without a colon the whole text is the host and
// the port is 6379.
std::unique_ptr<Store> MakeRedisStore(const std::string& address, const std::string& prefix,
                                      std::string* error, int64_t recordTtlMs) {
    auto colon = address.rfind(':');
    std::string host = colon == std::string::npos ? address : address.substr(0, colon);
    int port = 6379;
    if (colon != std::string::npos) {
        try {
            size_t used = 0;
            port = std::stoi(address.substr(colon + 1), &used);
            // stoi stops at the first non-digit, so the count of characters used must cover
            // everything after the colon: for "host:6379x" it is 4 of 5. The throw joins stoi's
            // own exceptions in the handler below.
            if (used != address.size() - colon - 1 || port <= 0 || port > 65535) throw 0;
        } catch (...) {
            if (error) *error = "redis address must be host:port, got \"" + address + "\"";
            return nullptr;
        }
    }
    auto pool = std::make_shared<RedisPool>(host, port);
    try {
        // The lease ends with this block, before any table is made.
        auto lease = pool->Acquire();
        lease->Run({"PING"});
    } catch (const ServiceError&) {
        if (error) *error = "redis at " + address + " does not answer";
        return nullptr;
    }
    auto s = std::make_unique<Store>();
    const std::string p = prefix + ":";
    auto rooms = std::make_unique<RedisRoomTable>(pool, p + "room:");
    // The room table serves as both the table and its index. The plain pointer is taken before the
    // move and stays valid, as moving a unique_ptr does not move the object; rooms owns it.
    s->roomIndex = rooms.get();
    s->rooms = std::move(rooms);
    s->devices = std::make_unique<RedisTable<Device>>(pool, p + "device:");
    s->signingKeys = std::make_unique<RedisTable<SigningKey>>(pool, p + "signkey:");
    // These two tables take the time to live. A recordTtlMs of 0 makes them keep their records
    // until erased, with an id set like the others.
    s->allocations = std::make_unique<RedisTable<Allocation>>(pool, p + "alloc:", recordTtlMs);
    s->joinCodes = std::make_unique<RedisTable<JoinCode>>(pool, p + "joincode:", recordTtlMs);
    s->backendName = "redis";
    s->recordTtlMs = recordTtlMs;
    return s;
}

}  // namespace boleia::services
