// Vehicle and trailer templates: JSON definitions turned into physics parts and components.
#include "content/vehicles/VehicleTemplates.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>

#include "content/character/OnFootWorld.h"
#include "content/kit/SceneKit.h"
#include "content/vehicles/Customization.h"
#include "content/vehicles/AnimatedParts.h"
#include "content/vehicles/NetworkSync.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "truck/Engate.h"

namespace boleia::content {

namespace {
using nlohmann::json;

// Accepts exactly three elements, so [0, 1.2] is refused here. A non-numeric element throws from
// the JSON library instead. LoadVehicleDefinition catches both and turns them into its error text.
Vector3 Vec(const json& j) {
    if (!j.is_array() || j.size() != 3) throw std::runtime_error("expected [x, y, z]");
    return Vector3(j[0].get<float>(), j[1].get<float>(), j[2].get<float>());
}

// The size is the full extent along each axis, not half of it: WithCouplingDeck takes half of it
// on either side of the center to find the faces.
BoxPart Box(const json& j) {
    return {Vec(j.at("center")), Vec(j.at("size"))};
}

// The test is written as !(v > 0) so that NaN fails too; v <= 0 would let it through. Infinity
// still passes here and is left to RequireFinite.
float Positive(const json& j, const char* key) {
    float v = j.at(key).get<float>();
    if (!(v > 0)) throw std::runtime_error(std::string(key) + " must be above 0");
    return v;
}

// A number too large for a float (1e39, 1e400) reads as infinity, which the physics would
// spread to every body it touches: every number of a definition must be finite.
void RequireFinite(const VehicleDefinition& d) {
    // The name goes straight into the exception text, so it is spelled as the path of the key in
    // the JSON for whoever has to correct the data.
    auto check = [](float v, const std::string& name) {
        if (!std::isfinite(v)) throw std::runtime_error(name + ": not a finite number");
    };
    auto check3 = [&](const Vector3& v, const std::string& name) {
        check(v.x, name), check(v.y, name), check(v.z, name);
    };
    // The table is checked for vehicles and trailers alike; fields that one of them does not read
    // still hold the defaults of a fresh VehicleDefinition. A numeric field added to the
    // definition needs a row here, or an infinite value would reach the physics.
    const std::pair<const char*, float> numbers[] = {
        {"massKg", d.massKg},
        {"wheel.radius", d.wheelRadius},
        {"wheel.mountHeight", d.mountHeight},
        {"wheel.suspensionDistance", d.suspensionDistance},
        {"wheel.spring", d.spring},
        {"wheel.damper", d.damper},
        {"wheel.massKg", d.wheelMassKg},
        {"engine.maxTorqueNm", d.maxTorqueNm},
        {"engine.minRpm", d.minRpm},
        {"engine.maxRpm", d.maxRpm},
        {"engine.maxSpeedKmh", d.maxSpeedKmh},
        {"engine.aeroDragArea", d.aeroDragArea},
        {"engine.engineBrakeTorqueNm", d.engineBrakeTorqueNm},
        {"gearbox.reverse", d.reverseRatio},
        {"gearbox.final", d.finalRatio},
        {"gearbox.shiftUpRpm", d.shiftUpRpm},
        {"gearbox.shiftDownRpm", d.shiftDownRpm},
        {"gearbox.shiftDelay", d.shiftDelay},
        {"brakes.torqueNm", d.brakeTorqueNm},
        {"brakes.handbrakeTorqueNm", d.handbrakeTorqueNm},
        {"steering.maxAngle", d.maxSteerAngle},
        {"steering.highSpeedAngle", d.highSpeedSteerAngle},
        {"tank.capacityL", d.tankCapacityL},
        {"tank.levelL", d.tankLevelL},
        {"tank.idleLph", d.idleLph},
        {"tank.fullLph", d.fullLph},
        {"brakeTorqueNm", d.trailerBrakeTorqueNm},
        {"cameraDistance", d.cameraDistance},
        {"joint.pitchLimit", d.pitchLimit},
        {"joint.yawLimit", d.yawLimit},
        {"joint.rollLimit", d.rollLimit}};
    for (const auto& [name, v] : numbers) check(v, name);
    check3(d.centerOfMass, "centerOfMass");
    check3(d.enterPoint, "enterPoint");
    // All the boxes report under the same name, so the message says that some box is bad but not
    // which one.
    for (const BoxPart& b : d.boxes) check3(b.center, "boxes.center"), check3(b.size, "boxes.size");
    if (d.legs) check3(d.legs->center, "legs.center"), check3(d.legs->size, "legs.size");
    if (d.hitch) check3(*d.hitch, "hitch");
    if (d.kingpin) check3(*d.kingpin, "kingpin");
    for (const AxleDefinition& a : d.axles) check(a.z, "axles.z"), check(a.track, "axles.track");
    for (const TorqueCurve::Key& k : d.torqueCurve)
        check(k.rpm, "engine.torqueCurve"), check(k.factor, "engine.torqueCurve");
    for (float r : d.ratios) check(r, "gearbox.ratios");
}
}  // namespace

// Returns false with a readable reason in error, which is left untouched on success. When the file
// cannot be opened or parsed, d keeps its former content; when a later key is missing or invalid,
// d is left partly filled, so a caller must not use it after a failure.
bool LoadVehicleDefinition(const std::string& path, VehicleDefinition& d, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot open " + path;
        return false;
    }
    try {
        json j = json::parse(in);
        // The reset comes before any field is read because the lists below are appended to and the
        // optional parts are only set when present: a reused d would otherwise keep old boxes,
        // axles or a hitch.
        d = VehicleDefinition{};
        d.name = j.at("name").get<std::string>();
        d.kind = j.value("kind", "");
        d.massKg = Positive(j, "massKg");
        d.centerOfMass = Vec(j.at("centerOfMass"));
        for (const json& b : j.at("boxes")) d.boxes.push_back(Box(b));
        const json& w = j.at("wheel");
        d.wheelRadius = Positive(w, "radius");
        d.mountHeight = Positive(w, "mountHeight");
        d.suspensionDistance = Positive(w, "suspensionDistance");
        d.spring = Positive(w, "spring");
        // Read without Positive, so a damper of 0 is accepted, unlike the spring and the other
        // wheel values.
        d.damper = w.at("damper").get<float>();
        d.wheelMassKg = Positive(w, "massKg");
        // An axle is one pair of wheels. Only z and track are required; a missing flag reads as
        // false, so {"z": -2, "track": 2} is a plain rolling axle, neither steered nor driven.
        for (const json& a : j.at("axles"))
            d.axles.push_back({a.at("z").get<float>(), Positive(a, "track"),
                               a.value("steer", false), a.value("power", false),
                               a.value("handbrake", false)});
        if (d.axles.empty()) throw std::runtime_error("axles: at least one");
        // The presence of "kingpin" is what makes a definition a trailer. This branch returns
        // early, so a trailer file needs no engine, gearbox, brakes, steering or tank, but it must
        // have a "joint" with all three limits.
        if (j.contains("kingpin")) {
            d.kingpin = Vec(j["kingpin"]);
            if (j.contains("legs")) d.legs = Box(j["legs"]);
            d.trailerBrakeTorqueNm = j.value("brakeTorqueNm", 8000.f);
            d.cameraDistance = j.value("cameraDistance", 12.f);
            const json& jl = j.at("joint");
            d.pitchLimit = jl.at("pitchLimit").get<float>();
            d.yawLimit = jl.at("yawLimit").get<float>();
            d.rollLimit = jl.at("rollLimit").get<float>();
            // The early return needs its own finite check, as the one at the end of the vehicle
            // path is never reached from here.
            RequireFinite(d);
            return true;
        }
        const json& e = j.at("engine");
        d.maxTorqueNm = Positive(e, "maxTorqueNm");
        d.minRpm = Positive(e, "minRpm");
        d.maxRpm = Positive(e, "maxRpm");
        d.maxSpeedKmh = Positive(e, "maxSpeedKmh");
        d.aeroDragArea = Positive(e, "aeroDragArea");
        d.engineBrakeTorqueNm = e.value("engineBrakeTorqueNm", 0.f);
        // Each key is a pair [rpm, factor]. The list itself must exist but may be empty:
        // MakeVehiclePrefab then leaves the controller's own curve in place.
        for (const json& k : e.at("torqueCurve"))
            d.torqueCurve.push_back({k.at(0).get<float>(), k.at(1).get<float>()});
        const json& g = j.at("gearbox");
        d.ratios = g.at("ratios").get<std::vector<float>>();
        if (d.ratios.empty()) throw std::runtime_error("gearbox.ratios: at least one");
        d.reverseRatio = Positive(g, "reverse");
        d.finalRatio = Positive(g, "final");
        d.shiftUpRpm = Positive(g, "shiftUpRpm");
        d.shiftDownRpm = Positive(g, "shiftDownRpm");
        d.shiftDelay = g.value("shiftDelay", 0.3f);
        d.brakeTorqueNm = Positive(j.at("brakes"), "torqueNm");
        d.handbrakeTorqueNm = Positive(j.at("brakes"), "handbrakeTorqueNm");
        d.maxSteerAngle = Positive(j.at("steering"), "maxAngle");
        d.highSpeedSteerAngle = Positive(j.at("steering"), "highSpeedAngle");
        const json& t = j.at("tank");
        d.tankCapacityL = Positive(t, "capacityL");
        // The level may be above the capacity in the data; MakeVehiclePrefab limits it when it
        // fills the controller's tank.
        d.tankLevelL = t.at("levelL").get<float>();
        d.idleLph = t.at("idleLph").get<float>();
        d.fullLph = t.at("fullLph").get<float>();
        d.boost = j.value("boost", false);
        // Optional: only a vehicle with a hitch gets the coupling trigger and the lowered deck,
        // and only such a vehicle can pass CoupleTrailer.
        if (j.contains("hitch")) d.hitch = Vec(j["hitch"]);
        if (j.contains("enterPoint")) d.enterPoint = Vec(j["enterPoint"]);
        RequireFinite(d);
    } catch (const std::exception& ex) {
        // JSON errors and the checks above end up here alike, prefixed with the file, for example
        // "<path>: massKg must be above 0".
        error = path + ": " + ex.what();
        return false;
    }
    return true;
}

