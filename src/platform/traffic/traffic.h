// Road traffic: computer-driven cars, vans, buses and trucks on the lanes of the road graph.
//
// TrafficSpawner keeps `vehicleCount` vehicles around the viewer (the camera tagged
// `viewerTag`): it places them out of sight, between `spawnMinM` and `spawnMaxM` from the
// viewer, on real lanes of the scene's RoadNetwork, and takes back those beyond `despawnM`.
// Traffic drives on the right; each vehicle keeps its lane, chooses a turn at every junction
// (mostly straight on along its road) and never U-turns unless the road ends.
//
// Driving is kinematic along the lane (cheap: about a microsecond per vehicle and step): the
// speed follows the Intelligent Driver Model towards the lane's limit, slowed before curves,
// with a time gap of `timeGapS` behind whatever is ahead. What is ahead is found two ways: other
// traffic on the same lane from a per-edge list (every step), anything else solid (the player's
// vehicle, a closed barrier, a fallen sign) by rays cast along the lane ahead every
// `scanIntervalS`, staggered over the vehicles. Each vehicle is a kinematic rigid body whose
// velocity is its real speed, tagged `trafficTag`. A contact with a dynamic body (the player's
// truck ramming it) hands the vehicle over to the physics: it becomes a dynamic body with its
// mass, slides to rest by friction, and is taken back once out of sight. A vehicle standing
// still for `stuckSeconds` out of sight, fallen below its lane or off the end of a road is
// taken back and replaced; one held up by a vehicle standing across its way or facing it (a
// stand-off where each waits for the other) gives up after `heldSeconds` once out of the
// camera's view, and after `stuckSeconds` even in view. Behind a vehicle parked in its lane it
// queues.
//
// At junctions (traffic_junctions.h) a vehicle asks for the way through before its stop line
// and stands there until it gets it: first come first served, movements that do not cross go
// together, and nobody enters a junction without room beyond it. Turns follow the crossing
// point of the two lanes, and the body spans its lane between the points half its length
// behind and ahead, so a long vehicle cuts the inside of a corner a little as its axles would.
//
// Models are templates (Prefab) whose root carries a TrafficVehicle with its size, mass and
// lamps; the spawner adds the body and the box collider. Vehicles are pooled: a vehicle taken
// back is deactivated and reused by the next spawn of its model.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/world.h"
#include "platform/physics/physics.h"
#include "platform/render/light.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "platform/roads/road_network.h"

namespace boleia {

class TrafficSpawner;

// [SECTION] One vehicle
// On the root of a traffic model. Size, mass and lamps are the model's; the rest is written by
// the spawner and reads as the vehicle's state.
class TrafficVehicle : public Behaviour {
public:
    // Model (set by the template).
    float lengthM = 4.4f;  // bumper to bumper; the box collider's size
    float widthM = 1.8f;
    float heightM = 1.5f;
    float massKg = 1300;                       // once the physics takes over after a crash
    float maxSpeedKmh = 120;                   // its own top speed (buses and trucks are slower)
    float accelerationMs2 = 2;                 // comfortable acceleration
    std::vector<Ref<MeshRenderer>> rearLamps;  // painted with the spawner's rear paints
    Ref<Light> headlight;                      // lit at night when near the viewer

    // State (written by the spawner; read-only for everyone else).
    float speedKmh = 0;
    bool braking = false;
    bool crashed = false;   // the physics has it (after a contact)
    int edge = -1;          // road graph edge it drives on
    int lane = 0;           // lane of that edge
    float gapM = 0;         // to whatever is ahead (1e9 when nothing is in range)
    std::string blockedBy;  // name of the solid obstacle ahead ("" for none or traffic)
    bool yielding = false;  // standing (or slowing) at a junction's stop line for crossing traffic
    int contacts = 0;       // collisions with bodies that are not traffic

    void OnCollisionEnter(const Collision& collision) override;
    bool WantsFrameHooks() const override { return false; }

