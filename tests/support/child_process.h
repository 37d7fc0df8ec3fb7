// Child processes and ports for multi-process tests: a test re-runs its own binary (or the
// services daemon) with arguments and extra environment, and waits for it with a deadline.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace boleia::test {

// Starts args[0] with the rest as arguments; `env` entries ("NAME=value") come before the
// parent's environment. -1 when it could not start.
pid_t SpawnProcess(std::vector<std::string> args, const std::vector<std::string>& env = {});
// The exit code, 128 for a signal, or -1 after `seconds` (the child is then killed).
int WaitExit(pid_t pid, int seconds);
// A loopback port that was free a moment ago (SOCK_STREAM or SOCK_DGRAM), picked at random
// below the kernel's ephemeral range so that no client socket is given it meanwhile.
int FreeLoopbackPort(int socketType);
// The environment variable, or "".
std::string EnvOr(const char* name);

}  // namespace boleia::test
