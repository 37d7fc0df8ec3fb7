// Test support: processes, free ports and a private redis-server.
#include "support/processes.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

// Starts and stops the outside programs that tests need, above all a private redis-server on a
// loopback port. RedisProcess::Start looks for the programs, spawns the server and polls it
// through Cli until it answers; the destructor stops it and collects it with WaitExit. A caller
// that uses SpawnQuiet directly should pass the pid to WaitExit, or the ended child stays a
// zombie. The declaration here is needed because POSIX leaves it to the program, and it hands
// children the environment of the test.
extern char** environ;

namespace boleia::services::testing {

pid_t SpawnQuiet(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    // The pointers borrow from args, which stays alive until the spawn call has returned.
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // Standard output and standard error go to /dev/null, to keep the child's text out of the test
    // log.
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    return pid;
}

int WaitExit(pid_t pid, int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        int status = 0;
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            if (WIFEXITED(status)) return WEXITSTATUS(status);
            // Follows the shell's convention: a child ended by SIGTERM, signal 15, gives 143.
            if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
            return -1;
        }
        // Out of time: SIGKILL cannot be ignored, and the blocking waitpid then collects the
        // child.
        if (done < 0 || std::chrono::steady_clock::now() >= deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

bool OnPath(const char* program) {
    return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

RedisProcess::~RedisProcess() {
    if (pid_ <= 0) return;
    // A stopped process would not act on SIGTERM until continued, so SIGCONT has to be sent as
    // well.
    kill(pid_, SIGCONT);  // a test may have paused it
    kill(pid_, SIGTERM);
    WaitExit(pid_, 10);
}

bool RedisProcess::Start(std::string* why) {
    if (!OnPath("redis-server") || !OnPath("redis-cli")) {
        *why = "redis-server is not installed";
        return false;
    }
    port_ = FreeLoopbackPort(SOCK_STREAM);
    // Snapshots and the append-only file are both turned off, so the data lives in memory only.
    pid_ = SpawnQuiet({"redis-server", "--port", std::to_string(port_), "--bind", "127.0.0.1",
                       "--save", "", "--appendonly", "no"});
    if (pid_ <= 0) {
        *why = "redis-server did not start";
        return false;
    }
    // Pauses for up to 200 times 25 ms, or 5 s, plus the time the pings take. If no answer comes,
    // pid_ stays set and the destructor still ends the process.
    for (int i = 0; i < 200; ++i) {
        if (Cli("ping").rfind("PONG", 0) == 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    *why = "redis-server does not answer";
    return false;
}

// The command goes through a shell, so args needs shell quoting where it holds special characters.
// The result is empty if the command cannot be run.
std::string RedisProcess::Cli(const std::string& args) const {
    const std::string command =
        "redis-cli -p " + std::to_string(port_) + " " + args + " 2>/dev/null";
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    return out;
}

// Reads the number after the first match of field; atol stops at the first character that is no
// digit, so "calls=5,usec=9" gives 5 for "calls". A missing field gives 0, the same as a real
// zero.
long RedisProcess::Info(const std::string& section, const std::string& field) const {
    const std::string info = Cli("info " + section);
    const size_t at = info.find(field);
    if (at == std::string::npos) return 0;
    const size_t value = at + field.size() + 1;  // past "field:" or "field="
    return value < info.size() ? std::atol(info.c_str() + value) : 0;
}

}  // namespace boleia::services::testing
