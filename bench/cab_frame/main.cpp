// cab_frame: what the two live mirrors cost. The game's tractor with a loaded trailer stands in
// the right lane of a highway of the offline map at noon; the camera sits at the driver's eyes
// ("CamInterna", the cab view: the shell layer hidden). The same frames are timed with the
// mirrors' behaviour on (each mirror drawn by hand on alternate frames, at most 15 times a
// second) and off, in alternating blocks, offscreen at 1280x720. On Mesa's llvmpipe the rasteriser
// runs on its own threads, so the main-thread column is the renderer's own work (culling, sorting,
// batching, GL calls) plus the game's; it is not a GPU figure. A screenshot of the cab view with
// the mirrors goes to the folder given as the first argument (default ./cab_frame_shots). Last
// line: the headline.
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "../bench_common.h"
#include "content/map/MapBuilder.h"
#include "content/map/MapLayout.h"
#include "content/vehicles/GameVehicles.h"
#include "content/vehicles/VehicleModels.h"
#include "content/vehicles/VehicleTemplates.h"
#include "platform/core/log.h"
#include "platform/minimap/minimap_camera.h"
#include "platform/render/camera.h"
#include "platform/render/capture.h"
#include "platform/render/renderer3d.h"
#include "platform/render/window.h"
#include "platform/roads/polyline.h"
#include "platform/sky/sky.h"
#include "truck/Retrovisor.h"

using namespace boleia;
using bench::ThreadMs;

namespace {

struct Cab {
    VehicleController* truck = nullptr;
    Retrovisor* mirrors = nullptr;
    Camera* camera = nullptr;
};

bool Build(World& world, Cab& cab) {
    auto data = content::LoadDefaultMapData();
    content::MapLayout layout;
    std::string error;
    if (!data || !content::BuildMapLayout(*data, layout, error)) return false;
    content::AddMapWorld(world);
    auto* calendar = world.FindObjectOfType<SkyCalendar>();
    if (!calendar) return false;
    calendar->minutesPerSecond = 0;
    calendar->SetTime(12, 0);
    // The right-hand lane of the longest highway, some way in.
    const content::HighwayLayout* best = &layout.highways.front();
    for (const auto& h : layout.highways)
        if (h.lengthM > best->lengthM) best = &h;
    const auto& p = best->profile;
    const float offset = p.median / 2 + p.laneWidth * (float(p.lanesPerDirection) - 0.5f);
    const size_t i = std::min<size_t>(30, best->centre.size() - 2);
    const Vector3 dir = glm::normalize(best->centre[i + 1] - best->centre[i]);
    const Vector3 at = best->centre[i] + roads::RightOf(dir) * offset + Vector3(0, 0.3f, 0);
    const Quaternion rot = glm::angleAxis(std::atan2(dir.x, dir.z), Vector3(0, 1, 0));
    GameObject* t = world.Instantiate(content::MakeGameVehicleTemplate("tractor_unit"), at, rot);
    GameObject* r = world.Instantiate(
        content::MakeGameTrailerTemplate("semi_trailer_3axle", content::TrailerBody::Bau, 20000),
        at - dir * 8.f, rot);
    cab.truck = t->GetComponent<VehicleController>();
    cab.truck->externalInputs = true;
    cab.mirrors = t->GetComponent<Retrovisor>();
    if (!cab.mirrors || !content::CoupleTrailer(*cab.truck, *r->GetComponent<VehicleTrailer>()))
        return false;
    Transform* eye = t->transform().FindDescendant("CamInterna");
    if (!eye) return false;
    GameObject* camGo = world.CreateObject("MainCamera", eye);
    camGo->tag = "MainCamera";
    cab.camera = camGo->AddComponent<Camera>();
    cab.camera->nearClipPlane = 0.05f;
    cab.camera->farClipPlane = 1500;
    cab.camera->fieldOfView = 70;
    cab.camera->cullingMask = ~((1u << content::kVehicleShellLayer) | (1u << 5) | kMiniMapLayerBit);
    return true;
}

struct Figure {
    double mainMs = 0;
    int drawCalls = 0;
    int leftRenders = 0, rightRenders = 0;
};

Figure Measure(World& world, render::Window& window, Renderer3D& renderer, Cab& cab, bool on,
               int frames) {
    cab.mirrors->SetEnabled(on);
    for (int i = 0; i < 10; ++i) world.Frame(1.f / 60), window.Present();
    const int l0 = cab.mirrors->rendersEsquerda(), r0 = cab.mirrors->rendersDireita();
    Figure f;
    for (int i = 0; i < frames; ++i) {
        const double t0 = ThreadMs();
        world.Frame(1.f / 60);
        window.Present();  // the swap waits for the rasteriser: its work lands in this frame
        f.mainMs += ThreadMs() - t0;
        f.drawCalls = std::max(f.drawCalls, renderer.stats().drawCalls);
    }
    f.mainMs /= frames;
    f.leftRenders = cab.mirrors->rendersEsquerda() - l0;
    f.rightRenders = cab.mirrors->rendersDireita() - r0;
    return f;
}

// Blocks of frames with the mirrors off and on, in turn; the median block of each stands for
// it, so a burst of other work on a shared machine does not decide the ratio.
struct Result {
    Figure off, on;
};
Result MeasureInTurn(World& world, render::Window& window, Renderer3D& renderer, Cab& cab) {
    constexpr int kBlocks = 7, kFrames = 60;
    std::vector<Figure> offs, ons;
    for (int b = 0; b < kBlocks; ++b) {
        offs.push_back(Measure(world, window, renderer, cab, false, kFrames));
        ons.push_back(Measure(world, window, renderer, cab, true, kFrames));
    }
    auto median = [](std::vector<Figure> v) {
        std::sort(v.begin(), v.end(),
                  [](const Figure& a, const Figure& b) { return a.mainMs < b.mainMs; });
        return v[v.size() / 2];
    };
    return {median(offs), median(ons)};
}

}  // namespace

