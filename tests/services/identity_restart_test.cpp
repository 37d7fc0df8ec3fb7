// Device identities and tokens outlive the daemon: the real boleia-services process is
// killed without warning and started again on the same secret file, without Redis.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "support/processes.h"
#include "support/service_fixture.h"

// POSIX leaves this declaration to the program. It is passed on below so that the daemon gets the
// test's own environment.
extern char** environ;

namespace boleia::services::testing {
namespace {

// The daemon as its own process; killed (SIGKILL) when it goes out of scope.
class Daemon {
public:
    explicit Daemon(const std::vector<std::string>& args) {
        std::vector<char*> argv;
        // The pointers lead into the strings of args, which only have to live until posix_spawn
        // returns. The null added after them marks the end of the list.
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        // posix_spawn returns its error number directly. On failure pid_ goes back to -1, which
        // makes Started() false and Kill() do nothing.
        if (posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0) pid_ = -1;
    }
    ~Daemon() { Kill(); }
    bool Started() const { return pid_ > 0; }
    void Kill() {
        // This guard also lets Kill() be called twice. Without it, kill() with -1 would signal
        // every process this user is allowed to signal.
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        // Waits until the process is really gone, so its port and files are free for the next
        // daemon, and leaves no zombie behind.
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
};

// Tries up to 300 times with 50 ms between tries, so a daemon that never comes up costs at least
// 15 s before this returns false.
bool Healthy(int port) {
    for (int i = 0; i < 300; ++i) {
        if (Api("127.0.0.1", port).Get("/healthz").status == 200) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

TEST(IdentityFile, DevicesAndTokensSurviveAKilledDaemon) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("boleia-identities-" + std::to_string(getpid()));
    // Clears what an earlier run with the same process id may have left.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const int port = FreeLoopbackPort(SOCK_STREAM);
    const std::vector<std::string> args = {BOLEIA_SERVICES_BIN,
                                           "--http-port",
                                           std::to_string(port),
                                           "--relay-port",
                                           "0",
                                           "--relay-secure-port",
                                           "0",
                                           "--secret-file",
                                           (dir / "services.secret").string(),
                                           "--log-level",
                                           "error"};
    const json device = {{"deviceId", "phone-7"}, {"deviceSecret", "a-secret-of-the-device"}};

    std::string playerId, token;
    {
        Daemon first(args);
        ASSERT_TRUE(first.Started());
        ASSERT_TRUE(Healthy(port));
        Reply r = Api("127.0.0.1", port).Post("/v1/auth/anonymous", device);
        ASSERT_EQ(r.status, 200) << r.body.dump();
        playerId = r.body["playerId"];
        token = r.body["token"];
    }  // killed, no chance to flush anything

    Daemon second(args);
    ASSERT_TRUE(Healthy(port));
    Api api("127.0.0.1", port);
    Reply again = api.Post("/v1/auth/anonymous", device);
    ASSERT_EQ(again.status, 200);
    EXPECT_EQ(again.body["playerId"], playerId);
    // The token was issued by the first process, so a 200 shows that the second one still accepts
    // it.
    EXPECT_EQ(api.Get("/v1/lobbies/joined", token).status, 200);
    // The same device id with another secret must not be given the existing player.
    json stolen = device;
    stolen["deviceSecret"] = "somebody-elses-secret";
    EXPECT_EQ(api.Post("/v1/auth/anonymous", stolen).Code(), "invalid_device_secret");

    struct stat st {};
    // The daemon was only told the path of services.secret; the identities file is expected beside
    // it.
    ASSERT_EQ(stat((dir / "services.identities.db").c_str(), &st), 0);
    // The mask drops the file type bits; what remains must be read and write for the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Stopped by hand so that the daemon is gone before its directory is removed. The destructor
    // then finds nothing to kill.
    second.Kill();
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace boleia::services::testing
