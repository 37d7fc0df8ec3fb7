// The script driver's `couple` command: stage ahead of a trailer, then back the hitch under it.
#include "platform/automation/couple_command.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>

#include "platform/automation/builtin_commands.h"
#include "platform/automation/command_table.h"
#include "platform/automation/drive_commands.h"
#include "platform/automation/touch_driver.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle/vehicle_trailer.h"

namespace boleia {

namespace {

Vector3 FlatDir(const Vector3& v) {
    Vector3 d(v.x, 0, v.z);
    float l = glm::length(d);
    return l > 1e-5f ? d / l : Vector3(0, 0, 1);
}

float Flat(const Vector3& a, const Vector3& b) {
    return glm::distance(Vector2(a.x, a.z), Vector2(b.x, b.z));
}

// The trailer's coupling point: its "Kingpin", else its joint's anchor.
Vector3 KingpinOf(VehicleTrailer& t) {
    if (Transform* k = t.transform().Find("Kingpin")) return k->position();
    if (ConfigurableJoint* j = t.joint.get()) return t.transform().TransformPoint(j->anchor);
    return t.transform().position();
}

// What the command needs to know of the truck's shape, in its local space.
struct TruckShape {
    float hitchZ = 0;      // the hitch, along the body (negative: behind the middle)
    float rearAxleZ = 0;   // middle of the unsteered axles
    float wheelbaseM = 4;  // steered axle to the unsteered ones
    float lengthM = 6;     // of its colliders
};

TruckShape MeasureTruck(VehicleController& v, const Transform& hitch) {
    TruckShape s;
    const Transform& root = v.transform();
    s.hitchZ = root.InverseTransformPoint(hitch.position()).z;
    float steerZ = 0, fixedZ = 0;
    int steerN = 0, fixedN = 0;
    for (const VehicleWheel& w : v.wheels) {
        const WheelCollider* wc = w.wheelCollider.get();
        if (!wc) continue;
        float z = root.InverseTransformPoint(wc->transform().position()).z;
        (w.steer ? steerZ : fixedZ) += z;
        (w.steer ? steerN : fixedN) += 1;
    }
    if (fixedN > 0) s.rearAxleZ = fixedZ / float(fixedN);
    if (steerN > 0 && fixedN > 0)
        s.wheelbaseM = std::max(1.5f, std::abs(steerZ / float(steerN) - s.rearAxleZ));
    float lo = std::numeric_limits<float>::infinity(), hi = -lo;
    for (BoxCollider* b : v.gameObject().GetComponentsInChildren<BoxCollider>()) {
        if (b->isTrigger) continue;
        for (float dz : {-0.5f, 0.5f}) {
            Vector3 local = b->center + Vector3(0, 0, dz * b->size.z);
            float z = root.InverseTransformPoint(b->transform().TransformPoint(local)).z;
            lo = std::min(lo, z);
            hi = std::max(hi, z);
        }
    }
    if (hi > lo) s.lengthM = hi - lo;
    return s;
}

enum class Phase { Approach, Stopping, Shifting, Reversing, Braking };

struct CoupleJob {
    Ref<VehicleController> vehicle;
    Ref<VehicleTrailer> trailer;
    Ref<Transform> hitch;
    TruckShape shape;
    CoupleSettings settings;
    Phase phase = Phase::Approach;
    Phase afterStop = Phase::Shifting;
    std::unique_ptr<RouteDriver> driver;  // forward legs, and the brakes
    // Touch-only play: the truck is driven with fingers on the on-screen pedals and wheel, as
    // a phone player backs under a trailer (the forward legs' RouteDrivers drive by touch too).
    bool byTouch = false;
    std::unique_ptr<TouchDriver> touch;  // the backing
    double deadline = 0, seconds = 120;
    float stuckS = 0;  // backing with a pedal and not moving: something stands in the way
    bool active = false;
};

CoupleJob& Job() {
    static CoupleJob job;
    return job;
}

// The trailer's axis now: kingpin, forward and right (flat).
struct Axis {
    Vector3 kingpin, forward, right;
    float Along(const Vector3& p) const { return glm::dot(p - kingpin, forward); }
    float Aside(const Vector3& p) const { return glm::dot(p - kingpin, right); }
};

Axis AxisOf(VehicleTrailer& t) {
    Axis a;
    a.kingpin = KingpinOf(t);
    a.forward = FlatDir(t.transform().forward());
    a.right = Vector3(a.forward.z, 0, -a.forward.x);
    return a;
}

constexpr float kSettleM = 6;  // straight metres at the end of the approach
constexpr float kStuckS = 4;   // backing with no headway this long: pull forward

// Where the hitch stops before backing: a truck length and a few metres ahead of the kingpin.
float StagingAlong(const CoupleJob& job) {
    return job.shape.lengthM + job.settings.stagingGapM;
}

// Close enough to the staging line to back from here.
bool LinedUp(const CoupleJob& job, const Axis& axis) {
    VehicleController& v = *job.vehicle;
    Vector3 h = job.hitch->position();
    float along = axis.Along(h);
    float heading = glm::dot(FlatDir(v.transform().forward()), axis.forward);
    return along > 1.5f && along < StagingAlong(job) + 12 && std::abs(axis.Aside(h)) < 0.5f &&
           heading > std::cos(glm::radians(6.f));
}

DriveSettings NearSettings(const CoupleJob& job) {
    DriveSettings drive;
    drive.maxSpeedKmh = job.settings.approachSpeedKmh;
    drive.arriveDistanceM = 1.0f;
    drive.stopDistanceM = 0.8f;
    drive.lookaheadMinM = 4;  // hug the sweep: cutting it would swing the cab at the trailer
    drive.lookaheadPerMs = 0.5f;
    drive.byTouch = job.byTouch;
    return drive;
}

// Straight out along the axis from where the truck is (at least the staging point), to back
// again from there; also what it does when it ran off the line while backing.
void PlanPullForward(CoupleJob& job) {
    VehicleController& v = *job.vehicle;
    Axis axis = AxisOf(*job.trailer);
    Vector3 p = v.transform().position();
    float rootAlong = StagingAlong(job) - job.shape.hitchZ;
    float along = std::max(axis.Along(p), rootAlong);
    Vector3 mid = axis.kingpin + axis.forward * (along + 8);
    Vector3 goal = axis.kingpin + axis.forward * (along + 16);
    mid.y = goal.y = p.y;
    if (job.driver) job.driver->Release();
    job.driver =
        std::make_unique<RouteDriver>(v, std::vector<Vector3>{p, mid, goal}, NearSettings(job));
}

// The forward leg: into a sweep on the truck's side of the trailer that ends at the staging
// point heading away from the trailer, the way a driver pulls up in front of it. The sweep
// keeps the truck's swinging front well clear of the trailer's nose.
void PlanApproach(World& world, CoupleJob& job) {
    VehicleController& v = *job.vehicle;
    Axis axis = AxisOf(*job.trailer);
    Vector3 p = v.transform().position();
    // Already in front of the trailer (a truck that stopped in the depot's marker): straight
    // out along the axis, turning round first if it faces the trailer.
    if (axis.Along(p) > 8 && Flat(p, axis.kingpin) < job.settings.roadsBeyondM) {
        PlanPullForward(job);
        return;
    }
    float side = axis.Aside(p) >= 0 ? 1.f : -1.f;
    Vector3 n = axis.right * side;
    float r = job.settings.approachRadiusM;
    float rootAlong = StagingAlong(job) - job.shape.hitchZ;  // the root is ahead of the hitch
    Vector3 sweepEnd = axis.kingpin + axis.forward * (rootAlong - kSettleM);
    sweepEnd.y = p.y;
    Vector3 centre = sweepEnd + n * r;
    Vector3 sweepStart = centre - axis.forward * r;
    Vector3 leadIn = sweepStart + n * 12.f;  // enter the sweep already heading across the axis

    std::vector<Vector3> path;
    DriveSettings drive = NearSettings(job);
    if (Flat(p, leadIn) > job.settings.roadsBeyondM && PlanDrive(world, p, leadIn, path, nullptr)) {
        drive = DriveSettings{};
        drive.byTouch = job.byTouch;
        path.insert(path.begin(), p);
    } else if (axis.Aside(p) * side > r + 6) {
        path = {p, leadIn};
    } else {
        path = {p};  // already inside the lead-in: join the sweep directly
    }
    for (int deg = 90; deg >= 0; deg -= 10) {
        float a = glm::radians(float(deg));
        path.push_back(centre - n * (r * std::cos(a)) - axis.forward * (r * std::sin(a)));
    }
    path.push_back(sweepEnd + axis.forward * kSettleM);  // straight metres to settle the heading
    if (job.driver) job.driver->Release();
    job.driver = std::make_unique<RouteDriver>(v, std::move(path), drive);
}

void StartStop(CoupleJob& job, Phase next) {
    if (job.driver) job.driver->Release();
    if (job.touch) job.touch->LiftAll();
    DriveSettings brakes;
    brakes.byTouch = job.byTouch;
    job.driver = std::make_unique<RouteDriver>(*job.vehicle, std::vector<Vector3>{}, brakes);
    job.phase = Phase::Stopping;
    job.afterStop = next;
}

float MoveTowards(float v, float target, float step) {
    return v < target ? std::min(v + step, target) : std::max(v - step, target);
}

// One frame of backing: pure pursuit of a point on the trailer's axis behind the rear axle,
// which steers the hitch onto the axis; a gentle pedal holds a walking pace.
// False when the truck has run off the line and must pull forward again.
bool ReverseStep(CoupleJob& job, float dt) {
    VehicleController& v = *job.vehicle;
    Axis axis = AxisOf(*job.trailer);
    const Transform& root = v.transform();
    Vector3 rear = root.TransformPoint(Vector3(0, 0, job.shape.rearAxleZ));
    Vector3 h = job.hitch->position();
    float hitchAlong = axis.Along(h);
    float heading = glm::dot(FlatDir(root.forward()), axis.forward);
    if (hitchAlong < -1.5f || std::abs(axis.Aside(h)) > 2.5f ||
        heading < std::cos(glm::radians(35.f)))
        return false;

    Vector3 aim = axis.kingpin + axis.forward * (axis.Along(rear) - job.settings.reverseLookaheadM);
    Vector3 local = root.InverseTransformPoint(aim);
    float x = local.x, z = local.z - job.shape.rearAxleZ;
    float l2 = std::max(x * x + z * z, 0.25f);
    // Backing, the steered wheels trail: steering right swings the rear to the right.
    float angle = glm::degrees(std::atan(2 * job.shape.wheelbaseM * x / l2));
    float steer = std::clamp(angle / std::max(v.maxSteerAngle, 1.f), -1.f, 1.f);

    float target = job.settings.reverseSpeedMs * (hitchAlong < 2 ? 0.6f : 1.f);
    Vector3 vel = v.rigidbody() ? v.rigidbody()->velocity() : Vector3(0);
    float backing = -glm::dot(vel, root.forward());  // m/s, positive while going backwards
    float err = target - backing;
    float gas = std::clamp(0.12f + 0.25f * err, 0.f, 0.4f);
    float brake = err < -0.3f ? std::clamp(0.3f * -err, 0.05f, 0.5f) : 0.f;
    if (brake > 0) gas = 0;
    // Held up (a car that stopped behind, waiting for the truck to clear its lane): pull
    // forward out of its way, and back again once it has gone.
    job.stuckS = gas > 0 && std::abs(backing) < 0.05f ? job.stuckS + dt : 0;
    if (job.stuckS > kStuckS) {
        job.stuckS = 0;
        return false;
    }
    if (job.byTouch) {
        // A finger on the brake pedal backs the truck (the automatic gearbox swaps the pedals
        // in reverse); too fast, the finger lifts and the truck slows by itself.
        if (!job.touch) job.touch = std::make_unique<TouchDriver>();
        job.touch->Follow(&v);
        job.touch->Reverse(v.world(), brake > 0 ? 0 : gas, steer, dt);
        return true;
    }
    v.externalInputs = true;
    v.gasInput = gas;
    v.brakeInput = brake;
    v.handbrakeInput = 0;
    v.boostInput = 0;
    v.steerInput = MoveTowards(v.steerInput, steer, 3.f * dt);
    v.throttleInput = v.changingGear || v.NGear || !v.engineRunning ? 0 : gas;
    v.clutchInput = v.changingGear ? 1 : 0;
    return true;
}

bool ParseSeconds(const std::vector<std::string>& words, double* out, std::string* failure) {
    *out = 120;
    if (words.size() < 2) return true;
    const std::string& w = words[1];
    double v = 0;
    // strtod, not from_chars: the NDK's libc++ (before LLVM 20) has no from_chars for doubles.
    if (!commands::ParseNumber(w, &v) || !std::isfinite(v) || !(v > 0)) {
        *failure = "bad seconds '" + w + "' (a positive number)";
        return false;
    }
    *out = v;
    return true;
}

void Finish(CoupleJob& job) {
    if (job.touch) job.touch->LiftAll();
    job.touch.reset();
    if (job.driver)
        job.driver->Release();
    else if (VehicleController* v = job.vehicle.get())
        v->externalInputs = false;
    job.driver.reset();
    job.active = false;
}

bool Begin(World& world, const std::vector<std::string>& words, std::string* failure) {
    CoupleJob& job = Job();
    if (job.active) Finish(job);
    job = CoupleJob{};
    if (words.size() > 2) {
        *failure = "usage: couple [S]";
        return false;
    }
    if (!ParseSeconds(words, &job.seconds, failure)) return false;
    VehicleController* v = FindPlayerVehicle(world);
    if (!v) {
        *failure = NoPlayerVehicleFailure();
        return false;
    }
    Transform* hitch = v->transform().Find("Hitch");
    if (!hitch) {
        *failure = "the vehicle '" + v->gameObject().name + "' has no \"Hitch\"";
        return false;
    }
    VehicleTrailer* t = FindNearestFreeTrailer(world, hitch->position());
    if (!t) {
        *failure = "no trailer";
        return false;
    }
    job.vehicle = v;
    job.trailer = t;
    job.hitch = hitch;
    job.shape = MeasureTruck(*v, *hitch);
    job.deadline = world.time().time + job.seconds;
    Input* input = world.GetSystem<Input>();
    job.byTouch = input && input->touchOnly;
    if (job.byTouch) {
        // Fingers work the pedals and the wheel only: the switches are the player's to set.
        if (!v->engineRunning) {
            *failure = "the engine is off: start it with the on-screen button first";
            return false;
        }
        if (!v->automaticGear) {
            *failure = "backing by touch needs the automatic gearbox";
            return false;
        }
        if (v->NGear) {
            *failure = "the gearbox is in neutral: engage drive (D) on the screen first";
            return false;
        }
    }
    job.active = true;
    if (!job.byTouch) {
        if (!v->engineRunning) v->StartEngine();
        v->NGear = false;
    }
    if (LinedUp(job, AxisOf(*t))) {
        StartStop(job, Phase::Shifting);
    } else {
        job.phase = Phase::Approach;
        PlanApproach(world, job);
    }
    return true;
}

// Runs one frame; true when the command is over.
bool Continue(World& world, std::string* failure) {
    CoupleJob& job = Job();
    VehicleController* v = job.vehicle.get();
    VehicleTrailer* t = job.trailer.get();
    if (!v || !t || !job.hitch) {
        *failure = !v ? "the vehicle is gone" : "the trailer is gone";
        Finish(job);
        return true;
    }
    float dt = world.time().deltaTime;
    if (t->attached && job.phase != Phase::Braking) {
        if (t->carController.get() != v) {
            *failure = "the trailer was coupled to another vehicle";
            Finish(job);
            return true;
        }
        StartStop(job, Phase::Braking);
        job.phase = Phase::Braking;
    }
    if (world.time().time >= job.deadline) {
        char text[96];
        std::snprintf(text, sizeof text, "trailer %.0f m away did not couple in %g s",
                      Flat(job.hitch->position(), KingpinOf(*t)), job.seconds);
        *failure = t->attached ? std::string("coupled, but not stopped in time") : text;
        if (job.driver) job.driver->HoldBrakes();
        if (job.touch) job.touch->LiftAll();
        job.driver.reset();
        job.touch.reset();
        job.active = false;
        return true;
    }
    switch (job.phase) {
        case Phase::Approach:
            if (job.driver->Step(dt) == RouteDriver::Status::Arrived)
                StartStop(job, Phase::Shifting);
            return false;
        case Phase::Stopping:
            if (job.driver->Step(dt) == RouteDriver::Status::Arrived) {
                job.driver->HoldBrakes();
                if (job.afterStop == Phase::Approach) {
                    job.phase = Phase::Approach;
                    PlanPullForward(job);
                } else {
                    job.phase = Phase::Shifting;
                    if (!job.byTouch) {
                        v->NGear = false;
                        v->StartChangeGear(-1);
                    }
                }
            }
            return false;
        case Phase::Shifting:
            if (job.byTouch) {
                // Held at a standstill, the brake pedal engages reverse.
                if (!job.touch) job.touch = std::make_unique<TouchDriver>();
                job.touch->Follow(v);
                if (job.driver) job.driver->Release();
                job.driver.reset();
                if (!v->changingGear && v->direction == -1) {
                    job.touch->LiftAll();
                    job.phase = Phase::Reversing;
                } else {
                    job.touch->Reverse(world, 1, 0, dt, /*keepParked=*/true);
                }
                return false;
            }
            job.driver->HoldBrakes();
            if (!v->changingGear && v->direction == -1) {
                job.driver.reset();
                job.phase = Phase::Reversing;
            } else if (!v->changingGear) {
                v->StartChangeGear(-1);
            }
            return false;
        case Phase::Reversing:
            if (!ReverseStep(job, dt)) {
                // Off the line: pull forward and line up again, as a driver would (by touch,
                // the accelerator takes the automatic gearbox back to drive from rest).
                if (!job.byTouch) v->StartChangeGear(1);
                StartStop(job, Phase::Approach);
            }
            return false;
        case Phase::Braking:
            if (job.driver->Step(dt) == RouteDriver::Status::Arrived) {
                Finish(job);
                return true;
            }
            return false;
    }
    return false;
}

}  // namespace

VehicleTrailer* FindNearestFreeTrailer(World& world, const Vector3& from) {
    VehicleTrailer* best = nullptr;
    float bestDistance = std::numeric_limits<float>::infinity();
    for (GameObject* o : world.FindGameObjectsWithTag("Trailer")) {
        auto* t = o->GetComponent<VehicleTrailer>();
        if (!t || t->attached || !o->activeInHierarchy()) continue;
        float d = Flat(from, KingpinOf(*t));
        if (d < bestDistance) bestDistance = d, best = t;
    }
    return best;
}

void RegisterCoupleCommand() {
    RegisterCommand({"couple", "couple [S]",
                     "backs the player's truck onto the nearest free trailer (tagged \"Trailer\") "
                     "and stops; fails after S game seconds (default 120)",
                     [](CommandCall& call) {
                         if (call.first && !Begin(call.world, call.words, &call.failure)) {
                             Finish(Job());
                             return true;
                         }
                         return Continue(call.world, &call.failure);
                     }});
}

}  // namespace boleia