    BOLEIA_FIELDS(TrafficVehicle, lengthM, widthM, heightM, massKg, maxSpeedKmh, accelerationMs2,
                  speedKmh, braking, crashed, edge, lane, gapM, blockedBy, yielding, contacts)

private:
    friend class TrafficSpawner;
    Ref<TrafficSpawner> spawner_;
    int agent_ = -1;  // index in the spawner's list
};

// A model the spawner can place; `weight` is its share of the spawns.
struct TrafficModel {
    Prefab prefab;
    float weight = 1;
    BOLEIA_RECORD(prefab, weight)
};

// The paints of the rear lamps, shared by every vehicle so that they draw as one batch.
struct TrafficLampPaints {
    std::shared_ptr<Material> rearOff;    // by day, not braking
    std::shared_ptr<Material> rearNight;  // tail lamps lit
    std::shared_ptr<Material> rearBrake;  // braking (or held still)
    std::shared_ptr<Material> headGlass;  // its "_EMISSION" keyword is switched with the lights
};

// [SECTION] The spawner
class TrafficSpawner : public Behaviour {
public:
    Ref<RoadNetwork> network;  // empty: the world's first RoadNetwork (looked up once)
    Ref<Transform> viewer;     // empty: the first enabled camera tagged viewerTag
    std::string viewerTag = "MainCamera";
    std::string trafficTag = "Traffic";
    std::vector<TrafficModel> models;
    TrafficLampPaints lampPaints;

    int vehicleCount = 0;  // wanted; SetVehicleCount changes it
    float spawnMinM = 260, spawnMaxM = 520, despawnM = 700;
    int spawnsPerStep = 2;  // at most this many new vehicles per physics step
    float timeGapS = 1.5f;
    float minGapM = 4;                                    // bumper to bumper when standing
    float comfortableBrakeMs2 = 3;                        // planned braking
    float maxBrakeMs2 = 8;                                // never harder
    float curveLateralMs2 = 2.2f;                         // sideways pull allowed in curves
    float speedFactorMin = 0.85f, speedFactorMax = 1.0f;  // of the lane's limit, per vehicle
    float scanIntervalS = 0.1f;  // rays along the lane ahead, this often per vehicle
    float stuckSeconds = 90;     // standing still this long out of sight: replaced
    float heldSeconds = 45;      // held by a vehicle standing across its way, out of view: replaced
    float crashRestSeconds = 15;  // a crashed vehicle at rest this long out of sight: removed
    float headlightRangeM = 80;   // vehicles nearer than this light the road at night
    int headlightLights = 3;      // at most this many real lights (the nearest)
    bool headlights = false;      // night: head and tail lamps lit

    // The operation that sets the number of traffic vehicles; 0 removes them all at once.
    void SetVehicleCount(int count);
    int GetVehicleCount() const { return vehicleCount; }
    // Lights or darkens every vehicle's lamps.
    void SetHeadlights(bool on);
    // Vehicles on the road now (crashed ones included).
    int activeCount() const;
    // Fills `out` (cleared first) with the vehicles on the road now.
    void ActiveVehicles(std::vector<TrafficVehicle*>& out) const;

    void Start() override;
    void FixedUpdate() override;
    void Update() override;  // lamps and lights
    void OnDestroy() override;

    BOLEIA_FIELDS(TrafficSpawner, network, viewer, viewerTag, trafficTag, models, vehicleCount,
                  spawnMinM, spawnMaxM, despawnM, spawnsPerStep, timeGapS, minGapM,
                  comfortableBrakeMs2, maxBrakeMs2, curveLateralMs2, speedFactorMin, speedFactorMax,
                  scanIntervalS, stuckSeconds, heldSeconds, crashRestSeconds, headlightRangeM,
                  headlightLights, headlights, activeCount())

    struct Impl;  // the simulation's state (traffic_spawner.cpp)
    TrafficSpawner();
    ~TrafficSpawner() override;

private:
    friend class TrafficVehicle;
    void OnVehicleContact(TrafficVehicle& vehicle, const Collision& collision);
    std::unique_ptr<Impl> impl_;
};

}  // namespace boleia
