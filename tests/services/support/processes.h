// Test support: real processes on loopback — a redis-server of the test's own, and the
// services daemon.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "../../support/child_process.h"

namespace boleia::services::testing {

using ::boleia::test::FreeLoopbackPort;  // SOCK_STREAM or SOCK_DGRAM; free when asked
// Starts a program (searched on PATH) with its output thrown away; -1 on failure.
pid_t SpawnQuiet(const std::vector<std::string>& args);
// The exit code, 128 + signal for a killed process, or -1 after `seconds` (then killed).
int WaitExit(pid_t pid, int seconds);
bool OnPath(const char* program);

// A redis-server on a free loopback port, without persistence, stopped on destruction.
class RedisProcess {
public:
    RedisProcess() = default;
    ~RedisProcess();
    RedisProcess(const RedisProcess&) = delete;
    RedisProcess& operator=(const RedisProcess&) = delete;

    bool Start(std::string* why);  // false with *why when redis-server is missing or silent
    int Port() const { return port_; }
    pid_t Pid() const { return pid_; }
    std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }
    // The output of redis-cli with these arguments against this server.
    std::string Cli(const std::string& args) const;
    // A number from INFO: Info("stats", "keyspace_hits"), Info("commandstats",
    // "cmdstat_smembers:calls"); 0 when absent.
    long Info(const std::string& section, const std::string& field) const;

private:
    int port_ = 0;
    pid_t pid_ = -1;
};

}  // namespace boleia::services::testing
