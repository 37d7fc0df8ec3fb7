// Flag and environment parsing for the services executable.
#include "services/options.h"

#include <charconv>
#include <cstdint>
#include <map>

namespace boleia::services {

// Turns environment variables and command-line arguments into a ServerOptions. One table of flags
// drives the environment pass, the check of argument names and the help text. ParseOptions walks
// the environment first and the arguments second, and sends both through Apply, so a value meets
// the same checks whichever way it came. Apply offers each flag to ApplyCap and its table of
// ranges, then tries its own branches for ports, the log level, the time to live and plain text. A
// new flag needs an entry in the table and a handler in one of those two functions.
const std::vector<OptionSpec>& OptionSpecs() {
    // Built once, on the first call, and shared by reference afterwards. The order here is the
    // order of the help text and of the environment pass, so with two bad variables the one listed
    // first is reported.
    static const std::vector<OptionSpec> specs = {
        {"--http-port", "BOLEIA_HTTP_PORT", "HTTP API port (default 7780; 0 = any free port)"},
        {"--relay-port", "BOLEIA_RELAY_PORT", "plain relay UDP port (default 7781)"},
        {"--relay-secure-port", "BOLEIA_RELAY_SECURE_PORT",
         "encrypted (\"dtls\") relay UDP port (default 7782)"},
        {"--bind", "BOLEIA_BIND", "IPv4 address to listen on (default 127.0.0.1)"},
        {"--public-address", "BOLEIA_PUBLIC_ADDRESS",
         "relay address handed out in allocations (default: the bind address)"},
        {"--secret-file", "BOLEIA_SECRET_FILE",
         "token signing secret, made on first start with mode 0600 "
         "(default boleia-services.secret)"},
        {"--redis", "BOLEIA_REDIS", "host:port of Redis to share state with other instances"},
        {"--log-level", "BOLEIA_LOG_LEVEL", "debug, info, warning, error or off (default info)"},
        {"--instance-id", "BOLEIA_INSTANCE_ID", "name of this instance (default random)"},
        // [SECTION] Connections and caps
        {"--http-threads", "BOLEIA_HTTP_THREADS",
         "HTTP I/O threads, which also run the calls (default 4)"},
        {"--header-timeout-ms", "BOLEIA_HEADER_TIMEOUT_MS",
         "time a request may take to send its header (default 10000)"},
        {"--body-timeout-ms", "BOLEIA_BODY_TIMEOUT_MS",
         "time a request may take to send its body after the header (default 10000)"},
        {"--idle-timeout-ms", "BOLEIA_IDLE_TIMEOUT_MS",
         "a kept-alive connection without a request this long is closed (default 30000)"},
        {"--max-connections-per-address", "BOLEIA_MAX_CONNECTIONS_PER_ADDRESS",
         "open HTTP connections one source address may hold (default 64)"},
        {"--max-connections", "BOLEIA_MAX_CONNECTIONS",
         "open HTTP connections in all (default 10000)"},
        {"--accept-backlog", "BOLEIA_ACCEPT_BACKLOG",
         "connections the kernel queues before they are accepted (default 1024)"},
        {"--max-rooms-per-player", "BOLEIA_MAX_ROOMS_PER_PLAYER",
         "rooms one player may host at a time (default 8)"},
        {"--max-rooms", "BOLEIA_MAX_ROOMS", "rooms in all (default 20000)"},
        {"--max-room-data-bytes", "BOLEIA_MAX_ROOM_DATA_BYTES",
         "bytes of one room's data keys and values together (default 8192)"},
        {"--max-query-bytes", "BOLEIA_MAX_QUERY_BYTES",
         "bytes of rooms in one query answer; past it the page ends early (default 131072)"},
        {"--max-allocations-per-player", "BOLEIA_MAX_ALLOCATIONS_PER_PLAYER",
         "relay allocations one player may hold at a time (default 4)"},
        {"--max-pending-joins", "BOLEIA_MAX_PENDING_JOINS",
         "join allocations of one host waiting to bind (default 8)"},
        {"--pending-join-ms", "BOLEIA_PENDING_JOIN_MS",
         "a join allocation that does not bind this soon lapses (default 10000)"},
        {"--sign-ins-per-minute", "BOLEIA_SIGN_INS_PER_MINUTE",
         "sign-ins one source address may make a minute; 0 = no cap (default 60)"},
        {"--failures-per-minute", "BOLEIA_FAILURES_PER_MINUTE",
         "failed guesses (join codes, tokens, device secrets, relay binds) one address may "
         "make a minute before it must wait; 0 = no back-off (default 20)"},
        {"--max-backoff-ms", "BOLEIA_MAX_BACKOFF_MS",
         "longest wait an address in back-off is given; waits double from 1 s (default 300000)"},
        {"--identity-file", "BOLEIA_IDENTITY_FILE",
         "SQLite file of device identities and signing keys without Redis (default beside "
         "the secret file, boleia-services.identities.db; none = memory only)"},
        // Redis records that clean up after a dead instance.
        {"--allocation-ttl", "BOLEIA_ALLOCATION_TTL",
         "seconds a relay allocation or join code in Redis outlives the last renewal by its "
         "instance (default 30; 1-3600)"},
    };
    return specs;
}

namespace {

// Leaves *out as it was unless the whole text is a number in range, so a refused port keeps the
// earlier setting.
bool ReadPort(const std::string& text, int* out) {
    int v = -1;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // Each test catches something else: "" or "abc" sets ec, "80a" parses 80 but leaves p on the
    // a, and "65536" parses fully and fails the range. A leading space or plus sign is refused
    // too, because from_chars skips neither.
    if (ec != std::errc() || p != text.data() + text.size() || v < 0 || v > 65535) return false;
    *out = v;
    return true;
}

// Works as ReadPort does, with 64-bit numbers and bounds from the caller; lo and hi are themselves
// allowed.
bool ReadInteger(const std::string& text, int64_t lo, int64_t hi, int64_t* out) {
    int64_t v = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || p != text.data() + text.size() || v < lo || v > hi) return false;
    *out = v;
    return true;
}

// The flags of connections and caps; false when flag is none of them.
bool ApplyCap(const std::string& flag, const std::string& value, ServerOptions* o,
              std::string* error, bool* ok) {
    // A flag with its inclusive bounds and the setter that stores the checked number. The setters
    // cast without a check of their own, so hi must fit the field's type: the largest hi cast to
    // int is 3,600,000.
    struct IntFlag {
        const char* flag;
        int64_t lo, hi;
        std::function<void(ServerOptions*, int64_t)> set;
    };
    // The products in the bounds are computed as int before they widen. 1024 * 1024 * 1024 is
    // 1,073,741,824 and fits, but twice that would overflow unless one factor were made 64-bit.
    static const IntFlag kFlags[] = {
        {"--http-threads", 1, 256, [](auto* o, int64_t v) { o->httpThreads = int(v); }},
        {"--header-timeout-ms", 100, 3'600'000,
         [](auto* o, int64_t v) { o->headerTimeoutMs = int(v); }},
        {"--body-timeout-ms", 100, 3'600'000,
         [](auto* o, int64_t v) { o->bodyTimeoutMs = int(v); }},
        {"--idle-timeout-ms", 100, 3'600'000,
         [](auto* o, int64_t v) { o->idleTimeoutMs = int(v); }},
        {"--max-connections-per-address", 1, 1'000'000,
         [](auto* o, int64_t v) { o->maxConnectionsPerAddress = int(v); }},
        {"--max-connections", 1, 1'000'000, [](auto* o, int64_t v) { o->maxConnections = int(v); }},
        {"--accept-backlog", 1, 65'535, [](auto* o, int64_t v) { o->acceptBacklog = int(v); }},
        {"--max-rooms-per-player", 1, 1'000'000,
         [](auto* o, int64_t v) { o->lobby.maxRoomsPerPlayer = int(v); }},
        {"--max-rooms", 1, 100'000'000, [](auto* o, int64_t v) { o->lobby.maxRooms = size_t(v); }},
        {"--max-room-data-bytes", 64, 64 * 1024 * 1024,
         [](auto* o, int64_t v) { o->lobby.maxDataBytes = size_t(v); }},
        {"--max-query-bytes", 1024, 1024 * 1024 * 1024,
         [](auto* o, int64_t v) { o->lobby.maxQueryBytes = size_t(v); }},
        {"--max-allocations-per-player", 1, 1'000'000,
         [](auto* o, int64_t v) { o->allocations.maxPerPlayer = int(v); }},
        {"--max-pending-joins", 1, 1'000'000,
         [](auto* o, int64_t v) { o->allocations.maxPendingJoins = int(v); }},
        {"--pending-join-ms", 100, 3'600'000,
         [](auto* o, int64_t v) { o->allocations.pendingJoinMs = v; }},
        {"--sign-ins-per-minute", 0, 1'000'000,
         [](auto* o, int64_t v) { o->signInsPerMinute = double(v); }},
        {"--failures-per-minute", 0, 1'000'000,
         [](auto* o, int64_t v) { o->failures.freeFailuresPerMinute = double(v); }},
        {"--max-backoff-ms", 1000, 86'400'000,
         [](auto* o, int64_t v) { o->failures.maxWaitMs = v; }},
    };
    // Handled apart from the table because its value is text. The word none is stored like a path;
    // nothing here interprets it.
    if (flag == "--identity-file") {
        *ok = !value.empty();
        if (*ok)
            o->identityFile = value;
        else
            *error = flag + ": a path or none, got \"\"";
        // True means the flag belongs here, even when its value was refused; *ok carries the
        // verdict on the value.
        return true;
    }
    // Names are compared whole, so --max-rooms does not match the entry for
    // --max-rooms-per-player, which stands before it.
    for (const auto& f : kFlags) {
        if (flag != f.flag) continue;
        // A value that is no number and one that is out of range get the same message, which names
        // both bounds: "--http-threads: a whole number from 1 to 256, got "0"".
        int64_t v = 0;
        *ok = ReadInteger(value, f.lo, f.hi, &v);
        if (*ok)
            f.set(o, v);
        else
            *error = flag + ": a whole number from " + std::to_string(f.lo) + " to " +
                     std::to_string(f.hi) + ", got \"" + value + "\"";
        return true;
    }
    // Neither *ok nor *error has been touched, so Apply can go on to its own flags.
    return false;
}

// The bounds are in seconds and the result is in milliseconds: "30" gives 30000. The value is
// widened to 64 bits before the multiplication, so that step cannot overflow whatever int bounds
// are passed.
bool ReadSecondsAsMs(const std::string& text, int lo, int hi, int64_t* outMs) {
    int v = -1;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || p != text.data() + text.size() || v < lo || v > hi) return false;
    *outMs = int64_t{v} * 1000;
    return true;
}

// Stores one value in the field its flag stands for. On false, *error holds the message and that
// field is unchanged.
bool Apply(const std::string& flag, const std::string& value, ServerOptions* o,
           std::string* error) {
    // Returns false so that it can stand on the right of ||: it runs only when the reader refused
    // the value, and it supplies both the message and the result.
    auto bad = [&](const char* what) {
        *error = flag + ": " + what + ", got \"" + value + "\"";
        return false;
    };
    // When ApplyCap knows the flag its verdict is final, so a refused cap returns false here with
    // the message already written.
    if (bool ok = false; ApplyCap(flag, value, o, error, &ok)) return ok;
    if (flag == "--http-port") return ReadPort(value, &o->httpPort) || bad("a port 0-65535");
    if (flag == "--relay-port") return ReadPort(value, &o->relayPort) || bad("a port 0-65535");
    if (flag == "--relay-secure-port")
        return ReadPort(value, &o->relaySecurePort) || bad("a port 0-65535");
    if (flag == "--log-level")
        return ParseLogLevel(value, &o->logLevel) || bad("debug, info, warning, error or off");
    if (flag == "--allocation-ttl")
        return ReadSecondsAsMs(value, 1, 3600, &o->allocationTtlMs) || bad("seconds 1-3600");
    // Only text flags get this far. An empty one, from "--bind=" or from a variable set to
    // nothing, is refused rather than replacing the default with "".
    if (value.empty()) return bad("a value");
    if (flag == "--bind")
        o->bindAddress = value;
    else if (flag == "--public-address")
        o->publicAddress = value;
    else if (flag == "--secret-file")
        o->secretFile = value;
    else if (flag == "--redis")
        o->redisAddress = value;
    else if (flag == "--instance-id")
        o->instanceId = value;
    // A flag that matched no branch ends here as well, with nothing stored. ParseOptions therefore
    // compares names with the table before it calls this.
    return true;
}

}  // namespace

