// Redis store: each record is a JSON string under prefix:table:id, with a set of ids per
// table for listing. Updates are optimistic (WATCH/MULTI/EXEC), so several instances can
// change the same room safely.
#include <hiredis/hiredis.h>

#include <mutex>
#include <nlohmann/json.hpp>
#include <vector>

#include "services/errors.h"
#include "services/log.h"
#include "services/store.h"

namespace boleia::services {

namespace {

struct ReplyDeleter {
    void operator()(redisReply* r) const {
        if (r) freeReplyObject(r);
    }
};
using Reply = std::unique_ptr<redisReply, ReplyDeleter>;

// Connections handed out one caller at a time: a WATCH belongs to one connection.
class RedisPool {
public:
    RedisPool(std::string host, int port) : host_(std::move(host)), port_(port) {}
    ~RedisPool() {
        for (auto* c : free_) redisFree(c);
    }

    class Lease {
    public:
        Lease(RedisPool& pool, redisContext* c) : pool_(pool), c_(c) {}
        ~Lease() { pool_.Release(c_, broken_); }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        // Sends one command; a lost connection throws store_unavailable.
        Reply Run(const std::vector<std::string>& args) {
            std::vector<const char*> argv;
            std::vector<size_t> lens;
            for (const auto& a : args) {
                argv.push_back(a.data());
                lens.push_back(a.size());
            }
            auto* r = static_cast<redisReply*>(
                redisCommandArgv(c_, static_cast<int>(args.size()), argv.data(), lens.data()));
            if (!r) {
                slog::Error(std::string("redis: ") + c_->errstr);
                throw err::StoreUnavailable();
            }
            Reply reply(r);
            if (reply->type == REDIS_REPLY_ERROR) {
                broken_ = true;  // may be inside MULTI: never hand this connection out again
                slog::Error(std::string("redis: ") + std::string(reply->str, reply->len));
                throw err::StoreUnavailable();
            }
            return reply;
        }

    private:
        RedisPool& pool_;
        redisContext* c_;
        bool broken_ = false;
    };

    std::unique_ptr<Lease> Acquire() {
        {
            std::lock_guard lock(mutex_);
            if (!free_.empty()) {
                auto* c = free_.back();
                free_.pop_back();
                return std::make_unique<Lease>(*this, c);
            }
        }
        timeval timeout{2, 0};
        redisContext* c = redisConnectWithTimeout(host_.c_str(), port_, timeout);
        if (!c || c->err) {
            slog::Error(std::string("redis: cannot connect: ") + (c ? c->errstr : "no memory"));
            if (c) redisFree(c);
            throw err::StoreUnavailable();
        }
        redisSetTimeout(c, timeout);
        return std::make_unique<Lease>(*this, c);
    }

private:
    void Release(redisContext* c, bool broken) {
        if (broken || c->err) {
            redisFree(c);
            return;
        }
        std::lock_guard lock(mutex_);
        free_.push_back(c);
    }

    std::string host_;
    int port_;
    std::mutex mutex_;
    std::vector<redisContext*> free_;
};

constexpr const char* kInsertScript =
    "if redis.call('SET', KEYS[1], ARGV[1], 'NX') then "
    "redis.call('SADD', KEYS[2], ARGV[2]) return 1 else return 0 end";
constexpr const char* kPutScript =
    "redis.call('SET', KEYS[1], ARGV[1]) redis.call('SADD', KEYS[2], ARGV[2]) return 1";
constexpr const char* kEraseScript =
    "local n = redis.call('DEL', KEYS[1]) redis.call('SREM', KEYS[2], ARGV[1]) return n";

template <class T>
class RedisTable final : public Table<T> {
public:
    RedisTable(std::shared_ptr<RedisPool> pool, std::string prefix)
        : pool_(std::move(pool)), prefix_(std::move(prefix)), index_(prefix_ + "_ids") {}