// Takes the bare file name, without folder or extension. The file is read and parsed again on each
// call, and a failure is logged here, so the caller only has to handle the empty result.
std::optional<VehicleDefinition> FindVehicleDefinition(const std::string& fileName) {
    VehicleDefinition d;
    std::string error;
    std::string path = std::string(BOLEIA_CONTENT_DIR) + "/data/vehicles/" + fileName + ".json";
    if (!LoadVehicleDefinition(path, d, error)) {
        Log::Error("Vehicle definition: " + error);
        return std::nullopt;
    }
    return d;
}

namespace {
// Colliders and wheels shared by vehicles and trailers.
void BuildChassis(GameObject& root, const VehicleDefinition& d, float massKg,
                  const Vector3& centerOfMass, std::vector<Ref<WheelCollider>>& wheelsOut,
                  std::vector<const AxleDefinition*>& axleOut,
                  std::vector<Ref<Transform>>& modelsOut) {
    // The mass and centre of mass come from the parameters and not from d, because a trailer
    // passes values that already include its cargo.
    auto* rb = root.AddComponent<Rigidbody>();
    rb->mass = massKg;
    rb->angularDrag = 0.05f;
    rb->interpolation = RigidbodyInterpolation::Interpolate;
    rb->SetCenterOfMass(centerOfMass);
    kit::ChildAtLocal(&root.transform(), "Body");
    GameObject* colliders = kit::ChildAtLocal(&root.transform(), "Colliders");
    int i = 0;
    for (const BoxPart& b : d.boxes) {
        // The children get no offset of their own; the box's position in vehicle space goes into
        // the collider's center.
        GameObject* o = kit::ChildAtLocal(&colliders->transform(), "Box" + std::to_string(i++));
        auto* box = o->AddComponent<BoxCollider>();
        box->center = b.center;
        box->size = b.size;
    }
    GameObject* wheels = kit::ChildAtLocal(&root.transform(), "Wheels");
    int n = 0;
    for (const AxleDefinition& a : d.axles)
        for (int side : {-1, 1}) {
            // Wheels are numbered axle by axle, the negative x side first: the first axle gives
            // Wheel0 and Wheel1, the second Wheel2 and Wheel3. With a track of 2 they sit at x =
            // -1 and x = 1.
            GameObject* o = kit::ChildAtLocal(&wheels->transform(), "Wheel" + std::to_string(n++),
                                              Vector3(side * a.track * 0.5f, d.mountHeight, a.z));
            auto* wc = o->AddComponent<WheelCollider>();
            wc->radius = d.wheelRadius;
            wc->mass = d.wheelMassKg;
            wc->suspensionDistance = d.suspensionDistance;
            // The 0.5 rests the spring at half its travel, the same half that restContact assumes
            // below; changing one means changing the other.
            wc->suspensionSpring = {d.spring, d.damper, 0.5f};
            // Tyre forces act most of the way up to the centre of mass: at the contact patch
            // the cornering force of a tall, loaded body rolls it over on a highway bend.
            float restContact = d.mountHeight - d.suspensionDistance * 0.5f - d.wheelRadius;
            // With a mount height of 1, a travel of 0.3 and a radius of 0.5, the contact rests at
            // 0.35. A centre of mass at 1.35 then gives 1.0 * 0.8 = 0.8. A low one at 0.5 would
            // give only 0.12, so the floor of 0.3 radius, 0.15, applies.
            wc->forceAppPointDistance =
                std::max(d.wheelRadius * 0.3f, (centerOfMass.y - restContact) * 0.8f);
            GameObject* model = kit::ChildAtLocal(&o->transform(), "Model");
            // The three lists grow together, so one index means the same wheel in all of them; the
            // prefab builders rely on this. The axle entries point into d.axles, so they are valid
            // only while d lives and that list is not changed.
            wheelsOut.push_back(wc);
            axleOut.push_back(&a);
            modelsOut.push_back(&model->transform());
        }
}
}  // namespace