int main(int argc, char** argv) {
    Log::SetPrintLevel(LogLevel::Warning);
    const std::filesystem::path shots = argc > 1 ? argv[1] : "cab_frame_shots";
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    render::WindowOptions options;
    options.width = 1280, options.height = 720, options.vsync = false;
    std::string error;
    auto window = render::Window::Open(options, &error);
    if (!window) {
        std::printf("cab_frame: no GL context here (%s)\n", error.c_str());
        return 1;
    }
    World world;
    Renderer3D* renderer = Renderer3D::Attach(world, window.get());
    Cab cab;
    world.BeginBuild();
    const bool built = Build(world, cab);
    world.EndBuild();
    if (!built) {
        std::printf("cab_frame: could not build the cab on the map\n");
        return 1;
    }
    const Result r = MeasureInTurn(world, *window, *renderer, cab);
    const double off = r.off.mainMs;
    const Figure& on = r.on;
    std::printf("%-28s %10s %11s %16s\n", "cab view", "main ms", "draw calls", "mirror renders");
    std::printf("%-28s %10.2f %11d %8d + %d\n", "without mirrors", off, r.off.drawCalls,
                r.off.leftRenders, r.off.rightRenders);
    std::printf("%-28s %10.2f %11d %8d + %d\n", "with both mirrors live", on.mainMs, on.drawCalls,
                on.leftRenders, on.rightRenders);
    std::printf(
        "(median of 7 blocks of 60 frames at 60 Hz each way, 1280x720 offscreen, mirrors 320x180 "
        "RGB565, %s)\n",
        window->GlVersion().c_str());
    std::filesystem::create_directories(shots);
    cab.mirrors->SetEnabled(true);
    for (int i = 0; i < 4; ++i) world.Frame(1.f / 60);
    const auto file = shots / "cab_mirrors.png";
    if (render::CaptureScreenPNG(file, window->Width(), window->Height(), &error))
        std::printf("screenshot: %s\n", file.c_str());
    std::printf("cab_frame mirrors: %.2f ms vs %.2f ms without, ratio %.2f (%+.0f %%)\n", on.mainMs,
                off, on.mainMs / off, (on.mainMs / off - 1) * 100);
    return 0;
}
