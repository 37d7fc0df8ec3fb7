// The script driver's driving commands and the robot driver behind them.
#include "platform/automation/drive_commands.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>

#include "platform/automation/builtin_commands.h"
#include "platform/automation/command_table.h"
#include "platform/automation/couple_command.h"
#include "platform/automation/drive_checkpoints.h"
#include "platform/automation/ref_path.h"
#include "platform/automation/touch_driver.h"
#include "platform/input/input.h"
#include "platform/minimap/minimap_route.h"
#include "platform/physics/physics.h"
#include "platform/roads/road_network.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle/vehicle_settings.h"
#include "platform/vehicle/vehicle_trailer.h"

namespace boleia {

namespace {

float Flat(const Vector3& a, const Vector3& b) {
    return glm::distance(Vector2(a.x, a.z), Vector2(b.x, b.z));
}

float MoveTowards(float v, float target, float step) {
    return v < target ? std::min(v + step, target) : std::max(v - step, target);
}

}  // namespace

// [SECTION] RouteDriver
RouteDriver::RouteDriver(VehicleController& vehicle, std::vector<Vector3> path,
                         DriveSettings settings)
    : vehicle_(&vehicle), path_(std::move(path)), settings_(settings) {
    // Wheelbase: from the steered axle to the middle of the others.
    float steerZ = 0, fixedZ = 0;
    int steerN = 0, fixedN = 0;
    for (const VehicleWheel& w : vehicle.wheels) {
        const WheelCollider* wc = w.wheelCollider.get();
        if (!wc) continue;
        float z = vehicle.transform().InverseTransformPoint(wc->transform().position()).z;
        (w.steer ? steerZ : fixedZ) += z;
        (w.steer ? steerN : fixedN) += 1;
    }
    if (steerN > 0 && fixedN > 0)
        wheelbaseM_ = std::max(1.5f, std::abs(steerZ / float(steerN) - fixedZ / float(fixedN)));
    // The front bumper: the farthest forward face of the body's boxes.
    for (BoxCollider* box : vehicle.gameObject().GetComponentsInChildren<BoxCollider>()) {
        if (box->isTrigger || box->attachedRigidbody() != vehicle.rigidbody()) continue;
        const Vector3 local = vehicle.transform().InverseTransformPoint(
            box->transform().TransformPoint(box->center + Vector3(0, 0, box->size.z / 2)));
        frontM_ = std::max(frontM_, local.z);
    }

    // What each corner allows: the turn at a point spread over its two half segments.
    float vmax = settings_.maxSpeedKmh / 3.6f;
    pointSpeed_.assign(path_.size(), vmax);
    for (size_t i = 1; i + 1 < path_.size(); ++i) {
        Vector3 a = path_[i] - path_[i - 1], b = path_[i + 1] - path_[i];
        a.y = b.y = 0;
        float la = glm::length(a), lb = glm::length(b);
        if (la < 1e-3f || lb < 1e-3f) continue;
        float turn = std::acos(std::clamp(glm::dot(a, b) / (la * lb), -1.f, 1.f));
        float curvature = turn / std::max(0.5f * (la + lb), 2.f);
        if (curvature > 1e-5f)
            pointSpeed_[i] = std::min(vmax, std::sqrt(settings_.lateralAccelMs2 / curvature));
    }
    if (!path_.empty()) pointSpeed_.back() = 0;

    if (settings_.byTouch) {
        // A player on a phone: the vehicle reads the on-screen controls, the engine runs from
        // the start and the automatic gearbox follows the pedals.
        touch_ = std::make_unique<TouchDriver>();
        touch_->Follow(&vehicle);
        vehicle.externalInputs = false;
        return;
    }
    vehicle.externalInputs = true;
    if (!path_.empty()) {
        // What a driver does before setting off: engine on, out of neutral, drive engaged.
        if (!vehicle.engineRunning) vehicle.StartEngine();
        vehicle.NGear = false;
        if (vehicle.direction < 0 || vehicle.currentGear < 1) vehicle.StartChangeGear(1);
    }
}

void RouteDriver::HoldAt(const Vector3& point, const Vector3& forward) {
    holding_ = true;
    hold_ = point;
    Vector2 f(forward.x, forward.z);
    f = glm::length(f) > 1e-4f ? glm::normalize(f) : Vector2(0, 1);
    holdForward_ = Vector3(f.x, 0, f.y);
}

void RouteDriver::PassThrough(const Vector3& point) {
    passing_ = true;
    passed_ = false;
    pass_ = point;
    if (!pointSpeed_.empty()) pointSpeed_.back() = settings_.maxSpeedKmh / 3.6f;
}

float RouteDriver::DistanceToGoalM() const {
    const VehicleController* v = vehicle_.get();
    if (!v || path_.empty()) return 0;
    return Flat(v->transform().position(), path_.back());
}

void RouteDriver::UpdateProgress(const Vector3& p) {
    if (path_.size() < 2) return;
    size_t last = std::min(path_.size() - 2, segment_ + 30);
    float best = std::numeric_limits<float>::infinity();
    size_t bestIndex = segment_;
    for (size_t i = segment_; i <= last; ++i) {
        float t = 0;
        Vector3 q = ClosestPointOnSegment(p, path_[i], path_[i + 1], &t);
        float d = Flat(p, q);
        // Past the end of a segment counts for the next one.
        if (d < best - 1e-3f) {
            best = d;
            bestIndex = i;
        }
    }
    segment_ = bestIndex;
}

Vector3 RouteDriver::LookaheadPoint(const Vector3& p, float distance) const {
    if (path_.size() < 2) return path_.empty() ? p : path_.back();
    Vector3 at = ClosestPointOnSegment(p, path_[segment_], path_[segment_ + 1], nullptr);
    float left = distance;
    for (size_t i = segment_ + 1; i < path_.size(); ++i) {
        float len = Flat(at, path_[i]);
        if (len >= left) return at + (path_[i] - at) * (left / std::max(len, 1e-4f));
        left -= len;
        at = path_[i];
    }
    return path_.back();
}

float RouteDriver::SpeedLimitAhead(const Vector3& p) const {
    float vmax = settings_.maxSpeedKmh / 3.6f - 0.8f;  // cruise a little under the limit
    float a = settings_.decelerationMs2;
    float preview = vmax * vmax / (2 * a) + 30;
    float limit = vmax;
    float along = 0;
    Vector3 at = path_.size() >= 2
                     ? ClosestPointOnSegment(p, path_[segment_], path_[segment_ + 1], nullptr)
                     : p;
    for (size_t i = segment_ + 1; i < path_.size() && along <= preview; ++i) {
        along += Flat(at, path_[i]);
        at = path_[i];
        limit = std::min(limit, std::sqrt(pointSpeed_[i] * pointSpeed_[i] + 2 * a * along));
    }
    if (passing_) return limit;  // no stop planned before the pass point
    // The goal: a planned stop a little before it, then the crawl.
    float d = DistanceToGoalM();
    float stop = std::sqrt(2 * a * std::max(0.f, d - settings_.stopDistanceM));
    return std::min(limit, std::max(stop, settings_.crawlSpeedMs));
}

RouteDriver::Status RouteDriver::Step(float dt) {
    VehicleController* v = vehicle_.get();
    if (!v) return Status::Arrived;
    float speedMs = v->speed / 3.6f;
    if (path_.empty()) {
        Apply(0, 1, v->steerInput, speedMs < 0.3f ? 1.f : 0.f, dt);
        targetSpeed_ = 0;
        return speedMs < 0.15f ? Status::Arrived : Status::Driving;
    }
    // Driving by touch, a panel that takes the screen ends the drive once the vehicle is at
    // rest (a player would answer the panel first).
    if (touch_ && touch_->controlsGone()) {
        touch_->LiftAll();
        return speedMs < 0.15f ? Status::Arrived : Status::Driving;
    }
    Vector3 p = v->transform().position();
    UpdateProgress(p);
    float d = DistanceToGoalM();

    // Steering: pure pursuit of a point ahead on the path.
    float look = settings_.lookaheadMinM + settings_.lookaheadPerMs * speedMs;
    Vector3 aim = d < look ? path_.back() : LookaheadPoint(p, look);
    Vector3 local = v->transform().InverseTransformPoint(aim);
    float steer = 0;
    float l2 = local.x * local.x + local.z * local.z;
    if (l2 > 0.25f) {
        float angle = glm::degrees(std::atan(2 * wheelbaseM_ * local.x / l2));
        if (local.z < 0) angle = local.x >= 0 ? 90.f : -90.f;  // behind: turn round
        float maxAngle = v->maxSteerAngle;
        if (v->maxSpeed > 0)
            maxAngle += (v->highSpeedSteerAngle - v->maxSteerAngle) *
                        std::clamp(v->speed / v->maxSpeed, 0.f, 1.f);
        steer = std::clamp(angle / std::max(maxAngle, 1.f), -1.f, 1.f);
    }

    // Past the pass point of a drive-through: brake to a stop where it stands.
    // (on the last leg, which starts at the pass point, and just beyond that point along it).
    if (passing_ && !passed_ && path_.size() >= 2 && segment_ + 2 >= path_.size()) {
        Vector3 leg = path_.back() - path_[path_.size() - 2];
        Vector3 rel = p - pass_;
        passed_ = rel.x * leg.x + rel.z * leg.z >= 0 && Flat(p, pass_) < 15;
    }
    // Held (a closed barrier ahead): a planned stop at the hold point, full brake there.
    float holdLimit = std::numeric_limits<float>::infinity();
    if (holding_) {
        // Far off, the straight distance (never more than the way there: it only brakes
        // sooner); close by, along the way through, so that standing past the point is 0.
        Vector3 rel = hold_ - p;
        float dh = Flat(p, hold_);
        if (dh < 15) dh = std::max(0.f, rel.x * holdForward_.x + rel.z * holdForward_.z);
        holdLimit = dh <= settings_.stopDistanceM
                        ? 0
                        : std::max(std::sqrt(2 * settings_.decelerationMs2 *
                                             std::max(0.f, dh - settings_.stopDistanceM)),
                                   settings_.crawlSpeedMs);
    }
    // Speed: the lowest of the limit, the curves ahead and the stop at the goal.
    if (d <= settings_.stopDistanceM || holdLimit == 0 || passed_) {
        targetSpeed_ = 0;
        Apply(0, 1, steer, speedMs < 0.3f ? 1.f : 0.f, dt);
        bool there = passed_ || (!holding_ && d <= settings_.arriveDistanceM);
        return speedMs < 0.15f && there ? Status::Arrived : Status::Driving;
    }
    targetSpeed_ = std::min(SpeedLimitAhead(p), holdLimit);
    // Pointing well away from the way (a start facing the wrong way): turn round slowly.
    if (local.z < std::abs(local.x)) targetSpeed_ = std::min(targetSpeed_, 3.f);
    // Something on the way: follow it at a gap, stand behind it while it stands.
    if (const double now = v->world().time().time; now >= nextScan_) {
        nextScan_ = now + settings_.scanIntervalS;
        ScanAhead(p);
    } else if (std::isfinite(obstacleGapM_)) {
        obstacleGapM_ -= (speedMs - obstacleSpeedMs_) * dt;
    }
    float needDecel = 0;
    blocked_ = false;
    if (std::isfinite(obstacleGapM_)) {
        const float room = obstacleGapM_ - settings_.followGapM;
        const float follow =
            obstacleSpeedMs_ + std::max(0.f, room) / 2.f;  // closes the gap in about 2 s
        const float stopIn = std::sqrt(2 * settings_.decelerationMs2 * std::max(0.f, room));
        targetSpeed_ = std::min(targetSpeed_, std::min(follow, std::max(stopIn, obstacleSpeedMs_)));
        if (room <= 0.5f) targetSpeed_ = std::min(targetSpeed_, obstacleSpeedMs_ * 0.5f);
        if (speedMs > obstacleSpeedMs_)
            needDecel = (speedMs - obstacleSpeedMs_) * (speedMs - obstacleSpeedMs_) /
                        (2 * std::max(room + 2.f, 0.5f));
        blocked_ = targetSpeed_ < 0.5f && obstacleSpeedMs_ < 0.5f;
    }
    float err = targetSpeed_ - speedMs;
    float gas = 0, brake = 0;
    float u = 0.3f + 0.35f * err;  // about a third of the pedal holds a cruise on the flat
    if (u >= 0)
        gas = std::clamp(u, 0.f, 1.f);
    else if (err < -0.8f)
        brake = std::clamp(0.12f * -err, 0.05f, 1.f);  // else the engine's drag slows it
    if (needDecel > settings_.decelerationMs2) {
        gas = 0;
        brake = std::max(brake, std::clamp(needDecel / 6.f, 0.2f, 1.f));
    }
    if (blocked_) {
        // Held up: brake to a stand and hold it (the engine's creep would roll it on).
        Apply(0, std::max(brake, speedMs < 1.f ? 1.f : 0.4f), steer, speedMs < 0.3f ? 1.f : 0.f,
              dt);
        return Status::Driving;
    }
    // Downhill the cruise margin may run out: the limit itself is never passed.
    float hardLimit = settings_.maxSpeedKmh / 3.6f;
    if (speedMs > hardLimit - 0.4f) {
        gas = 0;
        brake = std::max(brake, std::clamp(0.5f * (speedMs - hardLimit + 0.6f), 0.05f, 1.f));
    }
    Apply(gas, brake, steer, 0, dt);
    return Status::Driving;
}

RouteDriver::~RouteDriver() {
    if (touch_) touch_->LiftAll();
}

void RouteDriver::Apply(float gas, float brake, float steer, float handbrake, float dt) {
    VehicleController* v = vehicle_.get();
    if (!v) return;
    if (touch_) {
        touch_->Apply(v->world(), gas, brake, steer, std::abs(v->speed) / 3.6f, dt,
                      v->automaticGear && v->direction == -1, handbrake);
        return;
    }
    v->externalInputs = true;
    v->gasInput = gas;
    v->brakeInput = brake;
    v->handbrakeInput = handbrake;
    v->boostInput = 0;
    v->steerInput = MoveTowards(v->steerInput, steer, 3.f * dt);  // hands, not a switch
    v->throttleInput = v->changingGear || v->NGear || !v->engineRunning ? 0 : gas;
    v->clutchInput = v->changingGear ? 1 : 0;
}

void RouteDriver::ScanAhead(const Vector3& p) {
    obstacleGapM_ = std::numeric_limits<float>::infinity();
    obstacleSpeedMs_ = 0;
    obstacleName_.clear();
    VehicleController* v = vehicle_.get();
    if (!v || path_.size() < 2) return;
    const float speedMs = std::max(0.f, v->speed / 3.6f);
    const float scanM =
        std::clamp(speedMs * speedMs / (2 * settings_.decelerationMs2) + 30, 30.f, 160.f);
    Vector3 fwd = v->transform().forward();
    fwd.y = 0;
    if (glm::length(fwd) < 1e-4f) return;
    fwd = glm::normalize(fwd);
    Vector3 from = p + fwd * (frontM_ + 0.3f);
    float covered = 0;
    // Path points ahead; each ray piece goes from the last one to a point at least 8 m further.
    size_t i = segment_ + 1;
    for (int piece = 0; piece < 5 && covered < scanM && i < path_.size(); ++piece) {
        while (i + 1 < path_.size() && Flat(from, path_[i]) < 8) ++i;
        const Vector3 to = path_[i];
        Vector3 d = to - from;
        d.y = 0;
        float len = glm::length(d);
        if (len < 0.5f) break;
        d /= len;
        len = std::min(len, scanM - covered);
        for (float h : {0.6f, 1.1f}) {
            RaycastHit hit;
            if (!Physics::Raycast(from + Vector3(0, h, 0), d, hit, len, kDefaultRaycastLayers,
                                  QueryTriggerInteraction::Ignore))
                continue;
            Rigidbody* body = hit.rigidbody();
            if (!body || body == v->rigidbody()) continue;  // scenery, or itself
            if (auto* t = body->GetComponent<VehicleTrailer>(); t && t->carController.get() == v)
                continue;  // its own trailer, in a tight turn
            const float gap = covered + hit.distance;
            if (gap < obstacleGapM_) {
                obstacleGapM_ = gap;
                obstacleSpeedMs_ = std::max(0.f, glm::dot(body->velocity(), d));
                obstacleName_ = body->gameObject().name;
                obstaclePos_ = hit.point;
            }
        }
        if (std::isfinite(obstacleGapM_)) return;
        covered += len;
        from = Vector3(to.x, from.y, to.z);
        ++i;
    }
}

std::string RouteDriver::BlockedText() const {
    const VehicleController* v = vehicle_.get();
    const Vector3 p = v ? v->transform().position() : Vector3(0);
    char line[200];
    std::snprintf(line, sizeof line, "blocked at (%.1f, %.1f, %.1f) by %s, %.1f m ahead",
                  double(p.x), double(p.y), double(p.z),
                  obstacleName_.empty() ? "something" : obstacleName_.c_str(),
                  double(std::isfinite(obstacleGapM_) ? obstacleGapM_ : 0));
    return line;
}

void RouteDriver::HoldBrakes() {
    VehicleController* v = vehicle_.get();
    if (!v) return;
    if (touch_) {  // the stop's parking brake (TouchDriver) holds it; the fingers lift
        touch_->LiftAll();
        return;
    }
    v->externalInputs = true;
    v->gasInput = v->throttleInput = 0;
    v->brakeInput = 1;
    v->handbrakeInput = 1;
}

void RouteDriver::Release() {
    if (touch_) touch_->LiftAll();
    if (VehicleController* v = vehicle_.get()) v->externalInputs = false;
}

// [SECTION] Look-ups
VehicleController* FindPlayerVehicle(World& world) {
    if (VehicleController* v = VehicleSceneManager::ActivePlayerVehicle(world)) return v;
    for (GameObject* o : world.FindGameObjectsWithTag(VehicleSettings::Get().playerVehicleTag))
        if (auto* v = o->GetComponent<VehicleController>()) return v;
    return nullptr;
}

std::string NoPlayerVehicleFailure() {
    return "no player vehicle (VehicleSceneManager's or one tagged \"" +
           VehicleSettings::Get().playerVehicleTag + "\")";
}

MiniMapRoute* FindActiveGpsRoute(World& world) {
    for (MiniMapRoute* r : world.FindObjectsOfType<MiniMapRoute>())
        if (r->isActiveAndEnabled() && r->destination) return r;
    return nullptr;
}

bool PlanDrive(World& world, const Vector3& from, const Vector3& goal, std::vector<Vector3>& path,
               std::string* error) {
    path.clear();
    RoadNetwork* net = RoadNetwork::FindIn(world);
    if (!net || !net->graph) {
        if (error) *error = "no road network in the scene";
        return false;
    }
    RoadRoute route;
    net->graph->FindRoute(from, goal, route);
    if (!route.found()) {
        if (error) *error = std::string("no road route: ") + RouteResultText(route.result);
        return false;
    }
    // Join the route where the vehicle stands on it (its first node may be behind).
    const auto& pts = route.points;
    size_t first = 0;
    float best = std::numeric_limits<float>::infinity();
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
        float d = Flat(from, ClosestPointOnSegment(from, pts[i], pts[i + 1], nullptr));
        if (d < best) best = d, first = i + 1;
    }
    if (pts.size() == 1) first = 0;
    path.assign(pts.begin() + long(first), pts.end());
    // Leave the last route point out when the goal lies behind it, so the end never doubles back.
    if (path.size() >= 2) {
        Vector3 a = path[path.size() - 2], b = path.back();
        Vector3 ab = b - a, bg = goal - b;
        if (glm::dot(Vector2(ab.x, ab.z), Vector2(bg.x, bg.z)) < 0) path.pop_back();
    }
    path.push_back(goal);
    return true;
}

