// offline_frame: what a frame of the offline world costs. A truck pulling a loaded trailer
// drives a highway of the map through its own inputs (throttle, brake, steering) on real
// physics, with the sky calendar running and the default traffic (10 vehicles) around it.
// First headless: main-thread CPU time per frame of the simulation. Then offscreen with the
// renderer: draw calls and CPU time of the driving view from behind the truck, and
// screenshots at noon, at dusk and at night (PNG files in the folder given as the first argument,
// default ./offline_frame_shots). Last line: the headline.
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "../bench_common.h"
#include "content/map/MapBuilder.h"
#include "content/map/MapLayout.h"
#include "content/vehicles/VehicleModels.h"
#include "content/vehicles/VehicleTemplates.h"
#include "platform/core/log.h"
#include "platform/render/camera.h"
#include "platform/render/capture.h"
#include "platform/render/mesh_builder.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/renderer3d.h"
#include "platform/render/window.h"
#include "platform/roads/polyline.h"
#include "platform/sky/sky.h"
#include "platform/traffic/traffic.h"
#include "road/MapDetailCulling.h"
#include "road/RoadSign.h"

using namespace boleia;
using bench::ThreadMs;

namespace {

// Drives the truck along `lane` as a careful driver would: look ahead, ease off in curves.
class LaneDriver {
public:
    // The lane is the driver's own copy, but the truck is held by reference, so the controller has
    // to outlive the driver. The lane needs at least two points, because the first target is index
    // 1.
    LaneDriver(std::vector<Vector3> lane, VehicleController& truck)
        : lane_(std::move(lane)), truck_(truck) {
        truck_.externalInputs = true;
    }
    // Run this once before each world frame. It reads the pose the last frame left and writes
    // steering, throttle and brake for the next one, keeping nothing between calls but the target
    // index and the worst offset.
    void Drive() {
        const Vector3 pos = truck_.transform().position();
        // The look-ahead grows with speed: 12 m at rest, 32 m at 80 km/h. The target only moves
        // forward and stops at the last point, so lane_[next_] stays in range after the lane has
        // run out.
        while (next_ + 1 < lane_.size() &&
               glm::length(Flat(lane_[next_] - pos)) < 12 + truck_.speed * 0.25f)
            ++next_;
        // Both vectors are flattened so that a slope cannot change the steering angle. They need
        // no normalising: atan2 uses the ratio of cross to dot, and their lengths cancel.
        const Vector3 fwd = Flat(truck_.transform().forward());
        const Vector3 to = Flat(lane_[next_] - pos);
        float angle = std::atan2(glm::cross(fwd, to).y, glm::dot(fwd, to));  // + to the right
        // Full lock is reached at 0.4 rad, about 23 degrees off the target. Smaller angles steer
        // in proportion, so 0.1 rad gives 0.25.
        truck_.steerInput = std::clamp(angle * 2.5f, -1.f, 1.f);
        // The wanted speed is 80 with the target dead ahead, 68 at 0.1 rad, and never below 40,
        // which is reached at a third of a radian.
        const float want = 80 - std::min(40.f, std::abs(angle) * 120);
        const float err = want - truck_.speed;
        // One signed error feeds both pedals, so they are never pressed together. At 76 with 80
        // wanted, throttle is 0.6 and brake 0; at 85 with 80 wanted, throttle is 0 and brake 0.5.
        truck_.gasInput = truck_.throttleInput = std::clamp(err * 0.15f, 0.f, 1.f);
        truck_.brakeInput = std::clamp(-err * 0.1f, 0.f, 1.f);
        // Only the points around the target are measured, from 20 behind it to one ahead: with
        // next_ at 50 that is points 30 to 51. The cost stays the same on a long lane, and a
        // distant stretch that passes close by cannot hide an offset.
        const size_t from = next_ > 20 ? next_ - 20 : 0;
        const std::span<const Vector3> near(lane_.data() + from,
                                            std::min(lane_.size(), next_ + 2) - from);
        worstOffsetM = std::max(worstOffsetM, roads::HorizontalDistanceToPolyline(near, pos));
    }
    // True once the last point is the target, which happens a look-ahead distance before the truck
    // gets there.
    bool finished() const { return next_ + 1 >= lane_.size(); }
    // The maximum over every Drive call since construction, so it includes the settling frames
    // before the measured ones.
    float worstOffsetM = 0;

private:
    static Vector3 Flat(Vector3 v) { return {v.x, 0, v.z}; }
    std::vector<Vector3> lane_;
    VehicleController& truck_;
    // Starts at 1 because BuildOffline puts the truck on point 0 of the lane it hands over.
    size_t next_ = 1;
};

std::shared_ptr<Material> Paint(Color c) {
    auto m = Material::Create("Standard");
    m->SetColor(c);
    m->SetFloat("_Smoothness", 0.5f);
    return m;
}

// The definition's boxes and wheels drawn plainly: enough to see the truck in the shots.
content::VisualBuilder PlainVisual(Color body) {
    // Captured by value below, so the materials live as long as the builder does, and the parts of
    // each vehicle built with it share them.
    auto paint = Paint(body), tyre = Paint({0.05f, 0.05f, 0.05f, 1});
    return [paint, tyre](GameObject& root, const content::VehicleDefinition& def) {
        World& world = root.world();
        for (const content::BoxPart& b : def.boxes) {
            GameObject* go = world.CreateObject("Shape", &root.transform());
            go->AddComponent<MeshFilter>()->mesh = MeshBuilder::Box(b.size, b.center);
            go->AddComponent<MeshRenderer>()->sharedMaterials = {paint};
        }
        // Expects Wheels, then one child per wheel, then Model. A vehicle without one of these
        // levels simply gets no drawn wheel there.
        if (Transform* wheels = root.transform().Find("Wheels"))
            for (Transform* w : wheels->children())
                if (Transform* model = w->Find("Model")) {
                    model->gameObject().AddComponent<MeshFilter>()->mesh =
                        MeshBuilder::Wheel(def.wheelRadius, 0.4f, 16);
                    model->gameObject().AddComponent<MeshRenderer>()->sharedMaterials = {tyre};
                }
    };
}

// Truck and calendar belong to the World, and the driver keeps a reference to the truck. Declare a
// Rig after its World, as main does, so that it is destroyed first.
struct Rig {
    VehicleController* truck = nullptr;
    std::unique_ptr<LaneDriver> driver;
    SkyCalendar* calendar = nullptr;
};

// Fills both the world and the rig, and returns false if the map, a vehicle definition, the
// calendar or the coupling is not available. The world may be half built by then, so the caller
// has to drop it.
bool BuildOffline(World& world, Rig& rig, bool visuals) {
    auto data = content::LoadDefaultMapData();
    content::MapLayout layout;
    std::string error;
    if (!data || !content::BuildMapLayout(*data, layout, error)) return false;
    content::AddMapWorld(world);
    // The lookup has to follow AddMapWorld, as the world passed in starts out empty.
    rig.calendar = world.FindObjectOfType<SkyCalendar>();
    auto tractor = content::FindVehicleDefinition("tractor_unit");
    auto semi = content::FindVehicleDefinition("semi_trailer_3axle");
    if (!tractor || !semi || !rig.calendar) return false;
    const bench::HighwayLane right = bench::RightLane(layout);
    std::printf("highway %s, %.1f km of scene (%.0f game km), right lane %.1f m off centre\n",
                right.highway->id.c_str(), right.highway->lengthM / 1000,
                right.highway->lengthM / 1000 * layout.kmScale, right.offsetM);
    const std::vector<Vector3>& lane = right.points;
    // Starts 30 points in, or at the last but one point of a shorter lane, so that start + 1
    // exists for the direction. A lane of 20 points starts at 18.
    const size_t start = std::min<size_t>(30, lane.size() - 2);
    const Vector3 at = lane[start] + Vector3(0, 0.3f, 0);
    const Vector3 dir = glm::normalize(lane[start + 1] - lane[start]);
    // Yaw only, so the truck is placed level even where the lane climbs. A direction of (1, 0, 0)
    // gives 90 degrees about Y, which turns +Z onto +X.
    const Quaternion rot = glm::angleAxis(std::atan2(dir.x, dir.z), Vector3(0, 1, 0));
    // Headless, the game's own models: every truck system they carry (moving parts, engine
    // sounds, fan, mirrors, lines to the trailer, mud flaps) runs in the simulation figure.
    Prefab truckPrefab =
        content::MakeVehiclePrefab(*tractor, visuals ? PlainVisual({0.75f, 0.12f, 0.10f, 1})
                                                     : content::MakeVehicleVisual("tractor"));
    Prefab trailerPrefab =
        content::MakeTrailerPrefab(*semi, 20000,
                                   visuals ? PlainVisual({0.85f, 0.85f, 0.82f, 1})
                                           : content::MakeVehicleVisual("semitrailer"));
    GameObject* t = world.Instantiate(truckPrefab, at, rot);
    // The trailer stands 8 m back along the lane with the truck's rotation, so the two are already
    // in line when they are coupled below.
    GameObject* r = world.Instantiate(trailerPrefab, at - dir * 8.f, rot);
    rig.truck = t->GetComponent<VehicleController>();
    if (!content::CoupleTrailer(*rig.truck, *r->GetComponent<VehicleTrailer>())) return false;
    // The lane is cut at the spawn point and copied, since the layout that holds the original ends
    // with this function.
    rig.driver = std::make_unique<LaneDriver>(
        std::vector<Vector3>(lane.begin() + long(start), lane.end()), *rig.truck);
    // The traffic a player has by default (TrafficManager's 10), around the truck.
    if (auto* traffic = world.FindObjectOfType<TrafficSpawner>()) {
        // This holds for the headless run; in the driving view main points the viewer at the
        // camera instead.
        traffic->viewer = &rig.truck->transform();
        traffic->SetVehicleCount(10);
    }
    return true;
}

// Inputs come before the frame, so each simulated step uses steering worked out from the current
// pose and not from the one before it.
void Step(World& world, Rig& rig) {
    rig.driver->Drive();
    world.Frame(0.02f);
}

}  // namespace

