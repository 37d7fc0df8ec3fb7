// Fuzz entries for the content loaders (freight, map, catalog, vehicle definitions) and the
// automation script parser.
#pragma once

#include <cmath>

#include "bench/fuzz/fuzz_targets.h"
#include "content/freight/FreightData.h"
#include "content/map/MapData.h"
#include "content/vehicles/VehicleTemplates.h"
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

// A vehicle or trailer definition (content/data/vehicles/*.json). One that loads goes on to
// the physics and the drivetrain as it is, so every number in it must be finite, and the lists
// the templates index (boxes, axles, gears) must be as the loader promises.
inline int FuzzVehicle(const uint8_t* data, size_t size) {
    ResetScratch();
    const auto path = WriteScratch("vehicle.json", Text(data, size));
    content::VehicleDefinition d;
    std::string error;
    if (!content::LoadVehicleDefinition(path.string(), d, error)) {
        if (error.empty()) __builtin_trap();  // a refusal always says why
        return 0;
    }
    auto finite = [](float v) {
        if (!std::isfinite(v)) __builtin_trap();
    };
    auto finite3 = [&](const Vector3& v) { finite(v.x), finite(v.y), finite(v.z); };
    for (float v : {d.massKg,
                    d.wheelRadius,
                    d.mountHeight,
                    d.suspensionDistance,
                    d.spring,
                    d.damper,
                    d.wheelMassKg,
                    d.maxTorqueNm,
                    d.minRpm,
                    d.maxRpm,
                    d.maxSpeedKmh,
                    d.aeroDragArea,
                    d.engineBrakeTorqueNm,
                    d.reverseRatio,
                    d.finalRatio,
                    d.shiftUpRpm,
                    d.shiftDownRpm,
                    d.shiftDelay,
                    d.brakeTorqueNm,
                    d.handbrakeTorqueNm,
                    d.maxSteerAngle,
                    d.highSpeedSteerAngle,
                    d.tankCapacityL,
                    d.tankLevelL,
                    d.idleLph,
                    d.fullLph,
                    d.trailerBrakeTorqueNm,
                    d.cameraDistance,
                    d.pitchLimit,
                    d.yawLimit,
                    d.rollLimit})
        finite(v);
    finite3(d.centerOfMass);
    finite3(d.enterPoint);
    for (const content::BoxPart& b : d.boxes) finite3(b.center), finite3(b.size);
    if (d.legs) finite3(d.legs->center), finite3(d.legs->size);
    if (d.hitch) finite3(*d.hitch);
    if (d.kingpin) finite3(*d.kingpin);
    for (const content::AxleDefinition& a : d.axles) finite(a.z), finite(a.track);
    for (const TorqueCurve::Key& k : d.torqueCurve) finite(k.rpm), finite(k.factor);
    for (float r : d.ratios) finite(r);
    if (d.axles.empty() || (!d.isTrailer() && d.ratios.empty())) __builtin_trap();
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
