// Connections to Redis handed out one caller at a time (a WATCH belongs to one
// connection), with pipelined commands: several commands go out in one write and their
// replies are read together, so a transaction costs one round trip.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct redisContext;
struct redisReply;

namespace boleia::services {

struct ReplyDeleter {
    void operator()(redisReply* r) const;
};
using RedisReply = std::unique_ptr<redisReply, ReplyDeleter>;
using RedisCommand = std::vector<std::string>;

class RedisPool {
public:
    RedisPool(std::string host, int port);
    ~RedisPool();
    RedisPool(const RedisPool&) = delete;
    RedisPool& operator=(const RedisPool&) = delete;

    class Lease {
    public:
        Lease(RedisPool& pool, redisContext* c) : pool_(pool), c_(c) {}
        ~Lease();
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;

        // Sends one command and waits for its reply. A lost connection or an error
        // reply throws store_unavailable.
        RedisReply Run(const RedisCommand& args);
        // Sends every command in one write, then reads their replies in order. An error
        // reply among them throws store_unavailable once all are read.
        std::vector<RedisReply> RunAll(const std::vector<RedisCommand>& commands);

    private:
        void Check(const RedisReply& reply);

        RedisPool& pool_;
        redisContext* c_;
        bool broken_ = false;
    };

    // A connection of the pool, or a new one; throws store_unavailable when Redis does
    // not answer.
    std::unique_ptr<Lease> Acquire();

private:
    void Release(redisContext* c, bool broken);

    std::string host_;
    int port_;
    std::mutex mutex_;
    std::vector<redisContext*> free_;
};

// The text of a string or status reply; empty for anything else.
std::string ReplyText(const redisReply* r);

}  // namespace boleia::services