// [SECTION] Commands
namespace {

// The script's drive settings, driven by fingers in touch-only play.
DriveSettings ByTouchIfTouchOnly(World& world) {
    DriveSettings settings = ScriptDriveSettings();
    Input* input = world.GetSystem<Input>();
    settings.byTouch = input && input->touchOnly;
    return settings;
}

enum class TollMode { Pay = 0, Stop = 1 };

struct DriveJob {
    std::unique_ptr<RouteDriver> driver;
    double deadline = 0;
    std::vector<DriveCheckpoint> checkpoints;  // ahead on the path, in order
    size_t nextCheckpoint = 0;
};

TollMode& Tolls() {
    static TollMode mode = TollMode::Pay;
    return mode;
}

DriveJob& Job() {
    static DriveJob job;
    return job;
}

bool ParseSeconds(const std::vector<std::string>& words, size_t at, double* out,
                  std::string* failure) {
    *out = 900;
    if (words.size() <= at) return true;
    const std::string& w = words[at];
    double v = 0;
    // strtod, not from_chars: the NDK's libc++ (before LLVM 20) has no from_chars for doubles.
    if (!commands::ParseNumber(w, &v) || !std::isfinite(v) || !(v > 0)) {
        *failure = "bad seconds '" + w + "' (a positive number)";
        return false;
    }
    *out = v;
    return true;
}

// The checkpoints of the job's path: held at a closed one, acting there or ending the job in
// the "stop" mode (true: the job is over, the vehicle standing in the zone).
bool StepCheckpoints(DriveJob& job, RouteDriver& d) {
    VehicleController* v = d.vehicle();
    if (!v) return false;
    Vector3 p = v->transform().position();
    while (job.nextCheckpoint < job.checkpoints.size()) {
        DriveCheckpoint& c = job.checkpoints[job.nextCheckpoint];
        Vector3 rel = c.position - p;
        float along = rel.x * c.forward.x + rel.z * c.forward.z;
        if (along < -c.halfLengthM) {  // behind: passed
            ++job.nextCheckpoint;
            d.ClearHold();
            continue;
        }
        if (c.isOpen && c.isOpen()) {
            d.ClearHold();
            return false;
        }
        // Only near it: far away the way may still open (and the road may wind).
        if (Flat(p, c.position) > 250) {
            d.ClearHold();
            return false;
        }
        d.HoldAt(c.position, c.forward);
        bool standing = v->speed / 3.6f < 0.15f && std::abs(along) <= c.halfLengthM;
        if (!standing) return false;
        if (Tolls() == TollMode::Stop) return true;
        if (c.act) c.act();
        return false;
    }
    return false;
}

// One frame of the running job: true once it is over — arrived, the vehicle gone, or past its
// deadline (then `late` says what was left and the vehicle is left braking).
template <class Late>
bool StepJob(World& world, std::string* failure, Late late) {
    DriveJob& job = Job();
    RouteDriver* d = job.driver.get();
    if (!d || !d->vehicle()) {
        job.driver.reset();
        *failure = "the vehicle is gone";
        return true;
    }
    if (StepCheckpoints(job, *d)) {
        d->HoldBrakes();  // standing in the zone: the script looks at what it shows
        job.driver.reset();
        return true;
    }
    if (d->Step(world.time().deltaTime) == RouteDriver::Status::Arrived) {
        d->Release();
        job.driver.reset();
        return true;
    }
    if (world.time().time >= job.deadline) {
        *failure = late(*d);
        if (d->holding() && job.nextCheckpoint < job.checkpoints.size())
            *failure +=
                ", waiting at " + job.checkpoints[job.nextCheckpoint].name + " (its way is shut)";
        if (VehicleController* v = d->vehicle()) {
            char at[64];
            Vector3 p = v->transform().position();
            std::snprintf(at, sizeof at, " [vehicle at %.0f, %.0f, %.1f km/h]", p.x, p.z, v->speed);
            *failure += at;
        }
        d->HoldBrakes();  // comes to rest by itself; the next drive takes over
        job.driver.reset();
        return true;
    }
    return false;
}

// One frame of a drive towards `goal` (found on the first frame by `goalOf`).
template <class GoalOf>
bool DriveFrame(World& world, const std::vector<std::string>& words, size_t secondsAt, bool first,
                std::string* failure, GoalOf goalOf) {
    DriveJob& job = Job();
    if (first) {
        if (job.driver) job.driver->Release();
        job.driver.reset();
        double seconds = 0;
        if (!ParseSeconds(words, secondsAt, &seconds, failure)) return true;
        VehicleController* v = FindPlayerVehicle(world);
        if (!v) {
            *failure = NoPlayerVehicleFailure();
            return true;
        }
        Vector3 goal{0};
        if (!goalOf(goal, failure)) return true;
        std::vector<Vector3> path;
        if (!PlanDrive(world, v->transform().position(), goal, path, failure)) return true;
        job.checkpoints = CheckpointsOnPath(world, path);
        job.nextCheckpoint = 0;
        job.driver = std::make_unique<RouteDriver>(*v, std::move(path), ByTouchIfTouchOnly(world));
        job.deadline = world.time().time + seconds;
    }
    return StepJob(world, failure, [](const RouteDriver& d) {
        char left[32];
        std::snprintf(left, sizeof left, "%.1f", d.DistanceToGoalM());
        std::string text = "not there in time: " + std::string(left) + " m to go";
        if (d.blocked()) text += "; " + d.BlockedText();
        return text;
    });
}

// drive-to REF [S]
bool DriveTo(CommandCall& call) {
    World& world = call.world;
    const std::vector<std::string>& words = call.words;
    if (call.first && words.size() < 2) return call.Fail("usage: drive-to REF [S]");
    return DriveFrame(world, words, 2, call.first, &call.failure,
                      [&](Vector3& goal, std::string* f) {
                          RefResult r = ResolveRef(world, words[1]);
                          if (!r.ok() || !r.object) {
                              *f = r.ok() ? "'" + words[1] + "' names no object" : r.error;
                              return false;
                          }
                          goal = r.object->transform().position();
                          return true;
                      });
}

// drive-route [S]
bool DriveRoute(CommandCall& call) {
    World& world = call.world;
    return DriveFrame(world, call.words, 1, call.first, &call.failure,
                      [&](Vector3& goal, std::string* f) {
                          MiniMapRoute* route = FindActiveGpsRoute(world);
                          if (!route) {
                              *f = "no active GPS route";
                              return false;
                          }
                          goal = route->destination->position();
                          return true;
                      });
}

// stop
bool Stop(CommandCall& call) {
    World& world = call.world;
    std::string* failure = &call.failure;
    DriveJob& job = Job();
    if (call.first) {
        if (job.driver) job.driver->Release();
        job.driver.reset();
        VehicleController* v = FindPlayerVehicle(world);
        if (!v) {
            *failure = NoPlayerVehicleFailure();
            return true;
        }
        job.checkpoints.clear();
        job.driver =
            std::make_unique<RouteDriver>(*v, std::vector<Vector3>{}, ByTouchIfTouchOnly(world));
        job.deadline = world.time().time + 120;
    }
    return StepJob(world, failure,
                   [](const RouteDriver&) { return std::string("still moving after 120 s"); });
}

// drive-through REF [S]: the route to REF and on 30 m the way it arrives; the driver keeps its
// speed up to REF, then brakes to a stop.
bool DriveThrough(CommandCall& call) {
    World& world = call.world;
    const std::vector<std::string>& words = call.words;
    DriveJob& job = Job();
    if (call.first) {
        if (words.size() < 2) return call.Fail("usage: drive-through REF [S]");
        if (job.driver) job.driver->Release();
        job.driver.reset();
        double seconds = 0;
        if (!ParseSeconds(words, 2, &seconds, &call.failure)) return true;
        VehicleController* v = FindPlayerVehicle(world);
        if (!v) return call.Fail(NoPlayerVehicleFailure());
        RefResult r = ResolveRef(world, words[1]);
        if (!r.ok() || !r.object)
            return call.Fail(r.ok() ? "'" + words[1] + "' names no object" : r.error);
        const Vector3 from = v->transform().position();
        const Vector3 ref = r.object->transform().position();
        std::vector<Vector3> path;
        if (!PlanDrive(world, from, ref, path, &call.failure)) return true;
        // On through REF the way the route arrives at it, 30 m further.
        Vector3 dir = path.size() >= 2 ? path.back() - path[path.size() - 2] : ref - from;
        dir.y = 0;
        if (glm::length(dir) < 1e-3f) dir = v->transform().forward();
        dir = glm::normalize(Vector3(dir.x, 0, dir.z));
        const Vector3 pass = path.back();
        std::vector<Vector3> cut = std::move(path);
        cut.push_back(pass + dir * 30.f);
        job.checkpoints = CheckpointsOnPath(world, cut);
        job.nextCheckpoint = 0;
        job.driver = std::make_unique<RouteDriver>(*v, std::move(cut), ByTouchIfTouchOnly(world));
        job.driver->PassThrough(pass);
        job.deadline = world.time().time + seconds;
    }
    return StepJob(world, &call.failure, [](const RouteDriver& d) {
        char left[32];
        std::snprintf(left, sizeof left, "%.1f", d.DistanceToGoalM());
        return "not through in time: " + std::string(left) + " m to go";
    });
}

// speed-limit KMH
bool SpeedLimit(CommandCall& call) {
    if (!call.Need(1, "speed-limit KMH")) return true;
    const std::string& w = call.words[1];
    double v = 0;
    if (!commands::ParseNumber(w, &v) || !(v >= 5 && v <= 250))
        return call.Fail("bad speed '" + w + "' (km/h from 5 to 250)");
    ScriptDriveSettings().maxSpeedKmh = float(v);
    return true;
}

// tolls pay|stop
bool TollsCommand(CommandCall& call) {
    if (!call.Need(1, "tolls pay|stop")) return true;
    const std::string& w = call.words[1];
    if (w == "pay")
        Tolls() = TollMode::Pay;
    else if (w == "stop")
        Tolls() = TollMode::Stop;
    else
        return call.Fail("bad toll mode '" + w + "' (pay or stop)");
    return true;
}

}  // namespace

