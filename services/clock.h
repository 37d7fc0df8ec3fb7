// Clocks: every expiry in the services reads time through one of these, so tests can
// move time forward instead of sleeping.
#pragma once

#include <atomic>
#include <cstdint>

namespace boleia::services {

class Clock {
public:
    virtual ~Clock() = default;
    virtual int64_t NowMs() const = 0;  // milliseconds since the Unix epoch
};

// Wall-clock time (std::chrono::system_clock).
class SystemClock final : public Clock {
public:
    int64_t NowMs() const override;
    static SystemClock& Instance();
};

// Time that only moves when told to; thread-safe.
class ManualClock final : public Clock {
public:
    explicit ManualClock(int64_t startMs = 1'700'000'000'000) : nowMs_(startMs) {}
    int64_t NowMs() const override { return nowMs_.load(); }
    void AdvanceMs(int64_t ms) { nowMs_.fetch_add(ms); }
    void SetMs(int64_t ms) { nowMs_.store(ms); }

private:
    std::atomic<int64_t> nowMs_;
};

}  // namespace boleia::services
