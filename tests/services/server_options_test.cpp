// Flags, environment variables and the signing secret file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

#include "services/options.h"
#include "services/secret_file.h"

namespace boleia::services {
namespace {

// Feeds flags and made-up environment variables to ParseOptions and checks the resulting
// ServerOptions, then does the same kind of check on the file that keeps the signing secret. Env
// takes the place of the process environment: its Fn gives ParseOptions a lookup into the map, so
// no test alters real variables. A flag beats a variable, and a variable beats the default. When a
// value is refused, the error must name the flag or variable it came from.
struct Env {
    std::map<std::string, std::string> vars;
    // Returns null for a name that is not in the map, as getenv does. The lambda captures this, so
    // the Env must outlive the function; the temporary in Env{}.Fn() lasts until the end of the
    // full call, which is long enough. The returned pointers belong to the strings in the map.
    std::function<const char*(const char*)> Fn() const {
        return [this](const char* name) -> const char* {
            auto it = vars.find(name);
            return it == vars.end() ? nullptr : it->second.c_str();
        };
    }
};

TEST(ServerOptions, FlagsAndEnvironmentFillEveryOption) {
    // The HTTP port is also given as a flag below, to show which one wins; the other three come
    // from here alone.
    Env env{{{"BOLEIA_HTTP_PORT", "9000"},
             {"BOLEIA_REDIS", "127.0.0.1:6400"},
             {"BOLEIA_LOG_LEVEL", "debug"},
             {"BOLEIA_BIND", "0.0.0.0"}}};
    ServerOptions o;
    std::string error;
    bool help = false;
    // Mixes the two accepted spellings, a value as the next argument and a value after an equals
    // sign.
    ASSERT_TRUE(ParseOptions(
        {"--http-port", "9100", "--relay-port=9101", "--relay-secure-port", "9102",
         "--public-address", "203.0.113.5", "--secret-file", "/tmp/s", "--instance-id", "eu-1"},
        env.Fn(), &o, &error, &help))
        << error;
    EXPECT_EQ(o.httpPort, 9100);  // the flag wins over the environment
    EXPECT_EQ(o.relayPort, 9101);
    EXPECT_EQ(o.relaySecurePort, 9102);
    EXPECT_EQ(o.bindAddress, "0.0.0.0");
    EXPECT_EQ(o.publicAddress, "203.0.113.5");
    EXPECT_EQ(o.secretFile, "/tmp/s");
    EXPECT_EQ(o.redisAddress, "127.0.0.1:6400");
    EXPECT_EQ(o.logLevel, LogLevel::Debug);
    EXPECT_EQ(o.instanceId, "eu-1");
    EXPECT_FALSE(help);
}

TEST(ServerOptions, BadValuesAreNamed) {
    // In order: a port above 65535, a port that is no number, an unknown level, an unknown flag, a
    // flag with its value missing and a flag with an empty value.
    const std::vector<std::vector<std::string>> cases = {
        {"--http-port", "70000"}, {"--relay-port", "x"}, {"--log-level", "loud"},
        {"--nonsense", "1"},      {"--http-port"},       {"--bind="}};
    for (const auto& args : cases) {
        ServerOptions o;
        std::string error;
        bool help = false;
        EXPECT_FALSE(ParseOptions(args, Env{}.Fn(), &o, &error, &help)) << args[0];
        // Cuts the argument at the equals sign, so "--bind=" is looked up as "--bind". Without an
        // equals sign, find gives npos and substr keeps the whole flag.
        EXPECT_NE(error.find(args[0].substr(0, args[0].find('='))), std::string::npos) << error;
    }
    // The bad value comes from the environment, so the error has to name the variable and not the
    // matching flag.
    Env env{{{"BOLEIA_RELAY_PORT", "-3"}}};
    ServerOptions o;
    std::string error;
    bool help = false;
    EXPECT_FALSE(ParseOptions({}, env.Fn(), &o, &error, &help));
    EXPECT_NE(error.find("BOLEIA_RELAY_PORT"), std::string::npos);
}

TEST(ServerOptions, CapsHaveDefaultsAndFlagsOrVariablesChangeThem) {
    // Not passed through ParseOptions, so these are the values the struct itself starts with.
    ServerOptions defaults;
    EXPECT_EQ(defaults.maxConnectionsPerAddress, 64);
    EXPECT_EQ(defaults.lobby.maxRoomsPerPlayer, 8);
    EXPECT_EQ(defaults.allocations.maxPendingJoins, 8);
    EXPECT_EQ(defaults.signInsPerMinute, 60);

    // These two have no flag in the list below, so their values can come only from the
    // environment.
    Env env{{{"BOLEIA_MAX_ROOMS", "500"}, {"BOLEIA_IDENTITY_FILE", "none"}}};
    ServerOptions o;
    std::string error;
    bool help = false;
    ASSERT_TRUE(ParseOptions({"--http-threads",
                              "2",
                              "--header-timeout-ms",
                              "2500",
                              "--body-timeout-ms=3500",
                              "--idle-timeout-ms",
                              "4500",
                              "--max-connections-per-address",
                              "16",
                              "--max-connections",
                              "900",
                              "--accept-backlog",
                              "128",
                              "--max-rooms-per-player",
                              "2",
                              "--max-room-data-bytes",
                              "4096",
                              "--max-query-bytes",
                              "65536",
                              "--max-allocations-per-player",
                              "3",
                              "--max-pending-joins",
                              "5",
                              "--pending-join-ms",
                              "7000",
                              "--sign-ins-per-minute",
                              "0",
                              "--failures-per-minute",
                              "9",
                              "--max-backoff-ms",
                              "60000"},
                             env.Fn(), &o, &error, &help))
        << error;
    EXPECT_EQ(o.httpThreads, 2);
    EXPECT_EQ(o.headerTimeoutMs, 2500);
    EXPECT_EQ(o.bodyTimeoutMs, 3500);
    EXPECT_EQ(o.idleTimeoutMs, 4500);
    EXPECT_EQ(o.maxConnectionsPerAddress, 16);
    EXPECT_EQ(o.maxConnections, 900);
    EXPECT_EQ(o.acceptBacklog, 128);
    EXPECT_EQ(o.lobby.maxRoomsPerPlayer, 2);
    EXPECT_EQ(o.lobby.maxRooms, 500u);
    EXPECT_EQ(o.lobby.maxDataBytes, 4096u);
    EXPECT_EQ(o.lobby.maxQueryBytes, 65536u);
    EXPECT_EQ(o.allocations.maxPerPlayer, 3);
    EXPECT_EQ(o.allocations.maxPendingJoins, 5);
    EXPECT_EQ(o.allocations.pendingJoinMs, 7000);
    // Zero is accepted for this option, while the loop below shows that -1 is not, and that
    // --max-rooms refuses zero.
    EXPECT_EQ(o.signInsPerMinute, 0);
    EXPECT_EQ(o.failures.freeFailuresPerMinute, 9);
    EXPECT_EQ(o.failures.maxWaitMs, 60000);
    EXPECT_EQ(o.identityFile, "none");

    // Every option has limits of its own: 5 ms is a well-formed number but too short for the
    // header timeout. The same error string is used in each round, so finding the current flag in
    // it shows that each failure writes its own message.
    for (const auto& args : std::vector<std::vector<std::string>>{{"--max-rooms", "0"},
                                                                  {"--header-timeout-ms", "5"},
                                                                  {"--max-pending-joins", "x"},
                                                                  {"--sign-ins-per-minute", "-1"},
                                                                  {"--identity-file="}}) {
        ServerOptions bad;
        EXPECT_FALSE(ParseOptions(args, Env{}.Fn(), &bad, &error, &help)) << args[0];
        EXPECT_NE(error.find(args[0].substr(0, args[0].find('='))), std::string::npos) << error;
    }
}

TEST(SecretFile, MadeOnceWithOwnerOnlyModeThenReadBack) {
    // The process id in the name keeps test runs going on at the same time out of each other's
    // directory.
    auto dir =
        std::filesystem::temp_directory_path() / ("boleia-secret-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "signing.secret").string();
    Bytes first, second;
    std::string error;
    // No file exists yet, so this call creates one; the second call with the same path has to read
    // it back.
    ASSERT_TRUE(LoadOrCreateSecret(path, &first, &error)) << error;
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The mask drops the file type bits, leaving the permissions: read and write for the owner and
    // nothing for anyone else.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_TRUE(LoadOrCreateSecret(path, &second, &error)) << error;
    EXPECT_EQ(first, second);
    EXPECT_EQ(first.size(), 32u);

    // The temporary stream is closed at the end of this statement, so the text is on file before
    // the next load.
    std::ofstream(path, std::ios::trunc) << "not hex";
    // A damaged file makes the call fail instead of yielding a new secret.
    EXPECT_FALSE(LoadOrCreateSecret(path, &second, &error));
    EXPECT_NE(error.find("damaged"), std::string::npos);
    std::filesystem::remove_all(dir);
}

TEST(ServerOptions, AllocationTimeToLiveIsInSeconds) {
    struct Case {
        std::vector<std::string> args;
        const char* env;  // BOLEIA_ALLOCATION_TTL, or null
        bool ok;
        int64_t ttlMs;
    };
    // Seconds go in and milliseconds come out, so "5" becomes 5000. With no setting the result is
    // 30 s, and a flag of 2 wins over a variable of 90. The refused rows are zero, one second more
    // than an hour, and a fraction; their last column is not read.
    const Case cases[] = {
        {{}, nullptr, true, 30'000},
        {{"--allocation-ttl", "5"}, nullptr, true, 5'000},
        {{}, "90", true, 90'000},
        {{"--allocation-ttl=2"}, "90", true, 2'000},
        {{"--allocation-ttl", "0"}, nullptr, false, 0},
        {{"--allocation-ttl", "3601"}, nullptr, false, 0},
        {{"--allocation-ttl", "1.5"}, nullptr, false, 0},
    };
    for (const auto& c : cases) {
        Env env;
        // Left out of the map when null, so that the variable is truly unset and not just empty.
        if (c.env) env.vars["BOLEIA_ALLOCATION_TTL"] = c.env;
        ServerOptions o;
        std::string error;
        bool help = false;
        ASSERT_EQ(ParseOptions(c.args, env.Fn(), &o, &error, &help), c.ok) << error;
        if (c.ok)
            EXPECT_EQ(o.allocationTtlMs, c.ttlMs);
        else
            EXPECT_NE(error.find("--allocation-ttl"), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace boleia::services
