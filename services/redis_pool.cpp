// Redis connections over hiredis: one command at a time or a pipeline of them.
#include "services/redis_pool.h"

#include <hiredis/hiredis.h>

#include "services/errors.h"
#include "services/log.h"

namespace boleia::services {

// Lends hiredis connections to one caller at a time and turns failures into StoreUnavailable.
// Acquire takes an idle connection or opens one, the Lease sends commands over it, and its
// destructor passes it to Release. A failed command sets broken_, and Release then frees the
// connection instead of keeping it. mutex_ guards only the idle list, so nobody waits for the
// network while holding it.
void ReplyDeleter::operator()(redisReply* r) const {
    if (r) freeReplyObject(r);
}

// Uses the reply's length, so text with NUL bytes survives. A nil reply gives "", the same as an
// empty string.
std::string ReplyText(const redisReply* r) {
    if (!r || (r->type != REDIS_REPLY_STRING && r->type != REDIS_REPLY_STATUS)) return {};
    return std::string(r->str, r->len);
}

RedisPool::RedisPool(std::string host, int port) : host_(std::move(host)), port_(port) {}

// Frees idle connections only. A Lease refers to the pool, so it must be destroyed first.
RedisPool::~RedisPool() {
    for (auto* c : free_) redisFree(c);
}

RedisPool::Lease::~Lease() {
    pool_.Release(c_, broken_);
}

// A null reply means the connection failed and the reason is in errstr; an error reply means Redis
// answered but refused the command.
void RedisPool::Lease::Check(const RedisReply& reply) {
    if (!reply) {
        broken_ = true;
        slog::Error(std::string("redis: ") + c_->errstr);
        throw err::StoreUnavailable();
    }
    if (reply->type == REDIS_REPLY_ERROR) {
        broken_ = true;  // may be inside MULTI: never hand this connection out again
        slog::Error(std::string("redis: ") + std::string(reply->str, reply->len));
        throw err::StoreUnavailable();
    }
}

RedisReply RedisPool::Lease::Run(const RedisCommand& args) {
    // These point into args and stay valid for the call. Explicit lengths let arguments hold
    // spaces and NUL bytes.
    std::vector<const char*> argv;
    std::vector<size_t> lens;
    for (const auto& a : args) {
        argv.push_back(a.data());
        lens.push_back(a.size());
    }
    RedisReply reply(static_cast<redisReply*>(
        redisCommandArgv(c_, static_cast<int>(args.size()), argv.data(), lens.data())));
    Check(reply);
    return reply;
}

std::vector<RedisReply> RedisPool::Lease::RunAll(const std::vector<RedisCommand>& commands) {
    // Appending only fills the output buffer; the first redisGetReply sends it.
    for (const auto& args : commands) {
        std::vector<const char*> argv;
        std::vector<size_t> lens;
        for (const auto& a : args) {
            argv.push_back(a.data());
            lens.push_back(a.size());
        }
        if (redisAppendCommandArgv(c_, static_cast<int>(args.size()), argv.data(), lens.data()) !=
            REDIS_OK) {
            broken_ = true;
            slog::Error(std::string("redis: ") + c_->errstr);
            throw err::StoreUnavailable();
        }
    }
    std::vector<RedisReply> replies;
    bool failed = false;
    for (size_t i = 0; i < commands.size(); ++i) {
        void* raw = nullptr;
        if (redisGetReply(c_, &raw) != REDIS_OK) {
            broken_ = true;
            slog::Error(std::string("redis: ") + c_->errstr);
            throw err::StoreUnavailable();
        }
        RedisReply reply(static_cast<redisReply*>(raw));
        // A nil reply, as EXEC gives when a watched key changed, is no error and goes to the
        // caller.
        if (reply->type == REDIS_REPLY_ERROR) {
            // Only the first error is logged, as later ones often follow from it.
            if (!failed) slog::Error(std::string("redis: ") + std::string(reply->str, reply->len));
            failed = true;
        }
        replies.push_back(std::move(reply));
    }
    if (failed) {
        broken_ = true;
        throw err::StoreUnavailable();
    }
    return replies;
}

std::unique_ptr<RedisPool::Lease> RedisPool::Acquire() {
    {
        // The block ends the lock before the connect, which can take two seconds.
        std::lock_guard lock(mutex_);
        if (!free_.empty()) {
            auto* c = free_.back();
            free_.pop_back();
            return std::make_unique<Lease>(*this, c);
        }
    }
    timeval timeout{2, 0};
    redisContext* c = redisConnectWithTimeout(host_.c_str(), port_, timeout);
    // hiredis returns null when out of memory; otherwise a failed context comes back with err set
    // and must still be freed.
    if (!c || c->err) {
        slog::Error(std::string("redis: cannot connect: ") + (c ? c->errstr : "no memory"));
        if (c) redisFree(c);
        throw err::StoreUnavailable();
    }
    // Applies the same two seconds to later reads and writes.
    redisSetTimeout(c, timeout);
    return std::make_unique<Lease>(*this, c);
}

void RedisPool::Release(redisContext* c, bool broken) {
    if (broken || c->err) {
        redisFree(c);
        return;
    }
    std::lock_guard lock(mutex_);
    free_.push_back(c);
}

}  // namespace boleia::services