namespace {
// A tractor's chassis box reaches the cab floor, above its fifth wheel: backing under a
// trailer, its rear would hit the trailer's nose before the hitch met the kingpin. Behind the
// boxes stacked on it (the cab), a box that covers the hitch is cut down to a deck just under
// the hitch, as the frame rails under a real fifth wheel are.
std::vector<BoxPart> WithCouplingDeck(const std::vector<BoxPart>& boxes, const Vector3& hitch) {
    constexpr float kDeckBelowHitch = 0.15f;  // m, room for the trailer's plate
    // A hitch at y = 1.2 puts the top of the deck at 1.05.
    float deck = hitch.y - kDeckBelowHitch;
    std::vector<BoxPart> out;
    for (const BoxPart& b : boxes) {
        Vector3 lo = b.center - b.size * 0.5f, hi = b.center + b.size * 0.5f;
        // The box must span the hitch lengthwise, rise above the deck and start more than 0.1 m
        // below it, so the cut leaves a slab and not a sliver. A box already lower than the deck
        // is kept as it is. Width is not tested.
        bool covers = lo.z < hitch.z && hitch.z < hi.z && lo.y + 0.1f < deck && hi.y > deck;
        if (!covers) {
            out.push_back(b);
            continue;
        }
        float cut = hi.z;  // the deck runs forward to the first box sitting on this one
        for (const BoxPart& o : boxes) {
            Vector3 olo = o.center - o.size * 0.5f;
            // Only a box that starts ahead of the hitch counts, so the deck always reaches past
            // it. The 1 cm tolerance accepts a cab whose floor dips slightly into the chassis.
            // With no such box, cut stays at the front face and the whole box is lowered.
            if (&o != &b && olo.z > hitch.z && olo.y >= hi.y - 0.01f) cut = std::min(cut, olo.z);
        }
        Vector3 dlo(lo.x, lo.y, lo.z), dhi(hi.x, deck, cut);
        // Example: a chassis from z -3 to 3 and y 0.5 to 1.3, hitch at z -1.5, deck at 1.05, cab
        // starting at z 1. The deck becomes z -3 to 1 and y 0.5 to 1.05, so center z -1 and length
        // 4.
        out.push_back({(dlo + dhi) * 0.5f, dhi - dlo});
        // The part under the cab keeps its full height. When nothing cut the box short, this piece
        // would have zero length, so it is left out.
        if (cut < hi.z) {
            Vector3 flo(lo.x, lo.y, cut);
            out.push_back({(flo + hi) * 0.5f, hi - flo});
        }
    }
    return out;
}
}  // namespace

