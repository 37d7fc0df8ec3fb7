// Flag and environment parsing for the services executable.
#include "services/options.h"

#include <charconv>
#include <map>

namespace boleia::services {

const std::vector<OptionSpec>& OptionSpecs() {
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
        // Redis records that clean up after a dead instance.
        {"--allocation-ttl", "BOLEIA_ALLOCATION_TTL",
         "seconds a relay allocation or join code in Redis outlives the last renewal by its "
         "instance (default 30; 1-3600)"},
    };
    return specs;
}

namespace {

bool ReadPort(const std::string& text, int* out) {
    int v = -1;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || p != text.data() + text.size() || v < 0 || v > 65535) return false;
    *out = v;
    return true;
}

bool ReadSecondsAsMs(const std::string& text, int lo, int hi, int64_t* outMs) {
    int v = -1;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || p != text.data() + text.size() || v < lo || v > hi) return false;
    *outMs = int64_t{v} * 1000;
    return true;
}

bool Apply(const std::string& flag, const std::string& value, ServerOptions* o,
           std::string* error) {
    auto bad = [&](const char* what) {
        *error = flag + ": " + what + ", got \"" + value + "\"";
        return false;
    };
    if (flag == "--http-port") return ReadPort(value, &o->httpPort) || bad("a port 0-65535");
    if (flag == "--relay-port") return ReadPort(value, &o->relayPort) || bad("a port 0-65535");
    if (flag == "--relay-secure-port")
        return ReadPort(value, &o->relaySecurePort) || bad("a port 0-65535");
    if (flag == "--log-level")
        return ParseLogLevel(value, &o->logLevel) || bad("debug, info, warning, error or off");
    if (flag == "--allocation-ttl")
        return ReadSecondsAsMs(value, 1, 3600, &o->allocationTtlMs) || bad("seconds 1-3600");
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
    return true;
}

}  // namespace

bool ParseOptions(const std::vector<std::string>& args,
                  const std::function<const char*(const char*)>& getEnv, ServerOptions* out,
                  std::string* error, bool* help) {
    *help = false;
    out->secretFile = "boleia-services.secret";
    for (const auto& option : OptionSpecs()) {
        const char* v = getEnv(option.env);
        if (v && !Apply(option.flag, v, out, error)) {
            *error = std::string(option.env) + " (" + *error + ")";
            return false;
        }
    }
    for (size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        if (arg == "--help" || arg == "-h") {
            *help = true;
            return true;
        }
        std::string value;
        bool inline_value = false;
        if (auto eq = arg.find('='); eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            inline_value = true;
        }
        bool known = false;
        for (const auto& option : OptionSpecs()) known = known || arg == option.flag;
        if (!known) {
            *error = "unknown option \"" + arg + "\" (see --help)";
            return false;
        }
        if (!inline_value) {
            if (i + 1 >= args.size()) {
                *error = arg + " needs a value";
                return false;
            }
            value = args[++i];
        }
        if (!Apply(arg, value, out, error)) return false;
    }
    return true;
}

std::string UsageText() {
    std::string text =
        "usage: boleia-services [options]\n"
        "Online services of Boleia: sign-in, lobby and relay (HTTP JSON API and UDP relay).\n\n";
    for (const auto& option : OptionSpecs()) {
        text += "  " + std::string(option.flag) + " VALUE  (env " + option.env + ")\n      " +
                option.help + "\n";
    }
    return text;
}

}  // namespace boleia::services
