// Vehicle and trailer templates built from the JSON definitions in content/data/vehicles:
// body, colliders, wheel colliders and the driving components. Visual parts stay apart: each
// template leaves empty named children ("Body", "Wheels/<n>/Model") for the renderer, or
// calls the visual hook it is given after the physics parts are built.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/object.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle/vehicle_trailer.h"

namespace boleia::content {

struct BoxPart {
    Vector3 center{0};
    Vector3 size{1};
};

struct AxleDefinition {
    float z = 0;      // m along the body, + forward
    float track = 2;  // m between the two wheels
    bool steer = false, power = false, handbrake = false;
};

struct VehicleDefinition {
    std::string name, kind;
    float massKg = 1000;
    Vector3 centerOfMass{0};
    std::vector<BoxPart> boxes;
    // engine
    float maxTorqueNm = 0, minRpm = 800, maxRpm = 2500, maxSpeedKmh = 100, aeroDragArea = 1;
    float engineBrakeTorqueNm = 0;
    std::vector<TorqueCurve::Key> torqueCurve;
    // gearbox
    std::vector<float> ratios;
    float reverseRatio = 1, finalRatio = 1, shiftUpRpm = 0, shiftDownRpm = 0, shiftDelay = 0.3f;
    // brakes and steering
    float brakeTorqueNm = 0, handbrakeTorqueNm = 0, maxSteerAngle = 35, highSpeedSteerAngle = 8;
    // wheels
    float wheelRadius = 0.5f, mountHeight = 0.8f, suspensionDistance = 0.3f, spring = 35000,
          damper = 4500, wheelMassKg = 20;
    std::vector<AxleDefinition> axles;
    // tank and extras
    float tankCapacityL = 0, tankLevelL = 0, idleLph = 0, fullLph = 0;
    bool boost = false;
    std::optional<Vector3> hitch;  // coupling point for a trailer
    Vector3 enterPoint{0};
    // trailers only
    std::optional<Vector3> kingpin;
    std::optional<BoxPart> legs;
    float trailerBrakeTorqueNm = 0, cameraDistance = 12;
    float pitchLimit = 15, yawLimit = 85, rollLimit = 8;
    bool isTrailer() const { return kingpin.has_value(); }
};

// Reads a definition; false with a message naming the file and the field on bad input.
bool LoadVehicleDefinition(const std::string& path, VehicleDefinition& out, std::string& error);
// Loads "<name>.json" from content/data/vehicles (e.g. "tractor_unit"); empty on failure.
std::optional<VehicleDefinition> FindVehicleDefinition(const std::string& fileName);

using VisualBuilder = std::function<void(GameObject& root, const VehicleDefinition& def)>;

// A drivable vehicle: Rigidbody, colliders, wheels and a VehicleController set from the data.
// Children: "Body", "Colliders", "Wheels/Wheel<i>" (each with "Model"), "Hitch" (trucks that
// tow), "EnterPoint".
Prefab MakeVehiclePrefab(const VehicleDefinition& def, VisualBuilder visual = nullptr);
// A trailer loaded with cargoKg: Rigidbody, colliders, wheels, "Legs", "Kingpin", a
// ConfigurableJoint with the fifth-wheel limits and a VehicleTrailer.
Prefab MakeTrailerPrefab(const VehicleDefinition& def, float cargoKg,
                         VisualBuilder visual = nullptr);

// Lines the trailer up behind the truck (kingpin on the hitch), prepares the joint anchors
// and attaches it, as the coupling does when the two points meet.
bool CoupleTrailer(VehicleController& truck, VehicleTrailer& trailer);

}  // namespace boleia::content
