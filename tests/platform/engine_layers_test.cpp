// The engine's modules (the folders of src/platform) in layers: a module includes only itself
// and the modules before it in kLayers, and never the game's code. A new folder has to be put
// in its place here before its first include passes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace boleia {
namespace {

namespace fs = std::filesystem;

// Lowest first.
const std::vector<std::string> kLayers = {
    "core",              // objects, components, frame loop, routines, log
    "format",            // numbers, dates, cultures, UTF-8
    "store",             // key-value store, settings, data folder
    "render",            // window, GL, cameras, meshes, fonts
    "input",             // keyboard, mouse, touch, gamepads (window events)
    "physics",           // rigid bodies, colliders, joints, wheels
    "nav",               // navigation meshes (Recast / Detour) and agents
    "audio",             // sources, listener, mixer
    "anim",              // curves, the animator, IK and skinned bodies
    "ui",                // canvases, elements, the UI system
    "vehicle",           // the driving package
    "vehicle_controls",  // on-screen pedals, wheel and joystick for the vehicle package
    "roads",             // road graph and routes
    "traffic",           // computer-driven road traffic on the road graph
    "minimap",           // minimap camera, views and GPS route
    "sky",               // sky, sun and calendar lighting
    "services",          // sign-in, lobby and relay clients
    "net",               // networked objects and transport
    "web",               // picture downloads from player-typed addresses
    "ads",               // ads kit
    "automation",        // the script driver, over everything
};

// Quoted includes with a folder outside src/platform that the engine may use: the services
// library (the same code the services server runs). Any other is the game's code.
bool IsAllowedOutside(const std::string& path) {
    return path.rfind("services/", 0) == 0;
}

int Rank(const std::string& module) {
    auto it = std::find(kLayers.begin(), kLayers.end(), module);
    return it == kLayers.end() ? -1 : int(it - kLayers.begin());
}

// The quoted includes of a file, in order.
std::vector<std::string> QuotedIncludes(const fs::path& file) {
    std::vector<std::string> out;
    std::ifstream in(file);
    const std::string directive = "#include \"";
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(directive, 0) != 0) continue;
        const size_t end = line.find('"', directive.size());
        if (end != std::string::npos)
            out.push_back(line.substr(directive.size(), end - directive.size()));
    }
    return out;
}

TEST(EngineLayers, EveryIncludePointsDownTheLayers) {
    const fs::path platform = fs::path(BOLEIA_SOURCE_DIR) / "src" / "platform";
    ASSERT_TRUE(fs::is_directory(platform)) << platform;
    std::set<std::string> seen;
    for (const auto& entry : fs::recursive_directory_iterator(platform)) {
        if (!entry.is_regular_file()) continue;
        const fs::path relative = fs::relative(entry.path(), platform);
        const std::string module = relative.begin()->string();
        if (module == relative.string()) continue;  // a file directly in src/platform
        const int rank = Rank(module);
        EXPECT_GE(rank, 0) << "src/platform/" << module << " is not in kLayers: place it";
        seen.insert(module);
        for (const std::string& include : QuotedIncludes(entry.path())) {
            const std::string where = relative.string() + " includes \"" + include + "\"";
            if (include.rfind("platform/", 0) == 0) {
                const size_t from = std::string("platform/").size();
                const std::string target = include.substr(from, include.find('/', from) - from);
                EXPECT_GE(Rank(target), 0) << where << ": no such module";
                EXPECT_LE(Rank(target), rank) << where << ": a lower module includes a higher one";
            } else if (include.find('/') != std::string::npos) {
                EXPECT_TRUE(IsAllowedOutside(include))
                    << where << ": the engine includes game code";
            }
        }
    }
    EXPECT_EQ(seen, std::set<std::string>(kLayers.begin(), kLayers.end()))
        << "every layer is a folder of src/platform, and every folder a layer";
}

}  // namespace
}  // namespace boleia
