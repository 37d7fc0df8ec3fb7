// The game and daemon processes of room_32 and its soak: free loopback ports and children
// started with their output in a log file.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>
#include "../loopback_port.h"

namespace boleia::bench {

// Starts args[0] with args, its stdout and stderr into `log`.
inline pid_t Spawn(const std::vector<std::string>& args, const std::filesystem::path& log) {
    pid_t pid = fork();
    if (pid != 0) return pid;
    FILE* out = std::fopen(log.c_str(), "w");
    if (out) {
        dup2(fileno(out), 1);
        dup2(fileno(out), 2);
    }
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
}

}  // namespace boleia::bench
