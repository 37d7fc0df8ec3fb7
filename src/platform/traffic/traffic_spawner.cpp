// The traffic spawner: placing, driving, lighting and taking back the traffic vehicles.
//
// Index of this file:
//   [SECTION] Lane geometry
//   [SECTION] State
//   [SECTION] Spawning and taking back
//   [SECTION] Looking ahead (traffic on the lane, curves, the end of the road)
//   [SECTION] Rays along the lane
//   [SECTION] The step
//   [SECTION] Lamps
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <unordered_map>

#include "platform/core/log.h"
#include "platform/render/camera.h"
#include "platform/roads/polyline.h"
#include "platform/traffic/traffic.h"
#include "platform/traffic/traffic_junctions.h"

namespace boleia {

namespace {

constexpr float kNothingAhead = 1e9f;
constexpr float kCellM = 100;  // spawn grid of edge midpoints
constexpr float kRayHeightsM[] = {0.55f, 1.0f,
                                  1.45f};  // bumpers and posts, barrier arms, trailer beds
constexpr float kChordToleranceM = 0.8f;   // a ray piece stays this close to the lane
constexpr int kMaxRayPieces = 4;
constexpr float kContactWatchM = 60;      // bodies about to hit are watched this near the viewer
constexpr float kContactMarginM = 0.35f;  // how near counts as about to hit

float FlatDistance(const Vector3& a, const Vector3& b) {
    return glm::length(Vector2(a.x - b.x, a.z - b.z));
}

Vector3 FlatUnit(Vector3 v) {
    v.y = 0;
    float l = glm::length(v);
    return l < 1e-6f ? Vector3(0, 0, 1) : v / l;
}

// Facing along `dir` (unit or not): yaw about +Y, then the pitch of the slope.
Quaternion FacingOf(const Vector3& dir) {
    float l = glm::length(dir);
    if (l < 1e-6f) return QuaternionIdentity();
    Vector3 d = dir / l;
    float yaw = std::atan2(d.x, d.z);
    float pitch = -std::asin(std::clamp(d.y, -1.f, 1.f));
    return glm::angleAxis(yaw, Vector3(0, 1, 0)) * glm::angleAxis(pitch, Vector3(1, 0, 0));
}

// [SECTION] Lane geometry
struct LaneEnds {
    Vector3 a{0}, b{0};
};

int LaneOn(const RoadGraph& g, int edge, int wanted) {
    return std::clamp(wanted, 0, std::max(0, g.edge(edge).laneCount - 1));
}

LaneEnds LaneOf(const RoadGraph& g, int edge, int wanted) {
    const RoadEdge& e = g.edge(edge);
    const Vector3 a = g.node(e.from).position, b = g.node(e.to).position;
    const Vector3 r = roads::RightOf(b - a) * g.LaneOffset(edge, LaneOn(g, edge, wanted));
    return {a + r, b + r};
}

int64_t CellKey(int cx, int cz) {
    return (int64_t(cx) << 32) ^ int64_t(uint32_t(cz));
}
int CellOf(float v) {
    return int(std::floor(v / kCellM));
}

}  // namespace

// [SECTION] State
struct TrafficSpawner::Impl {
    struct Agent {
        Ref<GameObject> object;
        Ref<TrafficVehicle> vehicle;
        Ref<Rigidbody> body;
        int model = 0;
        bool active = false;
        bool crashed = false;
        bool ended = false;     // the road ends ahead: no edge to go on with
        std::vector<int> path;  // path[0]: the edge it drives on
        int lane = 0;           // the lane it keeps (clamped on narrower edges)
        Vector3 pos{0};         // on the lane, at road level
        Vector3 target{0};      // end of the current edge's lane
        Quaternion rot = QuaternionIdentity();
        float speed = 0;  // m/s
        float factor = 1;
        float remaining = 0;  // to `target`, at the start of the step
        float obstacleGap = kNothingAhead;
        float obstacleSpeed = 0;
        std::string obstacleName;
        double nextScan = 0;
        float stillSeconds = 0;
        float heldSeconds = 0;  // standing before a solid that stands too (not traffic ahead)
        bool obstacleAcross =
            false;  // a vehicle across the way or facing it (not one to queue behind)
        float restSeconds = 0;
        float laneY = 0;                              // road level where it left the lane (crashed)
        Vector3 trail[2] = {Vector3(0), Vector3(0)};  // the last lane ends passed, latest first
        int trailCount = 0;
        int shownRear = -1;  // 0 off, 1 night, 2 brake: what the rear lamps wear
        bool braking = false;
        float odometer = 0;  // metres driven since it was placed
        struct Held {
            int node;
            float leaveAt;  // odometer reading once its rear is out of the junction
        };
        std::vector<Held> held;  // junctions it has the way through
        bool yielding = false;
    };

