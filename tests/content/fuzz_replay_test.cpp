// Replays every kept fuzz input (tests/fuzz_corpus/<target>/*: seeds and the inputs of past
// findings) through the same entry function its fuzzer calls. A reader that crashes, reads out
// of bounds or leaks on one of them fails here under the sanitizers of the test build.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "bench/fuzz/fuzz_content_targets.h"
#include "bench/fuzz/fuzz_game_targets.h"
#include "bench/fuzz/fuzz_http_api.h"
#include "bench/fuzz/fuzz_picture.h"
#include "bench/fuzz/fuzz_targets.h"
#include "platform/core/log.h"

namespace boleia::fuzz {
namespace {

struct Target {
    const char* name;
    int (*entry)(const uint8_t*, size_t);
};

const Target kTargets[] = {
    {"relay", FuzzRelay},       {"http_api", FuzzHttpApi},     {"prefs", FuzzPrefs},
    {"settings", FuzzSettings}, {"frete_save", FuzzFreteSave}, {"freight", FuzzFreight},
    {"map", FuzzMap},           {"catalog", FuzzCatalog},      {"script", FuzzScript},
    {"vehicle", FuzzVehicle},   {"picture", FuzzPicture},
};

void PrintTo(const Target& t, std::ostream* os) {
    *os << t.name;
}

class FuzzReplay : public ::testing::TestWithParam<Target> {};

TEST_P(FuzzReplay, EveryKeptInputIsReadWithoutFault) {
    const std::filesystem::path dir =
        std::filesystem::path(BOLEIA_SOURCE_DIR) / "tests/fuzz_corpus" / GetParam().name;
    ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.is_regular_file()) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty()) << "no kept inputs in " << dir;
    for (const auto& file : files) {
        SCOPED_TRACE(file.string());
        std::ifstream in(file, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        EXPECT_EQ(GetParam().entry(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
                  0);
        Log::Clear();
    }
    ResetScratch();
}

INSTANTIATE_TEST_SUITE_P(Parsers, FuzzReplay, ::testing::ValuesIn(kTargets),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace boleia::fuzz
