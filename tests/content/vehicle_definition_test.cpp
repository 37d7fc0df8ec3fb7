// Vehicle definitions: every shipped one loads, and a damaged one is refused with the file and
// the field named (numbers beyond a float's range read as infinity, which is not a number the
// physics can take).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "content/vehicles/VehicleTemplates.h"

namespace boleia::content {
namespace {

// Loads every entry of the vehicle data folder through LoadVehicleDefinition, then gives the
// loader copies with one number spoiled. Each copy is made by reading a shipped file as text,
// replacing one piece and writing the result under the same name in a temporary folder, so the
// shipped files stay untouched. The loader must return false for it and name the file in its
// error.
const std::filesystem::path kVehicles = std::filesystem::path(BOLEIA_CONTENT_DIR) / "data/vehicles";

std::string ReadText(const std::filesystem::path& file) {
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(VehicleDefinition, EveryShippedDefinitionLoads) {
    int count = 0;
    for (const auto& e : std::filesystem::directory_iterator(kVehicles)) {
        SCOPED_TRACE(e.path().string());
        VehicleDefinition d;
        std::string error;
        EXPECT_TRUE(LoadVehicleDefinition(e.path().string(), d, error)) << error;
        EXPECT_FALSE(d.axles.empty());
        ++count;
    }
    // An empty folder would otherwise pass without loading anything.
    EXPECT_GT(count, 0);
}

TEST(VehicleDefinition, RefusesNumbersBeyondAFloatAndNamesTheField) {
    struct Case {
        const char* file;
        std::string from, to, field;
    };
    // A replacement ending in "x": hands the old value to a new key, so the text stays well-formed
    // JSON. 1e39 is past the float maximum of about 3.4e38 but fits a double, while 1e400 is past
    // a double too. Where field is empty, only the file name is looked for.
    const Case cases[] = {
        {"tractor_unit.json", "\"massKg\": ", "\"massKg\": 1e39, \"x\": ", "massKg"},
        {"tractor_unit.json", "\"centerOfMass\": [0, 1.0, 0.4]",
         "\"centerOfMass\": [0, 1e400, 0.4]", ""},
        {"tractor_unit.json", "\"damper\": ", "\"damper\": -1e39, \"x\": ", "wheel.damper"},
        {"semi_trailer_3axle.json",
         "\"rollLimit\": ", "\"rollLimit\": 1e39, \"x\": ", "joint.rollLimit"},
    };
    const auto dir = std::filesystem::path(testing::TempDir()) / "boleia_vehicle_definition";
    std::filesystem::create_directories(dir);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        std::string text = ReadText(kVehicles / c.file);
        const size_t at = text.find(c.from);
        ASSERT_NE(at, std::string::npos);
        text.replace(at, c.from.size(), c.to);
        const auto file = dir / c.file;
        // The unnamed stream closes at the end of this statement, so the text is written out
        // before the loader opens the file.
        std::ofstream(file) << text;
        VehicleDefinition d;
        std::string error;
        EXPECT_FALSE(LoadVehicleDefinition(file.string(), d, error));
        EXPECT_NE(error.find(c.file), std::string::npos) << error;
        if (!c.field.empty()) {
            EXPECT_NE(error.find(c.field), std::string::npos) << error;
        }
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace boleia::content
