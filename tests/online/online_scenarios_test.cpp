// Online scenarios with real processes: for each folder of tests/e2e/online, one boleia-services
// daemon on free loopback ports and one headless game per *.script in it, all started together
// (a script's "#!start-after S" starts it S seconds later, "#!start-on-log TEXT" once another
// player's log holds TEXT: a late joiner that must find things already there), each with its own
// data folder; the scenario may run 240 s, or the longest "#!deadline S" of its scripts.
// Every game must end its script with exit code 0, except one whose "#!kill-on-log TEXT" line
// names a log line: the runner kills that process (SIGKILL) once it has written it.
// "#!kill-services-on-log TEXT" kills the daemon (SIGKILL) once that game has written TEXT, and
// "#!restart-services-after S" starts it again S seconds later on the same ports and secret.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/child_process.h"
#include "support/test_world.h"

namespace boleia {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const fs::path kScenarios = fs::path(BOLEIA_CONTENT_DIR) / ".." / "tests" / "e2e" / "online";

struct Player {
    fs::path script;
    double startAfter = 0;
    std::string killOnLog;
    std::string startOnLog;
    double deadline = 240;  // "#!deadline S": the scenario may run S seconds in all
    std::string killServicesOnLog;
    double restartServicesAfter = -1;
    fs::path log;
    pid_t pid = -1;
    bool killed = false;
    int exit = -2;  // not finished yet
};

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

Player ReadPlayer(const fs::path& script) {
    Player p;
    p.script = script;
    std::istringstream lines(ReadFile(script));
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("#!start-after ", 0) == 0) p.startAfter = std::stod(line.substr(14));
        if (line.rfind("#!kill-on-log ", 0) == 0) p.killOnLog = line.substr(14);
        if (line.rfind("#!start-on-log ", 0) == 0) p.startOnLog = line.substr(15);
        if (line.rfind("#!deadline ", 0) == 0) p.deadline = std::stod(line.substr(11));
        if (line.rfind("#!kill-services-on-log ", 0) == 0) p.killServicesOnLog = line.substr(23);
        if (line.rfind("#!restart-services-after ", 0) == 0)
            p.restartServicesAfter = std::stod(line.substr(25));
    }
    return p;
}