    std::optional<T> Get(const std::string& id) override {
        auto lease = pool_->Acquire();
        auto r = lease->Run({"GET", Key(id)});
        if (r->type != REDIS_REPLY_STRING) return std::nullopt;
        return Decode(std::string(r->str, r->len));
    }
    bool Insert(const std::string& id, const T& value) override {
        auto lease = pool_->Acquire();
        auto r = lease->Run({"EVAL", kInsertScript, "2", Key(id), index_, Encode(value), id});
        return r->type == REDIS_REPLY_INTEGER && r->integer == 1;
    }
    void Put(const std::string& id, const T& value) override {
        auto lease = pool_->Acquire();
        lease->Run({"EVAL", kPutScript, "2", Key(id), index_, Encode(value), id});
    }
    bool Erase(const std::string& id) override {
        auto lease = pool_->Acquire();
        auto r = lease->Run({"EVAL", kEraseScript, "2", Key(id), index_, id});
        return r->type == REDIS_REPLY_INTEGER && r->integer > 0;
    }
    bool Update(const std::string& id, const typename Table<T>::Mutator& fn) override {
        auto lease = pool_->Acquire();
        const std::string key = Key(id);
        for (int attempt = 0; attempt < 200; ++attempt) {
            lease->Run({"WATCH", key});
            auto r = lease->Run({"GET", key});
            if (r->type != REDIS_REPLY_STRING) {
                lease->Run({"UNWATCH"});
                return false;
            }
            T value = Decode(std::string(r->str, r->len));
            Mutation m;
            try {
                m = fn(value);
            } catch (...) {
                lease->Run({"UNWATCH"});
                throw;
            }
            if (m == Mutation::Keep) {
                lease->Run({"UNWATCH"});
                return true;
            }
            lease->Run({"MULTI"});
            if (m == Mutation::Write) {
                lease->Run({"SET", key, Encode(value)});
            } else {
                lease->Run({"DEL", key});
                lease->Run({"SREM", index_, id});
            }
            auto done = lease->Run({"EXEC"});
            if (done->type == REDIS_REPLY_ARRAY) return true;  // nil: someone else wrote first
        }
        throw err::Conflict("record is changing too fast; try again");
    }
    void ForEach(const std::function<void(const T&)>& fn) override {
        auto lease = pool_->Acquire();
        auto ids = lease->Run({"SMEMBERS", index_});
        std::vector<std::string> all;
        for (size_t i = 0; i < ids->elements; ++i)
            all.emplace_back(ids->element[i]->str, ids->element[i]->len);
        constexpr size_t kChunk = 500;
        for (size_t start = 0; start < all.size(); start += kChunk) {
            std::vector<std::string> args{"MGET"};
            size_t end = std::min(all.size(), start + kChunk);
            for (size_t i = start; i < end; ++i) args.push_back(Key(all[i]));
            auto values = lease->Run(args);
            for (size_t i = 0; i < values->elements; ++i) {
                const redisReply* v = values->element[i];
                if (v->type != REDIS_REPLY_STRING) {
                    lease->Run({"SREM", index_, all[start + i]});  // erased meanwhile
                    continue;
                }
                fn(Decode(std::string(v->str, v->len)));
            }
        }
    }
    size_t Size() override {
        auto lease = pool_->Acquire();
        auto r = lease->Run({"SCARD", index_});
        return r->type == REDIS_REPLY_INTEGER ? static_cast<size_t>(r->integer) : 0;
    }

private:
    std::string Key(const std::string& id) const { return prefix_ + id; }
    static std::string Encode(const T& v) { return nlohmann::json(v).dump(); }
    static T Decode(const std::string& text) {
        try {
            return nlohmann::json::parse(text).get<T>();
        } catch (const nlohmann::json::exception& e) {
            slog::Error(std::string("redis: damaged record: ") + e.what());
            throw err::StoreUnavailable();
        }
    }

    std::shared_ptr<RedisPool> pool_;
    std::string prefix_;
    std::string index_;
};

}  // namespace

std::unique_ptr<Store> MakeRedisStore(const std::string& address, const std::string& prefix,
                                      std::string* error) {
    auto colon = address.rfind(':');
    std::string host = colon == std::string::npos ? address : address.substr(0, colon);
    int port = 6379;
    if (colon != std::string::npos) {
        try {
            size_t used = 0;
            port = std::stoi(address.substr(colon + 1), &used);
            if (used != address.size() - colon - 1 || port <= 0 || port > 65535) throw 0;
        } catch (...) {
            if (error) *error = "redis address must be host:port, got \"" + address + "\"";
            return nullptr;
        }
    }
    auto pool = std::make_shared<RedisPool>(host, port);
    try {
        auto lease = pool->Acquire();
        lease->Run({"PING"});
    } catch (const ServiceError&) {
        if (error) *error = "redis at " + address + " does not answer";
        return nullptr;
    }
    auto s = std::make_unique<Store>();
    const std::string p = prefix + ":";
    s->rooms = std::make_unique<RedisTable<Room>>(pool, p + "room:");
    s->devices = std::make_unique<RedisTable<Device>>(pool, p + "device:");
    s->signingKeys = std::make_unique<RedisTable<SigningKey>>(pool, p + "signkey:");
    s->allocations = std::make_unique<RedisTable<Allocation>>(pool, p + "alloc:");
    s->joinCodes = std::make_unique<RedisTable<JoinCode>>(pool, p + "joincode:");
    s->backendName = "redis";
    return s;
}

}  // namespace boleia::services