Prefab MakeVehiclePrefab(const VehicleDefinition& source, VisualBuilder visual) {
    // Two copies are kept: def, with the cut boxes, drives the physics, while source keeps the
    // boxes as written for the visual steps. The builder captures both by value, so the prefab
    // does not depend on the caller's definition.
    VehicleDefinition def = source;
    if (def.hitch) def.boxes = WithCouplingDeck(def.boxes, *def.hitch);
    return Prefab{def.name, [def, source, visual](GameObject& root) {
                      std::vector<Ref<WheelCollider>> wcs;
                      std::vector<const AxleDefinition*> axles;
                      std::vector<Ref<Transform>> models;
                      BuildChassis(root, def, def.massKg, def.centerOfMass, wcs, axles, models);
                      auto* c = root.AddComponent<VehicleController>();
                      c->maxEngineTorque = def.maxTorqueNm;
                      c->minEngineRPM = def.minRpm;
                      c->maxEngineRPM = def.maxRpm;
                      c->maxSpeed = def.maxSpeedKmh;
                      c->aeroDragArea = def.aeroDragArea;
                      c->engineBrakeTorque = def.engineBrakeTorqueNm;
                      if (!def.torqueCurve.empty()) c->torqueCurve.keys = def.torqueCurve;
                      c->gearRatios = def.ratios;
                      c->reverseGearRatio = def.reverseRatio;
                      c->finalDriveRatio = def.finalRatio;
                      c->gearShiftUpRPM = def.shiftUpRpm;
                      c->gearShiftDownRPM = def.shiftDownRpm;
                      c->gearShiftingDelay = def.shiftDelay;
                      c->brakeTorque = def.brakeTorqueNm;
                      c->handbrakeTorque = def.handbrakeTorqueNm;
                      c->maxSteerAngle = def.maxSteerAngle;
                      c->highSpeedSteerAngle = def.highSpeedSteerAngle;
                      c->fuelTankCapacity = def.tankCapacityL;
                      c->fuelTank = std::min(def.tankLevelL, def.tankCapacityL);
                      c->fuelIdleLitresPerHour = def.idleLph;
                      c->fuelFullLitresPerHour = def.fullLph;
                      c->useNOS = def.boost;
                      // Power comes before steer here, while the loader fills an axle with steer
                      // first. Both are plain bools, so a swapped pair would compile without
                      // complaint.
                      for (size_t i = 0; i < wcs.size(); ++i)
                          c->wheels.push_back({wcs[i], models[i], axles[i]->power, axles[i]->steer,
                                               true, axles[i]->handbrake});
                      if (def.hitch) {
                          GameObject* h = kit::ChildAtLocal(&root.transform(), "Hitch", *def.hitch);
                          auto* t = h->AddComponent<BoxCollider>();
                          // A trigger detects overlap without pushing, so the trailer can be
                          // backed onto it. The name "Hitch" matters too: CoupleTrailer looks the
                          // child up by it.
                          t->isTrigger = true;
                          t->size = Vector3(0.6f, 0.4f, 0.6f);
                          h->AddComponent<Engate>()->isTrailer = false;
                      }
                      kit::ChildAtLocal(&root.transform(), "EnterPoint", def.enterPoint);
                      if (visual) visual(root, source);  // looks as the data describes it
                      AddCabDriver(root);  // the seated driver and the hands on the wheel
                      AddCustomization(root, source);    // paint, accessories, driver skin
                      AddAnimatedParts(root, source);
                      AddVehicleNetworkSync(root, def);  // its online parts (NetworkSync.h)
                  }};
}

