// traffic_step: what the road traffic costs per frame. The game's map with its sky is built
// headless; a viewer runs along the longest highway's right-hand lane at 80 km/h, so vehicles
// are spawned ahead and taken back behind as in play (in a ring out to 1.2 km, so that 200 fit).
// For each count the traffic first fills in and settles, then the frames are timed (main-thread
// CPU: the spawner's driving, its rays and the physics of the bodies) and the same frames without
// traffic are subtracted. Last line: the headline for 200 vehicles.
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "../bench_common.h"
#include "content/map/MapBuilder.h"
#include "content/map/MapLayout.h"
#include "platform/core/log.h"
#include "platform/roads/polyline.h"
#include "platform/traffic/traffic.h"

using namespace boleia;
using bench::ThreadMs;

namespace {

// Moves the viewer along the lane at `speedMs`.
struct Runner {
    std::vector<Vector3> lane;
    Transform* eye = nullptr;
    size_t next = 1;
    Vector3 at{0};
    void Step(float dt, float speedMs) {
        float left = speedMs * dt;
        while (left > 0 && next < lane.size()) {
            const float d = glm::distance(at, lane[next]);
            if (d > left) {
                at += (lane[next] - at) * (left / d);
                break;
            }
            left -= d;
            at = lane[next++];
        }
        if (next >= lane.size()) next = 1, at = lane.front();  // round again
        eye->SetPosition(at + Vector3(0, 2, 0));
    }
};

}  // namespace

int main() {
    Log::SetPrintLevel(LogLevel::Warning);
    auto data = content::LoadDefaultMapData();
    content::MapLayout layout;
    std::string error;
    if (!data || !content::BuildMapLayout(*data, layout, error)) {
        std::printf("traffic_step: no map (%s)\n", error.c_str());
        return 1;
    }
    World world;
    content::AddMapWorld(world);
    auto* spawner = world.FindObjectOfType<TrafficSpawner>();
    if (!spawner) {
        std::printf("traffic_step: the map has no traffic spawner\n");
        return 1;
    }
    Runner runner{bench::RightLane(layout).points};
    runner.at = runner.lane.front();
    runner.eye = &world.CreateObject("Olho")->transform();
    spawner->viewer = runner.eye;
    // A wider ring than the game's (260..520 m), so that 200 vehicles find room on one highway.
    spawner->spawnMaxM = 1200;
    spawner->despawnM = 1400;
    const float dt = 0.02f, speed = 80 / 3.6f;
    const int frames = 1000;

    // Fills in `count` vehicles, settles, then times the frames.
    auto timed = [&](int count) {
        spawner->SetVehicleCount(count);
        for (int i = 0; i < 50 * 60 && spawner->activeCount() < count; ++i) {
            runner.Step(dt, speed);
            world.Frame(dt);
        }
        for (int i = 0; i < 50 * 10; ++i) runner.Step(dt, speed), world.Frame(dt);
        const size_t from = runner.next;
        const Vector3 at = runner.at;
        double sum = 0;
        int active = 0;
        for (int i = 0; i < frames; ++i) {
            runner.Step(dt, speed);
            const double t0 = ThreadMs();
            world.Frame(dt);
            sum += ThreadMs() - t0;
            active += spawner->activeCount();
        }
        runner.next = from, runner.at = at;  // the next count drives the same stretch
        std::printf("%4d vehicles asked, %.1f on the road on average: %.3f ms per frame\n", count,
                    double(active) / frames, sum / frames);
        return sum / frames;
    };
    const double base = timed(0);
    for (int count : {10, 50, 200}) {
        const double ms = timed(count) - base;
        std::printf("traffic_step %d vehicles: %.3f ms\n", count, std::max(0.0, ms));
    }
    return 0;
}
