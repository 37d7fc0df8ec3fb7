// render_frame: what one frame of the 3D renderer costs on the CPU, and how many draw calls
// it makes, for a road lined with 2,000 props (five kinds) and 50 trucks, with instancing on
// and off. Runs offscreen on whatever GL the machine has; on Mesa's llvmpipe the "process"
// column includes the software rasteriser's threads, so neither column is a GPU figure: the
// main-thread column is the renderer's own work (culling, sorting, batching, GL calls).
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "content/scenes/MenuShowcase.h"
#include "platform/core/log.h"
#include "platform/render/light.h"
#include "platform/render/mesh_builder.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_settings.h"
#include "platform/render/renderer3d.h"
#include "platform/render/window.h"

using namespace boleia;

namespace {

// Builds a fixed road scene once, then runs the same world through two measured passes, first with
// instancing off and then with it on. main opens the window before it attaches the renderer, and
// fills the world before any frame is timed. Measure advances frames and takes differences of CPU
// clocks, so time spent asleep or blocked is not counted. Its averages come back in a Result,
// which main prints as a table row and keeps for the closing summary.
double CpuMs(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Called once per prop kind rather than once per prop, so the 400 props of a kind share one
// material pointer.
std::shared_ptr<Material> Paint(Color c) {
    auto m = Material::Create("Standard");
    m->SetColor(c);
    return m;
}

void BuildScene(World& world) {
    GameObject* ground = world.CreateObject("Chao");
    ground->AddComponent<MeshFilter>()->mesh = MeshBuilder::Plane(200, 2200, 4, 40);
    ground->transform().localPosition = {0, 0, 1000};
    ground->AddComponent<MeshRenderer>()->sharedMaterials = {Paint({0.25f, 0.26f, 0.27f, 1})};

    struct Kind {
        std::shared_ptr<Mesh> mesh;
        std::shared_ptr<Material> material;
    };
    // The order matters: the prop loop picks a kind with i % 5, so the modulus has to match the
    // number of entries here.
    const Kind kinds[] = {
        {MeshBuilder::Cylinder(0.2f, 0.8f, 12), Paint({1, 0.4f, 0.05f, 1})},     // cone
        {MeshBuilder::Box({2, 0.8f, 0.3f}), Paint({0.9f, 0.9f, 0.9f, 1})},       // barrier
        {MeshBuilder::Cylinder(0.08f, 3, 8), Paint({0.5f, 0.5f, 0.52f, 1})},     // post
        {MeshBuilder::Box({1.4f, 3, 1.4f}), Paint({0.15f, 0.45f, 0.12f, 1})},    // bush
        {MeshBuilder::Box({1.2f, 0.8f, 0.05f}), Paint({0.1f, 0.35f, 0.8f, 1})},  // sign
    };
    // Ten props share each z, five per side. For i = 7: kind 2 (post), side +1, x = 7 + 2 * 2.5 =
    // 12, z = 0, yaw 259 degrees.
    for (int i = 0; i < 2000; ++i) {
        const Kind& k = kinds[i % 5];
        GameObject* prop = world.CreateObject("Prop");
        float side = (i / 5) % 2 ? 1.f : -1.f;
        // The integer division comes before the cast, so z rises in whole steps of 5, from 0 to
        // 995 for the last prop.
        float z = float(i / 10) * 5.f;
        prop->transform().localPosition = {side * (7.f + float(i % 5) * 2.5f), 0.5f, z};
        // 37 shares no factor with 360, so a yaw repeats only after 360 props.
        prop->transform().SetLocalEulerAngles({0, float(i * 37 % 360), 0});
        prop->AddComponent<MeshFilter>()->mesh = k.mesh;
        prop->AddComponent<MeshRenderer>()->sharedMaterials = {k.material};
    }
    // One kit is made before the loop and passed to all 50 trucks.
    auto kit = MakeShowcaseTruckKit();
    for (int i = 0; i < 50; ++i) {
        GameObject* truck = BuildShowcaseTruck(world, nullptr, *kit);
        // Even trucks sit at x = -2 and odd ones at x = 2, turned around below; z runs from 10 to
        // 892.
        truck->transform().localPosition = {i % 2 ? 2.f : -2.f, 0, 10.f + float(i) * 18.f};
        if (i % 2) truck->transform().SetLocalEulerAngles({0, 180, 0});
    }
    GameObject* sun = world.CreateObject("Sol");
    sun->transform().SetLocalEulerAngles({40, -30, 0});
    auto* light = sun->AddComponent<Light>();
    light->type = LightType::Directional;
    light->shadows = LightShadows::Soft;

    GameObject* cam = world.CreateObject("MainCamera");
    cam->tag = "MainCamera";
    cam->transform().localPosition = {0, 4, -12};
    cam->transform().LookAt({0, 1, 60});
    // From z = -12, 1200 reaches past the last prop at z = 995.
    cam->AddComponent<Camera>()->farClipPlane = 1200;
}

// The times are per-frame averages, while the counts are those of the last measured frame.
struct Result {
    double mainMs = 0, processMs = 0;
    int drawCalls = 0;
    int64_t triangles = 0;
};

Result Measure(World& world, Renderer3D& renderer, render::Window& window, bool instancing) {
    renderer.instancing = instancing;
    // Five frames run uncounted after the switch, so its first-frame costs stay out of the
    // averages. The comma keeps both calls inside the loop.
    for (int i = 0; i < 5; ++i) world.Frame(1.f / 60), window.Present();
    const int frames = 40;
    Result r;
    for (int i = 0; i < frames; ++i) {
        double t0 = CpuMs(CLOCK_THREAD_CPUTIME_ID), p0 = CpuMs(CLOCK_PROCESS_CPUTIME_ID);
        // The fixed step makes simulated time independent of how long a frame really takes.
        world.Frame(1.f / 60);
        window.Present();  // swap waits for the rasteriser, so its work lands in this frame
        r.mainMs += CpuMs(CLOCK_THREAD_CPUTIME_ID) - t0;
        r.processMs += CpuMs(CLOCK_PROCESS_CPUTIME_ID) - p0;
        r.drawCalls = renderer.stats().drawCalls;
        r.triangles = renderer.stats().triangles;
    }
    r.mainMs /= frames;
    r.processMs /= frames;
    return r;
}

}  // namespace

int main() {
    Log::SetPrintLevel(LogLevel::Warning);
    // The final 0 keeps a value already set in the environment. This has to happen before the
    // window opens.
    setenv("SDL_VIDEODRIVER", std::getenv("DISPLAY") ? "x11" : "offscreen", 0);
    render::WindowOptions options;
    options.vsync = false;
    std::string error;
    auto window = render::Window::Open(options, &error);
    if (!window) {
        std::fprintf(stderr, "render_frame: no GL context: %s\n", error.c_str());
        return 1;
    }
    World world;
    Renderer3D* renderer = Renderer3D::Attach(world, window.get());
    RenderSettings& settings = RenderSettings::Of(world);
    settings.qualityLevel = 1;
    settings.pipeline.shadowDistance = 100;
    settings.vsync = false;
    world.BeginBuild();
    BuildScene(world);
    world.EndBuild();

    std::printf("%-16s %14s %16s %11s %11s\n", "instancing", "main cpu ms", "process cpu ms",
                "draw calls", "triangles");
    Result on{}, off{};
    for (bool instancing : {false, true}) {
        Result r = Measure(world, *renderer, *window, instancing);
        // The cast makes the 64-bit count match %lld on platforms where int64_t is a plain long.
        std::printf("%-16s %14.2f %16.2f %11d %11lld\n", instancing ? "on" : "off", r.mainMs,
                    r.processMs, r.drawCalls, static_cast<long long>(r.triangles));
        (instancing ? on : off) = r;
    }
    std::printf("(1280x720 offscreen, quality 1, shadows to 100 m, %s; not a GPU figure)\n",
                window->GlVersion().c_str());
    // The summary takes the main-thread time and draw calls of the instanced pass only.
    std::printf("render_frame 2000 props + 50 vehicles: %.1f ms cpu, %d draw calls\n", on.mainMs,
                on.drawCalls);
    return 0;
}
