// fuzz_content: a mutation fuzzer for the readers whose headers only the game's own compiler
// builds (content loaders and the script parser), without coverage feedback: it starts from
// the kept inputs of each target and mutates them (bit flips, byte inserts and deletes, block
// copies, JSON tokens that readers get wrong: huge numbers, negatives, nulls, wrong types).
//   fuzz_content SECONDS CORPUS_ROOT FINDINGS_DIR [target...]
// On a crash the input that caused it is written to FINDINGS_DIR/crash-<target>.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "bench/fuzz/fuzz_content_targets.h"
#include "platform/core/log.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#endif

namespace {

// The name does three jobs: command-line filter, corpus subfolder and suffix of the crash file. A
// new row therefore needs a folder of that name, since the directory walk in main throws without
// one.
struct Target {
    const char* name;
    int (*entry)(const uint8_t*, size_t);
};

const Target kTargets[] = {{"freight", boleia::fuzz::FuzzFreight},
                           {"map", boleia::fuzz::FuzzMap},
                           {"catalog", boleia::fuzz::FuzzCatalog},
                           {"script", boleia::fuzz::FuzzScript}};

// Globals because the death callback and the terminate handler take no arguments. The target reads
// g_current's own buffer, so it must stay untouched until the entry returns.
std::string g_current;
std::string g_crashFile;

// Runs while the process is dying. An empty g_crashFile means no target has started yet, so there
// is no input to keep.
void DumpCurrent() {
    if (g_crashFile.empty()) return;
    std::ofstream(g_crashFile, std::ios::binary).write(g_current.data(), g_current.size());
    std::fprintf(stderr, "fuzz_content: crash input in %s\n", g_crashFile.c_str());
}

// 2147483648 and -2147483649 lie one step outside the signed 32-bit range; 1e400 overflows a
// double and 1e-400 underflows it. NaN and the lone punctuation break the JSON syntax itself.
const char* const kTokens[] = {
    "1e400", "-1",     "-2147483649", "2147483648", "null", "[]", "{}", "\"\"",       "0",
    "true",  "1e-400", "\"\\u0000\"", "NaN",        ",",    ":",  "\"", "99999999999"};

// Applies one to four edits in place, each on the result of the one before. Cases 4 and 5 both
// fall to default, so tokens come up twice as often as any other edit.
void Mutate(std::string& s, std::mt19937_64& rng) {
    // Gives 0 for n = 0 instead of dividing by zero.
    auto below = [&](size_t n) { return n ? size_t(rng() % n) : 0; };
    const int steps = 1 + int(below(4));
    for (int i = 0; i < steps; ++i) {
        switch (below(6)) {
            case 0:
                if (!s.empty()) s[below(s.size())] ^= char(1 << below(8));
                break;
            case 1:
                s.insert(below(s.size() + 1), 1, char(rng()));
                break;
            case 2:
                if (!s.empty()) s.erase(below(s.size()), 1 + below(8));
                break;
            case 3: {
                if (s.empty()) break;
                const size_t at = below(s.size()), n = 1 + below(32);
                const std::string block = s.substr(at, n);
                s.insert(below(s.size() + 1), block);
                break;
            }
            default: {
                // A token in place of a value (after a ':' or a '[' when there is one).
                const char* t = kTokens[below(std::size(kTokens))];
                // With {"a":12,"b":3}, at = 0 and the token null, the colon is at 4 and the comma
                // at 7, so "12" is replaced and {"a":null,"b":3} results. Without a closing
                // character the token is inserted and nothing is removed.
                size_t at = below(s.size() + 1);
                const size_t colon = s.find_first_of(":[", at);
                if (colon != std::string::npos) {
                    at = colon + 1;
                    const size_t end = s.find_first_of(",}]", at);
                    s.replace(at, end == std::string::npos ? 0 : end - at, t);
                } else {
                    s.insert(at, t);
                }
                break;
            }
        }
    }
    if (s.size() > 65536) s.resize(65536);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: fuzz_content SECONDS CORPUS_ROOT FINDINGS_DIR [target...]\n");
        return 2;
    }
    // Text that is not a number reads as 0, which leaves every target without a run.
    const double seconds = std::atof(argv[1]);
    const std::filesystem::path corpus = argv[2], findings = argv[3];
    std::filesystem::create_directories(findings);
    boleia::Log::SetPrintLevel(boleia::LogLevel::Error);
#if defined(__SANITIZE_ADDRESS__)
    __sanitizer_set_death_callback(DumpCurrent);
#endif
    // A terminate handler must not return, hence the abort after the dump.
    std::set_terminate([] {
        DumpCurrent();
        std::abort();
    });
    std::mt19937_64 rng(std::random_device{}());
    for (const Target& t : kTargets) {
        // Names after the third argument act as a filter; one that matches no target is ignored.
        if (argc > 4 && std::find_if(argv + 4, argv + argc, [&](const char* a) {
                            return std::string(a) == t.name;
                        }) == argv + argc)
            continue;
        std::vector<std::string> seeds;
        for (const auto& e : std::filesystem::directory_iterator(corpus / t.name)) {
            std::ifstream in(e.path(), std::ios::binary);
            seeds.emplace_back(std::istreambuf_iterator<char>(in),
                               std::istreambuf_iterator<char>());
        }
        if (seeds.empty()) continue;
        g_crashFile = (findings / ("crash-" + std::string(t.name))).string();
        const auto start = std::chrono::steady_clock::now();
        // The time is per target, not shared: 10 seconds over four targets takes about 40.
        const auto until = start + std::chrono::duration<double>(seconds);
        uint64_t runs = 0;
        while (std::chrono::steady_clock::now() < until) {
            // The clock is read once per 64 runs, so a target may overrun by up to one batch.
            for (int i = 0; i < 64; ++i, ++runs) {
                // Each run starts from a fresh copy of a seed, so mutations do not pile up between
                // runs.
                g_current = seeds[rng() % seeds.size()];
                Mutate(g_current, rng);
                t.entry(reinterpret_cast<const uint8_t*>(g_current.data()), g_current.size());
                boleia::Log::Clear();
            }
        }
        boleia::fuzz::ResetScratch();
        // The zero is fixed because a crash ends the process before this line.
        std::printf("fuzz_content %s: %llu runs in %.0fs, findings: 0\n", t.name,
                    static_cast<unsigned long long>(runs), seconds);
        // Flushed now, or an abort in a later target could lose this line when stdout is a pipe.
        std::fflush(stdout);
    }
    return 0;
}
