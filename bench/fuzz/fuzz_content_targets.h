// Fuzz entries for the content loaders (freight, map, catalog) and the automation script
// parser. Their headers reach the engine's object model, which only the game's own compiler
// builds, so these entries run in the replay test and in fuzz_content (run.sh), not under
// libFuzzer.
#pragma once

#include "bench/fuzz/fuzz_targets.h"
#include "content/freight/FreightData.h"
#include "content/map/MapData.h"
#include "economy/VehicleCatalog.h"
#include "platform/automation/ref_path.h"

namespace boleia::fuzz {

inline int FuzzFreight(const uint8_t* data, size_t size) {
    content::FreightData out;
    std::string error;
    content::ParseFreightData(std::string(Text(data, size)), "freight.json", out, error);
    return 0;
}

// The map folder: cities.json, highways.json and signs.json, NUL-separated in the input.
inline int FuzzMap(const uint8_t* data, size_t size) {
    ResetScratch();
    const auto parts = Parts(data, size, 3);
    WriteScratch("cities.json", parts[0]);
    WriteScratch("highways.json", parts[1]);
    WriteScratch("signs.json", parts[2]);
    content::MapData out;
    std::string error;
    content::LoadMapData(ScratchDir().string(), out, error);
    return 0;
}

// catalog.json; every template name but "" resolves to a vehicle template.
inline int FuzzCatalog(const uint8_t* data, size_t size) {
    ResetScratch();
    const auto path = WriteScratch("catalog.json", Text(data, size));
    VehicleCatalogSO out;
    std::string error;
    LoadVehicleCatalog(
        path.string(),
        [](const std::string& name) {
            return name.empty() ? Prefab{} : Prefab{name, [](GameObject&) {}};
        },
        out, error);
    return 0;
}

// A script: split into lines and words as the script driver reads it.
inline int FuzzScript(const uint8_t* data, size_t size) {
    std::string_view rest = Text(data, size);
    while (!rest.empty()) {
        const size_t nl = rest.find('\n');
        std::string_view line = rest.substr(0, nl);
        rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        std::string error;
        (void)SplitWords(line, &error);
    }
    return 0;
}

}  // namespace boleia::fuzz