Prefab MakeTrailerPrefab(const VehicleDefinition& def, float cargoKg, VisualBuilder visual) {
    return Prefab{def.name, [def, cargoKg, visual](GameObject& root) {
                      // A negative load counts as empty, so the trailer never weighs less than its
                      // own mass.
                      float cargo = std::max(cargoKg, 0.f);
                      float mass = def.massKg + cargo;
                      // The load sits in the middle of the box, above the floor.
                      Vector3 cargoCom = def.boxes.empty()
                                             ? def.centerOfMass
                                             : def.boxes.front().center - Vector3(0, 0.4f, 0);
                      // Average weighted by mass. A 6000 kg trailer with its centre at y 1.0 and
                      // 18000 kg of cargo at y 1.8 gives (6000 + 32400) / 24000 = 1.6. With no
                      // cargo the trailer's own centre remains. The loader's positive massKg keeps
                      // the divisor above zero.
                      Vector3 com = (def.centerOfMass * def.massKg + cargoCom * cargo) / mass;
                      std::vector<Ref<WheelCollider>> wcs;
                      std::vector<const AxleDefinition*> axles;
                      std::vector<Ref<Transform>> models;
                      BuildChassis(root, def, mass, com, wcs, axles, models);
                      GameObject* kingpin = kit::ChildAtLocal(&root.transform(), "Kingpin",
                                                              def.kingpin.value_or(Vector3(0)));
                      auto* j = root.AddComponent<ConfigurableJoint>();
                      // Keeps the joint from working out the truck-side anchor by itself; only the
                      // trailer-side one is set here, at the kingpin.
                      j->autoConfigureConnectedAnchor = false;
                      j->anchor = def.kingpin.value_or(Vector3(0));
                      // The kingpin cannot slide off the coupling point; the trailer may only
                      // rotate about it, within the limits below.
                      j->xMotion = j->yMotion = j->zMotion = ConfigurableJointMotion::Locked;
                      j->angularXMotion = ConfigurableJointMotion::Limited;
                      // The X axis has separate low and high limits, so the pitch limit is
                      // mirrored by hand: 15 allows -15 to 15. Y and Z take one value that serves
                      // both directions.
                      j->lowAngularXLimit.limit = -def.pitchLimit;
                      j->highAngularXLimit.limit = def.pitchLimit;
                      j->angularYMotion = ConfigurableJointMotion::Limited;
                      j->angularYLimit.limit = def.yawLimit;
                      j->angularZMotion = ConfigurableJointMotion::Limited;
                      j->angularZLimit.limit = def.rollLimit;
                      auto* t = root.AddComponent<VehicleTrailer>();
                      t->joint = j;
                      t->brakeTorque = def.trailerBrakeTorqueNm;
                      // Parking holds harder than driving: the default brake torque of 8000 gives
                      // 12000 here.
                      t->parkingBrakeTorque = def.trailerBrakeTorqueNm * 1.5f;
                      t->minCameraDistance = def.cameraDistance;
                      // The coupling point: a small trigger that snaps onto a truck's hitch on
                      // contact.
                      auto* pin = kingpin->AddComponent<BoxCollider>();
                      pin->isTrigger = true;
                      pin->size = Vector3(0.4f, 0.4f, 0.4f);
                      auto* engate = kingpin->AddComponent<Engate>();
                      engate->isTrailer = true;
                      // The kingpin's Engate needs both the joint and the trailer component.
                      // CoupleTrailer refuses a trailer whose Engate points at a different one.
                      engate->cjTrailer = j;
                      engate->truckTrailer = t;
                      for (size_t i = 0; i < wcs.size(); ++i)
                          t->wheels.push_back({wcs[i], models[i]});
                      // The legs get an object and collider of their own, apart from "Colliders",
                      // and the trailer component keeps a reference to that object. Their box is
                      // still given in trailer space.
                      if (def.legs) {
                          GameObject* legs = kit::ChildAtLocal(&root.transform(), "Legs");
                          auto* box = legs->AddComponent<BoxCollider>();
                          box->center = def.legs->center;
                          box->size = def.legs->size;
                          t->legs = legs;
                      }
                      if (visual) visual(root, def);
                      AddCustomization(root, def);  // paint slots of the trailer's sides
                      AddTrailerAnimatedParts(root, def);
                      AddTrailerNetworkSync(root, def);  // its online parts (NetworkSync.h)
                  }};
}