DriveSettings& ScriptDriveSettings() {
    static DriveSettings settings;
    return settings;
}

void RegisterDriveCommands() {
    RegisterCommand({"drive-through", "drive-through REF [S]",
                     "drives the player's vehicle to REF without slowing for it, passes it and "
                     "stops about 30 units beyond; fails after S game seconds (default 900)",
                     DriveThrough});
    RegisterCommand({"speed-limit", "speed-limit KMH",
                     "the top speed of the drive commands for the rest of the script (default 80)",
                     SpeedLimit});
    RegisterCommand({"tolls", "tolls pay|stop",
                     "at a closed toll lane the drive commands stop in its payment zone; pay (the "
                     "default) presses the pay button and drives on once the barrier is open, "
                     "stop ends the command there",
                     TollsCommand});
    RegisterCommand({"drive-to", "drive-to REF [S]",
                     "drives the player's vehicle along the roads to REF and stops there; fails "
                     "after S game seconds (default 900)",
                     DriveTo});
    RegisterCommand({"drive-route", "drive-route [S]",
                     "the same, to the destination of the active GPS route", DriveRoute});
    RegisterCommand(
        {"stop", "stop", "brakes the player's vehicle to a standstill (fails after 120 s)", Stop});
    RegisterCoupleCommand();
}

}  // namespace boleia