// Settings are written to *out one by one, so after a false return it may hold those that came
// before the bad one. A flag given twice keeps its last value.
bool ParseOptions(const std::vector<std::string>& args,
                  const std::function<const char*(const char*)>& getEnv, ServerOptions* out,
                  std::string* error, bool* help) {
    *help = false;
    // Set before either pass so that both can replace it; a path the caller had already put in
    // *out is overwritten.
    out->secretFile = "boleia-services.secret";
    for (const auto& option : OptionSpecs()) {
        const char* v = getEnv(option.env);
        // A variable that is set but empty is still applied, and only null is skipped. The message
        // from Apply is wrapped to show where the value came from: "BOLEIA_HTTP_PORT (--http-port:
        // a port 0-65535, got "x")".
        if (v && !Apply(option.flag, v, out, error)) {
            *error = std::string(option.env) + " (" + *error + ")";
            return false;
        }
    }
    for (size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        // Tested before the lookup because the table has no entry for help. Arguments after it are
        // not read, but a bad variable or an earlier bad argument has already ended the call with
        // false.
        if (arg == "--help" || arg == "-h") {
            *help = true;
            return true;
        }
        std::string value;
        // Tells "--bind=", which carries an empty value, from "--bind", which takes the next
        // argument; the text of value alone could not.
        bool inline_value = false;
        // Splits at the first = only, so "--redis=a=b" gives the value "a=b". The value is copied
        // out before arg is cut short, since the cut discards it.
        if (auto eq = arg.find('='); eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            inline_value = true;
        }
        bool known = false;
        // By now "--help=1" has become "--help", which is not in the table, so it is reported as
        // unknown.
        for (const auto& option : OptionSpecs()) known = known || arg == option.flag;
        if (!known) {
            *error = "unknown option \"" + arg + "\" (see --help)";
            return false;
        }
        if (!inline_value) {
            // Comparing i + 1 rather than i keeps the read below inside args when the flag is the
            // last argument.
            if (i + 1 >= args.size()) {
                *error = arg + " needs a value";
                return false;
            }
            // Steps over the value as well: with "--http-port" at 0 and "80" at 1, i becomes 1 and
            // the loop goes on at 2. The argument is taken as the value even if it begins with
            // dashes.
            value = args[++i];
        }
        if (!Apply(arg, value, out, error)) return false;
    }
    return true;
}

// Writes two lines per flag, the names first and the help text indented below, in table order.
std::string UsageText() {
    std::string text =
        "usage: boleia-services [options]\n"
        "Online services of Boleia: sign-in, lobby and relay (HTTP JSON API and UDP relay).\n\n";
    for (const auto& option : OptionSpecs()) {
        // The std::string is needed to start the concatenation, because two character pointers
        // cannot be added.
        text += "  " + std::string(option.flag) + " VALUE  (env " + option.env + ")\n      " +
                option.help + "\n";
    }
    return text;
}

}  // namespace boleia::services
