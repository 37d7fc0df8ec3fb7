// Entry functions of the parser fuzz targets: each takes any bytes and hands them to one of the
// readers of outside input the way the game or the services do. A reader must refuse what is
// malformed with an error and never crash, read out of bounds or allocate wildly.
//
// The fuzzers (fuzz_main.cpp, one executable a target) and the replay of the kept findings
// (tests/content/fuzz_replay_test.cpp) call the same functions, so a regression input that
// once crashed a fuzzer replays through exactly the same path in the normal test run.
#pragma once

#include <unistd.h>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "services/relay_protocol.h"

namespace boleia::fuzz {

// A folder of this process for the readers that take a file; emptied before each input.
inline const std::filesystem::path& ScratchDir() {
    static const std::filesystem::path dir = [] {
        std::filesystem::path d =
            std::filesystem::temp_directory_path() / ("boleia-fuzz-" + std::to_string(getpid()));
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}

inline void ResetScratch() {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(ScratchDir(), ec))
        std::filesystem::remove_all(e.path(), ec);
}

inline std::filesystem::path WriteScratch(const std::string& name, std::string_view bytes) {
    const std::filesystem::path p = ScratchDir() / name;
    std::ofstream(p, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    return p;
}

inline std::string_view Text(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// Splits the input at NUL bytes into at most `n` parts (the last takes the rest).
inline std::vector<std::string_view> Parts(const uint8_t* data, size_t size, size_t n) {
    std::vector<std::string_view> parts;
    std::string_view rest = Text(data, size);
    while (parts.size() + 1 < n) {
        const size_t at = rest.find('\0');
        if (at == std::string_view::npos) break;
        parts.push_back(rest.substr(0, at));
        rest.remove_prefix(at + 1);
    }
    parts.push_back(rest);
    while (parts.size() < n) parts.emplace_back();
    return parts;
}

// The relay's datagrams: BIND and HELLO parsing, and opening a SEALED frame under fixed keys
// (the inner frame's first byte is what the relay switches on).
inline int FuzzRelay(const uint8_t* data, size_t size) {
    using namespace services::relay;
    const std::span<const uint8_t> d(data, size);
    for (bool secure : {false, true}) {
        if (auto r = ParseBind(d, secure)) {
            // Every span must lie inside the datagram.
            volatile uint8_t sink = 0;
            for (auto s : {r->cookie, r->allocationId, r->connectionData, r->peerPublicKey,
                           r->signedPart, r->hmac})
                for (uint8_t b : s) sink = sink ^ b;
            (void)sink;
        }
    }
    SecureKeys keys{};
    if (auto plain = Open(keys, d)) {
        volatile uint8_t first = plain->empty() ? 0 : (*plain)[0];
        (void)first;
    }
    return 0;
}

}  // namespace boleia::fuzz