int main(int argc, char** argv) {
    Log::SetPrintLevel(LogLevel::Warning);
    const std::filesystem::path shots = argc > 1 ? argv[1] : "offline_frame_shots";

    // [SECTION] Simulation, headless
    double simMs = -1;
    {
        // The block destroys this world before the drawn one is built, so the second world's
        // objects add nothing to this figure.
        World world;
        Rig rig;
        if (!BuildOffline(world, rig, false)) {
            std::printf("offline_frame: could not build the offline world\n");
            return 1;
        }
        // Not zero, so the moving sky is part of the cost. The driving view sets 0 instead, to
        // hold the hour of each shot.
        rig.calendar->minutesPerSecond = 2;
        for (int i = 0; i < 300; ++i) Step(world, rig);  // settle and get up to speed
        const int frames = 1500;
        const double t0 = ThreadMs();
        for (int i = 0; i < frames && !rig.driver->finished(); ++i) Step(world, rig);
        simMs = (ThreadMs() - t0) / frames;
        std::printf(
            "simulation: %d frames of 0.02 s, truck at %.0f km/h, worst %.2f m off the lane "
            "centre\n",
            frames, rig.truck->speed, rig.driver->worstOffsetM);
        std::printf("%-34s %8.3f ms\n", "simulation per frame (CPU)", simMs);
    }

    // [SECTION] Driving view, offscreen
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    render::WindowOptions options;
    options.width = 1280, options.height = 720, options.vsync = false;
    std::string error;
    auto window = render::Window::Open(options, &error);
    // No window is not an error: the driving view is skipped, and the headline still prints with
    // exit code 0.
    if (!window) {
        std::printf("driving view: no GL context here (%s)\n", error.c_str());
    } else {
        World world;
        Renderer3D* renderer = Renderer3D::Attach(world, window.get());
        Rig rig;
        if (!BuildOffline(world, rig, true)) return 1;
        GameObject* camGo = world.CreateObject("MainCamera");
        camGo->tag = "MainCamera";
        auto* cam = camGo->AddComponent<Camera>();
        cam->farClipPlane = 1500;
        cam->nearClipPlane = 0.5f;
        if (auto* traffic = world.FindObjectOfType<TrafficSpawner>())
            traffic->viewer = &camGo->transform();  // as in the game: lights near the camera
        // Places the camera 34 m behind and 9 m above the truck, looking at a point 10 m ahead and
        // 2 m up, about 9 degrees downwards. `back` holds the flattened forward direction, hence
        // the minus; flattening keeps hills from tipping the camera.
        auto follow = [&] {
            Transform& t = rig.truck->transform();
            Vector3 back = Vector3(t.forward().x, 0, t.forward().z);
            back = glm::normalize(back);
            camGo->transform().localPosition = t.position() - back * 34.f + Vector3(0, 9.f, 0);
            camGo->transform().LookAt(t.position() + back * 10.f + Vector3(0, 2.f, 0));
        };
        std::filesystem::create_directories(shots);
        struct Shot {
            const char* name;
            int hour, minute;
        };
        double renderMs = 0;
        int frames = 0;
        RenderStats stats;
        for (Shot s : {Shot{"noon", 12, 0}, Shot{"dusk", 18, 25}, Shot{"night", 21, 0}}) {
            rig.calendar->minutesPerSecond = 0;
            rig.calendar->SetTime(s.hour, s.minute);
            // The first 20 frames after each change of hour are left out, so the three shots give
            // 300 measured frames. The camera is placed before the clock is read and is not
            // counted.
            for (int i = 0; i < 120; ++i) {
                follow();
                const double t0 = ThreadMs();
                Step(world, rig);
                if (i >= 20) renderMs += ThreadMs() - t0, ++frames;
            }
            // One more frame, untimed, so that the printed statistics and the screenshot describe
            // the same picture with the camera at its latest place.
            follow();
            rig.driver->Drive();
            world.Frame(0.02f);
            stats = renderer->stats();
            std::printf(
                "%s: %d draw calls, %lld triangles, %d instanced batches, %d visible / %d culled "
                "renderers\n",
                s.name, stats.drawCalls, (long long)stats.triangles, stats.instancedBatches,
                stats.visibleRenderers, stats.culledRenderers);
            const auto file = shots / (std::string("highway_") + s.name + ".png");
            if (!render::CaptureScreenPNG(file, window->Width(), window->Height(), &error))
                std::printf("screenshot failed: %s\n", error.c_str());
            else
                std::printf("screenshot: %s\n", file.c_str());
            // Presented only after the capture, because a buffer swap can leave the back buffer
            // undefined.
            window->Present();
        }
        // A road sign as a driver reads it, and a city from its edge, at noon.
        rig.calendar->SetTime(12, 0);
        // Runs three frames from a fixed eye and saves the picture. Drive is not called here, so
        // nothing new is written to the truck's inputs while the world moves on by 0.06 s.
        auto look = [&](const char* name, Vector3 eye, Vector3 at) {
            camGo->transform().localPosition = eye;
            camGo->transform().LookAt(at);
            for (int i = 0; i < 3; ++i) world.Frame(0.02f);
            const auto file = shots / (std::string(name) + ".png");
            if (render::CaptureScreenPNG(file, window->Width(), window->Height(), &error))
                std::printf("screenshot: %s\n", file.c_str());
            window->Present();
        };
        if (auto signs = world.FindObjectsOfType<RoadSign>(true); !signs.empty()) {
            Transform& t = signs.front()->transform();
            // Aims 1 m above the top of the post, and the eye stands 14 m in front of that point
            // and 3 m to the side.
            const Vector3 board = t.position() + Vector3(0, signs.front()->postHeightM + 1, 0);
            look("sign", board + t.forward() * 14.f + t.right() * -3.f, board);
        }
        if (GameObject* cities = world.Find("Map/Cities");
            cities && cities->transform().childCount())
            if (Transform* city = cities->transform().children().front()) {
                // The eye is 260 m off on both axes, about 368 m away on the ground and 70 m up,
                // well inside the 1500 m far plane.
                const Vector3 c = city->position();
                look("city", c + Vector3(-260, 70, -260), c);
            }
        // The traffic nearest the truck, from beside the road, by day and at night.
        if (auto* traffic = world.FindObjectOfType<TrafficSpawner>()) {
            std::vector<TrafficVehicle*> cars;
            traffic->ActiveVehicles(cars);
            // Copied once, so the sort compares each vehicle with the same point.
            const Vector3 truckAt = rig.truck->transform().position();
            std::sort(cars.begin(), cars.end(), [&](TrafficVehicle* a, TrafficVehicle* b) {
                return glm::distance(a->transform().position(), truckAt) <
                       glm::distance(b->transform().position(), truckAt);
            });
            if (!cars.empty()) {
                Transform& t = cars.front()->transform();
                // The eye is fixed once for both pictures, while the target is read again from the
                // vehicle for the night one, so the view turns after it if it has moved.
                const Vector3 eye =
                    t.position() + t.forward() * 22.f + t.right() * -7.f + Vector3(0, 4.f, 0);
                look("traffic_noon", eye, t.position() + Vector3(0, 1, 0));
                rig.calendar->SetTime(21, 0);
                traffic->SetHeadlights(true);
                look("traffic_night", eye, t.position() + Vector3(0, 1, 0));
                rig.calendar->SetTime(12, 0);
            }
        }
        if (auto* culling = world.Find(content::kMapRootName)->GetComponent<MapDetailCulling>())
            std::printf("prop groups shown near the truck: %d of %zu\n", culling->shownGroups(),
                        culling->groups.size());
        std::printf("%-34s %8.3f ms\n", "driving view per frame (CPU, GL)",
                    renderMs / std::max(1, frames));
    }
    // The headline is the headless simulation figure alone; drawing is not in it.
    std::printf("offline_frame: %.3f ms per frame\n", simMs);
    return 0;
}
