// boleia-services: runs one services instance until SIGINT or SIGTERM.
#include <pthread.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "services/options.h"
#include "services/server.h"

int main(int argc, char** argv) {
    using namespace boleia::services;
    std::vector<std::string> args(argv + 1, argv + argc);
    ServerOptions options;
    std::string error;
    bool help = false;
    if (!ParseOptions(
            args, [](const char* name) { return std::getenv(name); }, &options, &error, &help)) {
        std::fprintf(stderr, "boleia-services: %s\n", error.c_str());
        return 2;
    }
    if (help) {
        std::fputs(UsageText().c_str(), stdout);
        return 0;
    }
    // Every open connection is a descriptor: take all the process may have.
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }
    // Block the stop signals before any thread starts, so only sigwait below sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    Server server(options);
    if (!server.Start(&error)) {
        std::fprintf(stderr, "boleia-services: %s\n", error.c_str());
        return 1;
    }
    int signal = 0;
    sigwait(&stopSignals, &signal);
    server.Stop();
    return 0;
}