    // Its own random source: the traffic never shifts what the world's seeded one gives the
    // rest of the game (freight offers, rides), so seeded runs stay the same with or without it.
    Random random{0x7AF1C0FFEEull};
    std::shared_ptr<const RoadGraph> graph;
    std::vector<Agent> agents;
    std::vector<int> edgeHead;  // first agent on each edge, -1 for none
    std::vector<int> nextOnEdge;
    std::vector<int> touched;
    std::unordered_map<int64_t, std::vector<int>> cells;  // edges by midpoint
    std::vector<int> candidates;
    double nextViewerLookup = 0;
    double nextLightPick = 0;
    bool lampsDirty = true;
    bool warnedModel = false;
    traffic::JunctionTable junctions;
    long steps = 0;

    void Index(const RoadGraph& g) {
        cells.clear();
        for (int e = 0; e < g.edgeCount(); ++e) {
            const RoadEdge& E = g.edge(e);
            const Vector3 m = 0.5f * (g.node(E.from).position + g.node(E.to).position);
            cells[CellKey(CellOf(m.x), CellOf(m.z))].push_back(e);
        }
        edgeHead.assign(size_t(g.edgeCount()), -1);
    }
};

TrafficSpawner::TrafficSpawner() : impl_(std::make_unique<Impl>()) {}
TrafficSpawner::~TrafficSpawner() = default;

void TrafficVehicle::OnCollisionEnter(const Collision& collision) {
    Rigidbody* other = collision.rigidbody;
    if (!other || other->isKinematic) return;  // scenery and other traffic
    if (collision.gameObject && collision.gameObject->GetComponent<TrafficVehicle>()) return;
    ++contacts;
    if (TrafficSpawner* s = spawner_.get()) s->OnVehicleContact(*this, collision);
}

void TrafficSpawner::SetVehicleCount(int count) {
    vehicleCount = std::max(0, count);
}

int TrafficSpawner::activeCount() const {
    int n = 0;
    for (const Impl::Agent& a : impl_->agents) n += a.active ? 1 : 0;
    return n;
}

void TrafficSpawner::ActiveVehicles(std::vector<TrafficVehicle*>& out) const {
    out.clear();
    for (const Impl::Agent& a : impl_->agents)
        if (a.active)
            if (TrafficVehicle* v = a.vehicle.get()) out.push_back(v);
}

void TrafficSpawner::SetHeadlights(bool on) {
    headlights = on;
    impl_->lampsDirty = true;
    if (Material* glass = lampPaints.headGlass.get()) {
        if (on)
            glass->EnableKeyword("_EMISSION");
        else
            glass->DisableKeyword("_EMISSION");
    }
}

void TrafficSpawner::Start() {
    SetHeadlights(headlights);
}

void TrafficSpawner::OnDestroy() {
    for (Impl::Agent& a : impl_->agents)
        if (GameObject* o = a.object.get()) world().Destroy(o);
    impl_->agents.clear();
}

// [SECTION] Spawning and taking back
namespace {

// Adds one edge to the end of the path: straight on along the same road most of the time, a
// turn at a junction otherwise, a U-turn only where the road ends. False when nothing leads on.
bool Extend(const RoadGraph& g, std::vector<int>& path, Random& random) {
    const RoadEdge& last = g.edge(path.back());
    const RoadNode& node = g.node(last.to);
    int reverse = -1, same = -1;
    int options[16];
    int n = 0;
    for (int out : node.outgoing) {
        const RoadEdge& e = g.edge(out);
        if (e.to == last.from) {
            reverse = out;
            continue;
        }
        if (e.road == last.road && same < 0) same = out;
        if (n < 16) options[n++] = out;
    }
    int next = -1;
    if (n == 0)
        next = reverse;
    else if (same >= 0 && (n == 1 || random.value() < 0.6f))
        next = same;
    else
        next = options[random.Range(0, n)];
    if (next < 0) return false;
    path.push_back(next);
    return true;
}

}  // namespace

// Extends the path until it reaches `previewM` beyond the current edge (or the road ends).
static void PlanAhead(const RoadGraph& g, TrafficSpawner::Impl::Agent& a, float previewM,
                      Random& random) {
    float along = 0;
    for (size_t i = 1; i < a.path.size(); ++i) along += g.edge(a.path[i]).lengthM;
    while (!a.ended && along < previewM && a.path.size() < 64) {
        if (!Extend(g, a.path, random)) {
            a.ended = true;
            break;
        }
        along += g.edge(a.path.back()).lengthM;
    }
}

static void TakeBack(TrafficSpawner::Impl& s, TrafficSpawner::Impl::Agent& a) {
    a.active = false;
    a.path.clear();
    if (!a.held.empty() || a.yielding) s.junctions.Forget(int(&a - s.agents.data()));
    a.held.clear();
    a.yielding = false;
    if (Rigidbody* rb = a.body.get()) {
        rb->isKinematic = true;
        rb->useGravity = false;
        rb->SetVelocity(Vector3(0));
        rb->SetAngularVelocity(Vector3(0));
    }
    if (TrafficVehicle* v = a.vehicle.get()) {
        v->crashed = false;
        v->speedKmh = 0;
        v->edge = -1;
        if (Light* l = v->headlight.get()) l->SetEnabled(false);
    }
    if (GameObject* o = a.object.get()) o->SetActive(false);
}

// Is a dynamic body (not traffic) within a hand of the vehicle's front or rear half, closing in?
static bool Touching(const TrafficSpawner::Impl::Agent& a, const TrafficVehicle& v,
                     const Rigidbody& own) {
    Collider* found[8];
    const Vector3 fwd = a.rot * Vector3(0, 0, 1);
    const Vector3 vel = fwd * a.speed;
    const float r = v.widthM / 2 + kContactMarginM;
    const float reach = std::max(0.f, v.lengthM / 2 - v.widthM / 2);
    for (float end : {-1.f, 1.f}) {
        const Vector3 c = a.pos + fwd * (end * reach) + Vector3(0, v.heightM / 2, 0);
        const int n = Physics::OverlapSphere(c, r, found, kDefaultRaycastLayers,
                                             QueryTriggerInteraction::Ignore);
        for (int k = 0; k < n; ++k) {
            Rigidbody* body = found[k]->attachedRigidbody();
            if (!body || body == &own || body->isKinematic) continue;
            if (body->GetComponent<TrafficVehicle>()) continue;
            const Vector3 rel = body->velocity() - vel;
            const Vector3 toUs = c - body->transform().position();
            if (glm::dot(rel, toUs) > 0.3f * glm::length(toUs)) return true;  // closing in
        }
    }
    return false;
}

// The end of the vehicle's way along path[k]: where it turns into path[k + 1].
static Vector3 CornerAt(const RoadGraph& g, const TrafficSpawner::Impl::Agent& a, size_t k) {
    if (k + 1 >= a.path.size()) return LaneOf(g, a.path[k], a.lane).b;
    return traffic::LaneCorner(g, a.path[k], LaneOn(g, a.path[k], a.lane), a.path[k + 1],
                               LaneOn(g, a.path[k + 1], a.lane));
}

// The point `distance` ahead of the vehicle along its lane (straight on past the road's end).
static Vector3 AlongAhead(const RoadGraph& g, const TrafficSpawner::Impl::Agent& a,
                          float distance) {
    Vector3 from = a.pos, to = a.target, dir = FlatUnit(a.target - a.pos);
    for (size_t k = 1;; ++k) {
        const Vector3 piece = to - from;
        const float len = glm::length(piece);
        if (len > 1e-4f) {
            if (distance <= len) return from + piece * (distance / len);
            distance -= len;
            dir = piece / len;
        }
        from = to;
        if (k >= a.path.size()) return from + dir * distance;
        to = CornerAt(g, a, k);
    }
}

// The point `distance` behind it along the way it came (straight back before its first lane).
static Vector3 AlongBehind(const RoadGraph& g, const TrafficSpawner::Impl::Agent& a,
                           float distance) {
    Vector3 points[3];
    int n = 0;
    for (int i = 0; i < a.trailCount; ++i) points[n++] = a.trail[i];
    if (n == 0 && !a.path.empty()) points[n++] = LaneOf(g, a.path.front(), a.lane).a;
    Vector3 from = a.pos, dir = -FlatUnit(a.target - a.pos);
    for (int i = 0; i < n; ++i) {
        const Vector3 piece = points[i] - from;
        const float len = glm::length(piece);
        if (len < 1e-4f) continue;
        if (distance <= len) return from + piece * (distance / len);
        distance -= len;
        dir = piece / len;
        from = points[i];
    }
    return from + dir * distance;
}

// Could the camera at `eye` see a vehicle at `p` (in front of it, within a wide cone)?
static bool InView(const Transform& eye, const Vector3& p) {
    const Vector3 to = FlatUnit(p - eye.position());
    const Vector3 fwd = FlatUnit(eye.rotation() * Vector3(0, 0, 1));
    return glm::dot(to, fwd) > 0.2f;  // about 78 degrees either side
}

// [SECTION] The step
void TrafficSpawner::FixedUpdate() {
    Impl& s = *impl_;
    const float dt = time().deltaTime;
    if (dt <= 0) return;
    Random& random = s.random;
    ++s.steps;

    if (!network) network = RoadNetwork::FindIn(world());
    RoadNetwork* net = network.get();
    if (!net || !net->graph || net->graph->edgeCount() == 0) return;
    if (s.graph != net->graph) {
        // A new map: whatever drove on the old one goes.
        for (Impl::Agent& a : s.agents)
            if (a.active) TakeBack(s, a);
        s.graph = net->graph;
        s.Index(*s.graph);
        s.junctions.Build(*s.graph);
    }
    const RoadGraph& g = *s.graph;

    if (!viewer && time().time >= s.nextViewerLookup) {
        s.nextViewerLookup = time().time + 1;  // scans every camera, once a second at most
        for (Camera* c : world().FindObjectsOfType<Camera>())
            if (c->enabled() && c->gameObject().CompareTag(viewerTag)) {
                viewer = &c->transform();
                break;
            }
    }
    Transform* eye = viewer.get();
    const bool haveEye = eye != nullptr;
    const Vector3 eyePos = haveEye ? eye->position() : Vector3(0);

    // Taking back: too far, too many, stuck, fallen or crashed and at rest out of sight.
    int active = 0;
    for (Impl::Agent& a : s.agents) {
        if (!a.active) continue;
        if (!a.object || !a.vehicle || !a.body) {  // destroyed by someone else
            a.active = false;
            s.junctions.Forget(int(&a - s.agents.data()));
            a.held.clear();
            continue;
        }
        const Vector3 p = a.crashed ? a.object->transform().position() : a.pos;
        const float far = haveEye ? FlatDistance(p, eyePos) : 0;
        const bool outOfSight = far > 120;
        bool drop = haveEye && far > despawnM;
        if (a.crashed) {
            if (p.y < a.laneY - 6 && (outOfSight || a.restSeconds > 5)) drop = true;  // fell off
            if (a.restSeconds > crashRestSeconds &&
                (outOfSight || a.restSeconds > 4 * crashRestSeconds))
                drop = true;
        } else {
            if (a.stillSeconds > stuckSeconds && outOfSight) drop = true;
            // Held up by a vehicle that stands across its way or facing it (a stand-off where
            // each waits for the other): it gives up once out of the camera's view, and after
            // stuckSeconds even in view, so nobody waits for ever. Behind a vehicle parked in its
            // lane it queues, as behind traffic.
            if (a.heldSeconds > heldSeconds && (outOfSight || (eye && !InView(*eye, p))))
                drop = true;
            if (a.heldSeconds > stuckSeconds) drop = true;
            if (a.ended && a.path.size() <= 1 && glm::length(a.target - a.pos) < 0.5f) drop = true;
        }
        if (drop)
            TakeBack(s, a);
        else
            ++active;
    }
    // Too many: the farthest go first.
    while (active > vehicleCount) {
        Impl::Agent* worst = nullptr;
        float worstD = -1;
        for (Impl::Agent& a : s.agents)
            if (a.active) {
                float d = haveEye ? FlatDistance(a.pos, eyePos) : 0;
                if (d > worstD) worstD = d, worst = &a;
            }
        if (!worst) break;
        TakeBack(s, *worst);
        --active;
    }

    // Spawning around the viewer, out of sight.
    if (haveEye && active < vehicleCount && !models.empty()) {
        s.candidates.clear();
        const int r = int(std::ceil(spawnMaxM / kCellM));
        const int cx = CellOf(eyePos.x), cz = CellOf(eyePos.z);
        for (int dz = -r; dz <= r; ++dz)
            for (int dx = -r; dx <= r; ++dx) {
                auto it = s.cells.find(CellKey(cx + dx, cz + dz));
                if (it == s.cells.end()) continue;
                for (int e : it->second) {
                    const RoadEdge& E = g.edge(e);
                    const Vector3 m = 0.5f * (g.node(E.from).position + g.node(E.to).position);
                    const float d = FlatDistance(m, eyePos);
                    if (d >= spawnMinM && d <= spawnMaxM) s.candidates.push_back(e);
                }
            }
        int spawned = 0;
        for (int attempt = 0; attempt < 4 * spawnsPerStep && spawned < spawnsPerStep &&
                              active < vehicleCount && !s.candidates.empty();
             ++attempt) {
            const int e = s.candidates[size_t(random.Range(0, int(s.candidates.size())))];
            const int lane = random.Range(0, std::max(1, g.edge(e).laneCount));
            const LaneEnds ends = LaneOf(g, e, lane);
            const float t = random.Range(0.1f, 0.9f);
            const Vector3 at = ends.a + (ends.b - ends.a) * t;
            // Room: nobody within 10 m, nobody on the same lane of the road within 40 m.
            bool free = true;
            const RoadEdge& E = g.edge(e);
            const Vector3 dirE = ends.b - ends.a;
            for (const Impl::Agent& o : s.agents) {
                if (!o.active) continue;
                const Vector3 op = o.crashed && o.object ? o.object->transform().position() : o.pos;
                const float d = glm::distance(op, at);
                if (d >= 40) continue;
                bool sameLane = o.crashed || o.path.empty();
                if (!sameLane) {
                    const int oe = o.path.front();
                    const RoadEdge& OE = g.edge(oe);
                    sameLane =
                        OE.road == E.road && LaneOn(g, oe, o.lane) == LaneOn(g, e, lane) &&
                        glm::dot(g.node(OE.to).position - g.node(OE.from).position, dirE) > 0;
                }
                if (d < 10 || sameLane) {
                    free = false;
                    break;
                }
            }
            if (!free) continue;
            // Never inside a junction, nor too near its stop line to stop for it.
            if (s.junctions.IsJunction(E.to) &&
                FlatDistance(at, g.node(E.to).position) < s.junctions.ClearanceM(E.to) + 25)
                continue;
            if (s.junctions.IsJunction(E.from) &&
                FlatDistance(at, g.node(E.from).position) < s.junctions.ClearanceM(E.from) + 10)
                continue;
            if (Physics::CheckSphere(at + Vector3(0, 1.6f, 0), 1.2f, kDefaultRaycastLayers,
                                     QueryTriggerInteraction::Ignore))
                continue;  // something solid stands there
            // The model, by weight.
            float total = 0;
            for (const TrafficModel& m : models) total += std::max(0.f, m.weight);
            float pick = random.Range(0.f, total);
            int model = 0;
            for (int i = 0; i < int(models.size()); ++i) {
                pick -= std::max(0.f, models[size_t(i)].weight);
                if (pick <= 0) {
                    model = i;
                    break;
                }
            }
            if (!models[size_t(model)].prefab) continue;
            // A parked one of that model, or a new one.
            int index = -1;
            for (int i = 0; i < int(s.agents.size()); ++i)
                if (!s.agents[size_t(i)].active && s.agents[size_t(i)].model == model &&
                    s.agents[size_t(i)].object) {
                    index = i;
                    break;
                }
            const Quaternion facing = FacingOf(ends.b - ends.a);
            if (index < 0) {
                GameObject* go = world().Instantiate(models[size_t(model)].prefab, at, facing);
                if (!go) continue;
                auto* v = go->GetComponent<TrafficVehicle>();
                if (!v) {
                    if (!s.warnedModel)
                        Log::Warning("[TRAFFIC] model '" + models[size_t(model)].prefab.name +
                                     "' has no TrafficVehicle on its root; using a car's size");
                    s.warnedModel = true;
                    v = go->AddComponent<TrafficVehicle>();
                }
                go->tag = trafficTag;
                auto* rb = go->AddComponent<Rigidbody>();
                rb->isKinematic = true;
                rb->useGravity = false;
                rb->mass = v->massKg;
                rb->interpolation = RigidbodyInterpolation::Interpolate;
                auto* box = go->AddComponent<BoxCollider>();
                box->size = {v->widthM, v->heightM, v->lengthM};
                box->center = {0, v->heightM / 2 + 0.05f, 0};
                box->friction = 0.5f;
                Impl::Agent fresh;
                fresh.object = go;
                fresh.vehicle = v;
                fresh.body = rb;
                fresh.model = model;
                s.agents.push_back(std::move(fresh));
                index = int(s.agents.size()) - 1;
                s.nextOnEdge.resize(s.agents.size(), -1);
            } else {
                GameObject* go = s.agents[size_t(index)].object.get();
                go->transform().SetPositionAndRotation(at, facing);
                go->SetActive(true);
            }
            Impl::Agent& a = s.agents[size_t(index)];
            TrafficVehicle* v = a.vehicle.get();
            v->spawner_ = this;
            v->agent_ = index;
            v->crashed = false;
            a.active = true;
            a.crashed = a.ended = false;
            a.path.assign(1, e);
            a.lane = lane;
            a.pos = at;
            a.target = ends.b;
            a.rot = facing;
            a.factor = random.Range(speedFactorMin, speedFactorMax);
            a.speed = std::min(v->maxSpeedKmh, g.edge(e).speedLimitKmh) / 3.6f * a.factor * 0.8f;
            a.obstacleGap = kNothingAhead;
            a.obstacleName.clear();
            a.nextScan = time().time;  // look at once
            a.stillSeconds = a.restSeconds = a.heldSeconds = 0;
            a.shownRear = -1;
            a.braking = false;
            a.odometer = 0;
            a.trailCount = 0;
            a.held.clear();
            a.yielding = false;
            PlanAhead(g, a, 120, random);
            a.target = CornerAt(g, a, 0);
            ++active;
            ++spawned;
        }
    }

    // The lane lists: who drives on which edge, and how far each one has to go on it.
    for (int e : s.touched) s.edgeHead[size_t(e)] = -1;
    s.touched.clear();
    s.nextOnEdge.resize(s.agents.size(), -1);
    for (int i = 0; i < int(s.agents.size()); ++i) {
        Impl::Agent& a = s.agents[size_t(i)];
        if (!a.active || a.crashed || a.path.empty()) continue;
        a.remaining = glm::length(a.target - a.pos);
        const int e = a.path.front();
        if (s.edgeHead[size_t(e)] < 0) s.touched.push_back(e);
        s.nextOnEdge[size_t(i)] = s.edgeHead[size_t(e)];
        s.edgeHead[size_t(e)] = i;
    }

    const float b = comfortableBrakeMs2;
    for (int i = 0; i < int(s.agents.size()); ++i) {
        Impl::Agent& a = s.agents[size_t(i)];
        if (!a.active) continue;
        TrafficVehicle& v = *a.vehicle;
        Rigidbody& rb = *a.body;
        if (a.crashed) {
            const float sp = rb.speed();
            v.speedKmh = sp * 3.6f;
            a.restSeconds = sp < 0.3f ? a.restSeconds + dt : 0;
            v.braking = false;
            continue;
        }
        // Near the viewer (where the player drives), a body about to run into this one hands it
        // to the physics a step before the contact: a kinematic body would stop the other dead
        // like a wall, a dynamic one takes its share of the impact by its mass.
        if (haveEye && FlatDistance(a.pos, eyePos) < kContactWatchM && Touching(a, v, rb)) {
            OnVehicleContact(v, Collision{});
            continue;
        }
        const float vmax = v.maxSpeedKmh / 3.6f;
        const float preview = std::clamp(a.speed * a.speed / (2 * b) + 50, 60.f, 220.f);
        PlanAhead(g, a, preview, random);
        a.target = CornerAt(g, a, 0);  // the turn ahead is known once the path reaches past it

        // [SECTION] Looking ahead (traffic on the lane, curves, the end of the road)
        const float myHalf = v.lengthM / 2;
        float leaderGap = kNothingAhead, leaderSpeed = 0;
        float allowed = std::min(vmax, g.edge(a.path[0]).speedLimitKmh / 3.6f * a.factor);
        float planBrake = 0;        // m/s2 the curves and limits ahead ask for
        float along = a.remaining;  // to the start of path[k]
        Vector3 prevDir = FlatUnit(a.target - a.pos);
        struct Crossing {
            size_t k;     // path[k] leaves the junction
            float along;  // from the vehicle's centre to the junction's node
        };
        Crossing crossings[4];
        int crossingCount = 0;
        for (size_t k = 0; k < a.path.size() && along - a.remaining < preview + 10; ++k) {
            const int e = a.path[k];
            const RoadEdge& E = g.edge(e);
            const int myLane = LaneOn(g, e, a.lane);
            if (k > 0 && crossingCount < 4 && s.junctions.IsJunction(E.from))
                crossings[crossingCount++] = {k, along};
            if (k > 0) {
                const Vector3 dir = FlatUnit(g.node(E.to).position - g.node(E.from).position);
                const float turn = std::acos(std::clamp(glm::dot(prevDir, dir), -1.f, 1.f));
                const float len = 0.5f * (g.edge(a.path[k - 1]).lengthM + E.lengthM);
                const float dist = along;
                float corner = std::min(vmax, E.speedLimitKmh / 3.6f * a.factor);
                if (turn > 1e-3f)
                    corner =
                        std::min(corner, std::sqrt(curveLateralMs2 * std::max(len, 2.f) / turn));
                corner = std::max(corner, 2.5f);  // a hairpin is still taken at walking pace
                // The steady braking that reaches the corner's speed at the corner.
                if (a.speed > corner)
                    planBrake = std::max(planBrake, (a.speed * a.speed - corner * corner) /
                                                        (2 * std::max(dist - myHalf, 0.5f)));
                prevDir = dir;
            }
            if (leaderGap >= kNothingAhead)
                for (int j = s.edgeHead[size_t(e)]; j >= 0; j = s.nextOnEdge[size_t(j)]) {
                    if (j == i) continue;
                    const Impl::Agent& o = s.agents[size_t(j)];
                    if (LaneOn(g, e, o.lane) != myLane) continue;
                    float ahead;
                    if (k == 0) {
                        if (o.remaining >= a.remaining) continue;  // behind or beside
                        ahead = a.remaining - o.remaining;
                    } else {
                        ahead = along + (E.lengthM - o.remaining);
                    }
                    const float gap = ahead - myHalf - o.vehicle->lengthM / 2;
                    if (gap < leaderGap) leaderGap = gap, leaderSpeed = o.speed;
                }
            if (k > 0) along += E.lengthM;
        }
        if (a.ended) {
            // The road ends: stop at its end (then the vehicle is taken back).
            float endGap = along + 1.5f - myHalf;
            if (endGap < leaderGap) leaderGap = endGap, leaderSpeed = 0;
        }

        // Junctions ahead: the way through each is asked for in time to stop at its stop line,
        // and only once there is room beyond it (a vehicle never waits inside a junction for a
        // queue to move). Refused, it stands at the stop line.
        a.yielding = false;
        for (int c = 0; c < crossingCount; ++c) {
            const size_t k = crossings[c].k;
            const int node = g.edge(a.path[k]).from;
            if (std::any_of(a.held.begin(), a.held.end(),
                            [&](const Impl::Agent::Held& h) { return h.node == node; }))
                continue;
            const float clear = s.junctions.ClearanceM(node);
            const float toNode = crossings[c].along;
            const float stopGap = toNode - clear - myHalf;          // front bumper to the stop line
            if (stopGap > a.speed * a.speed / (2 * b) + 12) break;  // not yet
            const bool inside = stopGap < -1;  // spawned or pushed past it: it drives out
            const float through = toNode - myHalf + clear + v.lengthM + minGapM;
            const bool room = inside || leaderGap >= through || leaderSpeed > 2;
            const traffic::JunctionMove move =
                s.junctions.MoveOf(g, i, a.path[k - 1], LaneOn(g, a.path[k - 1], a.lane), a.path[k],
                                   LaneOn(g, a.path[k], a.lane), v.widthM / 2);
            if (room && (s.junctions.Request(node, move, s.steps, time().time) || inside)) {
                if (inside) s.junctions.Hold(node, move);
                a.held.push_back({node, a.odometer + toNode + clear + myHalf + 1});
                continue;
            }
            // It stands half a metre short of the line (the car following keeps minGapM).
            const float wait = std::max(stopGap + minGapM - 0.5f, 0.f);
            if (wait < leaderGap) leaderGap = wait, leaderSpeed = 0, a.yielding = true;
            break;
        }

        // [SECTION] Rays along the lane
        if (time().time >= a.nextScan) {
            a.nextScan = time().time + scanIntervalS;
            const float scanM = std::clamp(a.speed * a.speed / (2 * b) + 25, 25.f, 130.f);
            a.obstacleGap = kNothingAhead;
            a.obstacleName.clear();
            a.obstacleAcross = false;
            const Vector3 fwd = FlatUnit(a.target - a.pos);
            Vector3 from = a.pos + fwd * (myHalf + 0.15f);
            float covered = 0;
            size_t k = 0;
            // Points of the lane ahead: the end of each edge's lane.
            auto pointAt = [&](size_t idx) { return idx == 0 ? a.target : CornerAt(g, a, idx); };
            // Lane points behind the front bumper (a long body overhangs its edge) are passed.
            while (k + 1 < a.path.size() && glm::dot(pointAt(k) - from, fwd) < 1.f) ++k;
            for (int piece = 0; piece < kMaxRayPieces && covered < scanM && k < a.path.size();
                 ++piece) {
                // The farthest lane point whose chord stays within the lane.
                size_t end = k;
                Vector3 to = pointAt(k);
                float len = glm::length(to - from);
                while (end + 1 < a.path.size() && covered + len < scanM) {
                    const Vector3 cand = pointAt(end + 1);
                    const Vector3 chord = cand - from;
                    const float cl = glm::length(chord);
                    if (cl < 1e-3f) break;
                    bool straight = true;
                    for (size_t m = k; m <= end && straight; ++m) {
                        const Vector3 q = pointAt(m) - from;
                        const float t = glm::dot(q, chord) / (cl * cl);
                        const Vector3 off = q - chord * std::clamp(t, 0.f, 1.f);
                        straight = glm::length(Vector2(off.x, off.z)) < kChordToleranceM;
                    }
                    if (!straight) break;
                    ++end;
                    to = cand;
                    len = cl;
                }
                if (len < 0.05f) {
                    k = end + 1;
                    continue;
                }
                len = std::min(len, scanM - covered);
                const Vector3 dir = glm::normalize(to - from);
                bool hit = false;
                for (float h : kRayHeightsM) {
                    RaycastHit rh;
                    if (!Physics::Raycast(from + Vector3(0, h, 0), dir, rh, len,
                                          kDefaultRaycastLayers, QueryTriggerInteraction::Ignore))
                        continue;
                    if (rh.normal.y > 0.7f) continue;  // the road or the ground rising ahead
                    Rigidbody* body = rh.rigidbody();
                    if (body == &rb) continue;
                    const float gap = covered + rh.distance;
                    if (gap < a.obstacleGap) {
                        a.obstacleGap = gap;
                        a.obstacleSpeed = body ? std::max(0.f, glm::dot(body->velocity(), dir)) : 0;
                        GameObject* what = body ? &body->gameObject() : &rh.collider->gameObject();
                        a.obstacleName = what->CompareTag(trafficTag) ? "" : what->name;
                        a.obstacleAcross =
                            body && !body->isKinematic &&
                            glm::dot(FlatUnit(body->transform().rotation() * Vector3(0, 0, 1)),
                                     FlatUnit(dir)) < 0.7f;
                        hit = true;
                    }
                }
                if (hit) break;
                covered += len;
                from = to;
                k = end + 1;
            }
        } else if (a.obstacleGap < kNothingAhead) {
            a.obstacleGap -= (a.speed - a.obstacleSpeed) * dt;
        }
        float gap = leaderGap, other = leaderSpeed;
        if (a.obstacleGap < gap) gap = a.obstacleGap, other = a.obstacleSpeed;

        // The Intelligent Driver Model: towards `allowed`, keeping the time gap.
        const float acc0 = v.accelerationMs2;
        const float vv = a.speed;
        float acc = acc0 * (1 - std::pow(vv / std::max(allowed, 0.5f), 4.f));
        if (gap < kNothingAhead) {
            const float sStar =
                minGapM +
                std::max(0.f, vv * timeGapS + vv * (vv - other) / (2 * std::sqrt(acc0 * b)));
            const float sGap = std::max(gap, 0.1f);
            acc -= acc0 * (sStar / sGap) * (sStar / sGap);
        }
        // Curves and lower limits ahead: brake steadily once it takes a fair part of the
        // comfortable braking, never speed up meanwhile.
        if (planBrake > 0.5f * b)
            acc = std::min(acc, -planBrake);
        else if (planBrake > 0.25f * b)
            acc = std::min(acc, 0.f);
        acc = std::clamp(acc, -maxBrakeMs2, acc0);
        float speed = std::max(0.f, vv + acc * dt);
        if (gap < 0.5f) speed = 0;  // touching distance: stand
        a.speed = speed;
        a.stillSeconds = speed < 0.1f ? a.stillSeconds + dt : 0;
        const bool heldBySolid = a.obstacleGap < kNothingAhead && a.obstacleGap <= leaderGap &&
                                 a.obstacleSpeed < 0.3f && !a.obstacleName.empty() &&
                                 a.obstacleAcross;
        a.heldSeconds = speed < 0.1f && heldBySolid ? a.heldSeconds + dt : 0;
        if (!a.braking && (acc < -0.8f || (speed < 0.2f && gap < 30)))
            a.braking = true;
        else if (a.braking && acc > -0.3f && !(speed < 0.2f && gap < 30))
            a.braking = false;

        // Moving along the lane: never a jump, at most to the end of the lane ahead.
        float ds = speed * dt;
        a.odometer += ds;
        std::erase_if(a.held, [&](const Impl::Agent::Held& h) {
            if (a.odometer < h.leaveAt) return false;
            s.junctions.Release(h.node, i);
            return true;
        });
        while (ds > 0) {
            const Vector3 toTarget = a.target - a.pos;
            const float left = glm::length(toTarget);
            if (ds < left) {
                a.pos += toTarget * (ds / left);
                break;
            }
            a.pos = a.target;
            ds -= left;
            if (a.path.size() <= 1) break;  // the road ends here
            a.path.erase(a.path.begin());
            a.trail[1] = a.trail[0];
            a.trail[0] = a.target;
            a.trailCount = std::min(a.trailCount + 1, 2);
            a.target = CornerAt(g, a, 0);
        }
        // The body spans its lane from the point half its length behind to the point half its
        // length ahead, as its axles would: through a corner it cuts the inside a little and
        // turns with the distance driven, and its nose never swings out over the other lanes.
        const Vector3 nose = AlongAhead(g, a, myHalf), tail = AlongBehind(g, a, myHalf);
        const Vector3 centre = 0.5f * (nose + tail);
        if (glm::length(nose - tail) > 0.05f) a.rot = FacingOf(nose - tail);
        a.laneY = a.pos.y;
        rb.MovePosition(centre);
        rb.MoveRotation(a.rot);

        v.speedKmh = speed * 3.6f;
        v.braking = a.braking;
        v.edge = a.path.front();
        v.lane = LaneOn(g, v.edge, a.lane);
        v.gapM = gap;
        v.blockedBy = a.obstacleGap <= leaderGap ? a.obstacleName : "";
        v.yielding = a.yielding;
    }
}

void TrafficSpawner::OnVehicleContact(TrafficVehicle& vehicle, const Collision&) {
    if (vehicle.agent_ < 0 || vehicle.agent_ >= int(impl_->agents.size())) return;
    Impl::Agent& a = impl_->agents[size_t(vehicle.agent_)];
    if (!a.active || a.crashed) return;
    // The physics takes over: it keeps the speed of its last step and slides to rest.
    a.crashed = true;
    a.restSeconds = 0;
    a.braking = false;
    impl_->junctions.Forget(vehicle.agent_);
    a.held.clear();
    a.yielding = false;
    vehicle.yielding = false;
    vehicle.crashed = true;
    if (Rigidbody* rb = a.body.get()) {
        rb->mass = vehicle.massKg;
        rb->isKinematic = false;
        rb->useGravity = true;
        rb->angularDrag = 0.5f;
    }
}

// [SECTION] Lamps
void TrafficSpawner::Update() {
    Impl& s = *impl_;
    const bool dirty = s.lampsDirty;
    s.lampsDirty = false;
    for (Impl::Agent& a : s.agents) {
        if (!a.active || !a.vehicle) continue;
        const int want = a.braking ? 2 : headlights ? 1 : 0;
        if (want == a.shownRear && !dirty) continue;
        a.shownRear = want;
        const std::shared_ptr<Material>& paint = want == 2   ? lampPaints.rearBrake
                                                 : want == 1 ? lampPaints.rearNight
                                                             : lampPaints.rearOff;
        if (!paint) continue;
        for (Ref<MeshRenderer>& r : a.vehicle->rearLamps)
            if (MeshRenderer* mr = r.get()) mr->SetSharedMaterial(paint);
    }
    // Real lights for the nearest few at night; the rest glow only.
    if (time().time < s.nextLightPick && !dirty) return;
    s.nextLightPick = time().time + 0.5;
    Transform* eye = viewer.get();
    const Vector3 eyePos = eye ? eye->position() : Vector3(0);
    struct Near {
        float d;
        Light* light;
    };
    std::vector<Near> near;
    for (Impl::Agent& a : s.agents) {
        if (!a.active || !a.vehicle) continue;
        Light* l = a.vehicle->headlight.get();
        if (!l) continue;
        const float d = eye ? FlatDistance(a.pos, eyePos) : 0;
        if (headlights && !a.crashed && d < headlightRangeM)
            near.push_back({d, l});
        else if (l->enabled())
            l->SetEnabled(false);
    }
    std::sort(near.begin(), near.end(), [](const Near& x, const Near& y) { return x.d < y.d; });
    for (size_t i = 0; i < near.size(); ++i) {
        const bool on = int(i) < headlightLights;
        if (near[i].light->enabled() != on) near[i].light->SetEnabled(on);
    }
}

}  // namespace boleia