// Couples by code a truck and a trailer that are already built. Both lookups and the Engate are
// checked before anything changes, so a wrong pair is logged and left as it was.
bool CoupleTrailer(VehicleController& truck, VehicleTrailer& trailer) {
    Transform* hitch = truck.transform().Find("Hitch");
    Transform* kingpin = trailer.transform().Find("Kingpin");
    Engate* engate = kingpin ? kingpin->GetComponent<Engate>() : nullptr;
    if (!hitch || !engate || !engate->isTrailer || engate->truckTrailer.get() != &trailer) {
        Log::Error(
            "CoupleTrailer: the truck needs a \"Hitch\" and the trailer a \"Kingpin\" with its "
            "trailer-side Engate");
        return false;
    }
    // A refused coupling returns before the velocity is touched, so the trailer keeps its own
    // motion.
    if (!engate->Engatar(*hitch, truck)) return false;
    // A rig placed while moving keeps its speed: the trailer starts at the truck's.
    if (Rigidbody* rb = trailer.GetComponent<Rigidbody>()) {
        // Done after coupling, and for linear velocity only. A trailer left at rest behind a
        // moving truck would be jerked forward through the locked joint.
        if (Rigidbody* trb = truck.GetComponent<Rigidbody>()) rb->SetVelocity(trb->velocity());
    }
    // The answer is the trailer's own state after the coupling, not merely that the call went
    // through.
    return trailer.attached;
}

}  // namespace boleia::content