std::vector<std::string> Scenarios() {
    std::vector<std::string> names;
    if (fs::is_directory(kScenarios))
        for (const auto& e : fs::directory_iterator(kScenarios))
            if (e.is_directory()) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class OnlineScenario : public ::testing::TestWithParam<std::string> {};

TEST_P(OnlineScenario, EveryProcessPlaysItsScript) {
#if !defined(BOLEIA_SERVICES_BIN) || !defined(BOLEIA_GAME_BIN)
    GTEST_SKIP() << "built without the services daemon";
#else
    const fs::path dir = kScenarios / GetParam();
    test::TempDir tmp;
    const int http = test::FreeLoopbackPort(SOCK_STREAM);
    const int relay = test::FreeLoopbackPort(SOCK_DGRAM);
    const int secure = test::FreeLoopbackPort(SOCK_DGRAM);
    auto startDaemon = [&] {
        return test::SpawnProcess({BOLEIA_SERVICES_BIN, "--http-port", std::to_string(http),
                                   "--relay-port", std::to_string(relay), "--relay-secure-port",
                                   std::to_string(secure), "--secret-file",
                                   (tmp.path() / "secret").string(), "--log-level", "warning"});
    };
    pid_t daemon = startDaemon();
    ASSERT_GT(daemon, 0);
    double daemonKilledAt = -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // it opens its ports
    const std::string address = "servicesAddress=http://127.0.0.1:" + std::to_string(http);

    std::vector<Player> players;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().extension() == ".script") players.push_back(ReadPlayer(e.path()));
    std::sort(players.begin(), players.end(),
              [](const Player& a, const Player& b) { return a.script < b.script; });
    ASSERT_GE(players.size(), 2u) << dir;

    const auto begin = Clock::now();
    double seconds = 0;
    for (const Player& p : players) seconds = std::max(seconds, p.deadline);
    const auto deadline =
        begin + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    auto elapsed = [&] { return std::chrono::duration<double>(Clock::now() - begin).count(); };
    size_t finished = 0;
    auto someLogHas = [&](const std::string& text) {
        for (const Player& other : players)
            if (!other.log.empty() && ReadFile(other.log).find(text) != std::string::npos)
                return true;
        return false;
    };
    while (finished < players.size() && Clock::now() < deadline) {
        for (Player& p : players) {
            const std::string name = p.script.stem().string();
            if (p.pid < 0 && p.exit == -2 && elapsed() >= p.startAfter &&
                (p.startOnLog.empty() || someLogHas(p.startOnLog))) {
                p.log = tmp.path() / (name + ".log");
                // The game's log goes to a file the runner can read.
                p.pid = test::SpawnProcess(
                    {"/bin/sh", "-c", "exec \"$@\" >\"$BOLEIA_PLAYER_LOG\" 2>&1", "sh",
                     BOLEIA_GAME_BIN, "--headless", "--script", p.script.string(), "--data-dir",
                     (tmp.path() / name).string(), "--seed", "7", "--culture", "pt-BR", "--set",
                     address},
                    {"BOLEIA_PLAYER_LOG=" + p.log.string()});
                ASSERT_GT(p.pid, 0) << name;
            }
            if (p.pid < 0) continue;
            if (!p.killServicesOnLog.empty() && daemonKilledAt < 0 &&
                ReadFile(p.log).find(p.killServicesOnLog) != std::string::npos) {
                kill(daemon, SIGKILL);
                test::WaitExit(daemon, 10);
                daemon = -1;
                daemonKilledAt = elapsed();
                std::printf("services daemon killed at %.1f s\n", daemonKilledAt);
            }
            if (p.restartServicesAfter >= 0 && daemonKilledAt >= 0 && daemon < 0 &&
                elapsed() >= daemonKilledAt + p.restartServicesAfter) {
                daemon = startDaemon();
                ASSERT_GT(daemon, 0);
                std::printf("services daemon started again at %.1f s\n", elapsed());
            }
            if (!p.killOnLog.empty() && !p.killed &&
                ReadFile(p.log).find(p.killOnLog) != std::string::npos) {
                kill(p.pid, SIGKILL);
                p.killed = true;
            }
            int status = 0;
            if (waitpid(p.pid, &status, WNOHANG) == p.pid) {
                p.exit = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
                p.pid = -1;
                ++finished;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    for (Player& p : players)
        if (p.pid > 0) {
            kill(p.pid, SIGKILL);
            waitpid(p.pid, nullptr, 0);
        }
    if (daemon > 0) {
        kill(daemon, SIGTERM);
        test::WaitExit(daemon, 10);
    }

    for (const Player& p : players) {
        const std::string log = p.log.empty() ? "" : ReadFile(p.log);
        std::string failures;
        std::istringstream lines(log);
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("line ", 0) == 0 || line.rfind("script:", 0) == 0 ||
                line.find("[MP]") != std::string::npos || line.find("[NET]") != std::string::npos ||
                line.find("Cena") != std::string::npos)
                failures += "  " + line + "\n";
        // The end of the log: what the game said last, sanitizer reports included.
        std::string tail = log.substr(log.size() > 3000 ? log.size() - 3000 : 0);
        failures += "  ...\n" + tail;
        if (!p.killOnLog.empty()) {
            EXPECT_TRUE(p.killed) << p.script.filename() << " never wrote \"" << p.killOnLog
                                  << "\"\n"
                                  << failures;
        } else {
            EXPECT_EQ(p.exit, 0) << p.script.filename() << " (-2: still running at the deadline)\n"
                                 << failures;
        }
    }
#endif
}

INSTANTIATE_TEST_SUITE_P(Scenarios, OnlineScenario, ::testing::ValuesIn(Scenarios()),
                         [](const auto& info) { return info.param; });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(OnlineScenario);

}  // namespace
}  // namespace boleia
