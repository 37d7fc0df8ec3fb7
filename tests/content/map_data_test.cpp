// Map data: the files load, hold the game's cities, and bad files are refused with a reason.
#include "content/map/MapData.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "content/map/MapLayout.h"
#include "support/test_world.h"

namespace boleia::content {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Loads the game's own map folder and checks it by names and counts, then turns to damaged copies.
// The MapDataErrors fixture copies the three JSON files into a temporary folder, where a test can
// parse one with Read, change it and put it back with Write, leaving the originals alone. Most
// faults must be refused by LoadMapData with a message, but a sign too far along its highway
// passes the loader and is refused by BuildMapLayout.
TEST(MapData, LoadsTheCitiesHighwaysAndSigns) {
    MapData m;
    std::string error;
    ASSERT_TRUE(LoadMapData(DefaultMapFolder(), m, error)) << error;
    EXPECT_EQ(m.kmScale, 100);
    for (const char* name :
         {"São Paulo", "Campinas", "Santos", "Sorocaba", "Ribeirão Preto", "Rio de Janeiro",
          "Belo Horizonte", "Curitiba", "Uberlândia", "Goiânia"}) {
        bool found = false;
        for (const CityData& c : m.cities) found |= c.name == name;
        EXPECT_TRUE(found) << name;
    }
    for (const CityData& c : m.cities) EXPECT_GE(c.depots.size(), 2u) << c.id;
    for (const char* name :
         {"Rodovia Anhanguera", "Rodovia dos Bandeirantes", "Rodovia Presidente Dutra",
          "Rodovia Fernão Dias", "Rodovia Régis Bittencourt", "Rodovia Castello Branco",
          "Rodovia dos Imigrantes"}) {
        bool found = false;
        for (const HighwayData& h : m.highways) found |= h.name == name;
        EXPECT_TRUE(found) << name;
    }
    const RoadProfileData* highway = m.FindProfile("highway");
    ASSERT_NE(highway, nullptr);
    EXPECT_EQ(highway->lanesPerDirection, 2);
    EXPECT_FALSE(m.signs.empty());
}

// Copies the map files into a temporary folder, lets the case edit one, and loads them.
class MapDataErrors : public ::testing::Test {
protected:
    test::TempDir dir;
    void SetUp() override { CopyFresh(); }
    // Overwriting lets a test call this again after damaging a file, which brings the folder back
    // to a state that loads.
    void CopyFresh() {
        for (const char* f : {"cities.json", "highways.json", "signs.json"})
            fs::copy_file(DefaultMapFolder() + "/" + f, dir.path() / f,
                          fs::copy_options::overwrite_existing);
    }
    json Read(const char* file) {
        std::ifstream in(dir.path() / file);
        return json::parse(in);
    }
    // The stream is a temporary, destroyed at the end of the statement, so the text is flushed and
    // the file closed before a loader opens it.
    void Write(const char* file, const json& j) { std::ofstream(dir.path() / file) << j.dump(); }
};

// The edits address entries by index and so lean on the order in the map files: making cities[1] a
// second \"sao_paulo\" is a repeat because another entry has that id. Reordering the files can
// break a case without any change in the loader.
TEST_F(MapDataErrors, EachFaultIsNamedAndNothingIsLoaded) {
    struct Case {
        const char* file;
        // A plain function pointer, so the lambdas in the table cannot capture anything.
        void (*edit)(json&);
        const char* expected;  // part of the message
    };
    const Case cases[] = {
        {"highways.json", [](json& j) { j["highways"][1]["from"]["gate"] = "E9"; }, "gate 'E9'"},
        {"highways.json", [](json& j) { j["highways"][1]["to"]["city"] = "atlantis"; },
         "no city 'atlantis'"},
        {"highways.json", [](json& j) { j["highways"][0]["profile"] = "dirt"; },
         "no profile 'dirt'"},
        {"highways.json",
         [](json& j) {
             // Two numbers in place of one of the highway's points; the message has to name the
             // highway that holds it.
             j["highways"][0]["points"][2] = json::array({1, 2});
         },
         "bandeirantes"},
        {"cities.json", [](json& j) { j["cities"][1]["id"] = "sao_paulo"; }, "repeated"},
        {"cities.json",
         [](json& j) {
             j["cities"][0]["depots"][0]["at"] = json::array({5000, 0});
         },
         "outside"},
        {"cities.json", [](json& j) { j["cities"][2]["blockSize"] = 0; }, "blockSize"},
        {"signs.json", [](json& j) { j["signs"][0]["direction"] = "up"; }, "direction"},
        {"signs.json", [](json& j) { j["signs"][0]["highway"] = "br999"; }, "br999"},
        // Numbers beyond an int are refused, not cast.
        {"signs.json", [](json& j) { j["signs"][0]["lines"][0]["km"] = 1e40; }, "'km'"},
        {"highways.json",
         [](json& j) { j["profiles"].begin().value()["lanesPerDirection"] = 3e10; },
         "'lanesPerDirection'"},
        {"cities.json", [](json& j) { j["cities"][0]["blocks"][0] = -1e20; }, "'blocks'"},
    };
    for (const Case& c : cases) {
        // Without a fresh copy the previous case's fault would still be in the folder and could be
        // the one reported.
        CopyFresh();
        json j = Read(c.file);
        c.edit(j);
        Write(c.file, j);
        MapData m;
        // A marker value: the real files carry 100, so finding 7 after the failed load shows that
        // the scale was not written.
        m.kmScale = 7;
        std::string error;
        EXPECT_FALSE(LoadMapData(dir.path().string(), m, error)) << c.expected;
        // The message has to name both the file and the fault, so a refusal for some other reason
        // does not pass.
        EXPECT_NE(error.find(c.file), std::string::npos) << error;
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
        EXPECT_EQ(m.kmScale, 7);  // untouched
        EXPECT_TRUE(m.cities.empty());
    }
}

TEST_F(MapDataErrors, MissingAndBrokenFilesAreReported) {
    fs::remove(dir.path() / "signs.json");
    MapData m;
    std::string error;
    EXPECT_FALSE(LoadMapData(dir.path().string(), m, error));
    EXPECT_NE(error.find("signs.json: cannot be opened"), std::string::npos) << error;
    // Neither the array nor the object is closed. The file can be opened now, so the error must
    // change from the missing file to the syntax.
    std::ofstream(dir.path() / "signs.json") << "{ \"signs\": [";
    EXPECT_FALSE(LoadMapData(dir.path().string(), m, error));
    EXPECT_NE(error.find("not valid JSON"), std::string::npos) << error;
}

TEST_F(MapDataErrors, ASignPastTheEndOfItsHighwayIsRefusedByTheLayout) {
    json j = Read("signs.json");
    j["signs"][0]["at"] = 1e7;
    Write("signs.json", j);
    MapData m;
    std::string error;
    // The load has to succeed here, or the test would not show that the layout is what catches the
    // distance.
    ASSERT_TRUE(LoadMapData(dir.path().string(), m, error)) << error;
    MapLayout layout;
    EXPECT_FALSE(BuildMapLayout(m, layout, error));
    EXPECT_NE(error.find("beyond the highway"), std::string::npos) << error;
    // The fault is in a sign, yet the highways must be empty too: a failed build hands back no
    // half-made layout.
    EXPECT_TRUE(layout.highways.empty());
}

}  // namespace
}  // namespace boleia::content
