// boleia: the game executable — a window (or headless), the world, the frame loop, and the
// automation driver when a script is given.
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include "app/Options.h"
#include "content/scenes/Scenes.h"
#include "core/GameCulture.h"
#include "online/NimbusServices.h"
#include "platform/automation/script_driver.h"
#include "platform/core/log.h"
#include "platform/format/format.h"
#include "platform/input/input.h"
#include "platform/input/window_events.h"
#include "platform/render/canvas2d.h"
#include "platform/render/capture.h"
#include "platform/render/renderer3d.h"
#include "platform/render/window.h"
#include "platform/store/data_folder.h"
#include "platform/store/settings.h"
#include "platform/store/store.h"
#include "platform/ui/ui_system.h"
#include "platform/vehicle/vehicle_controller.h"

using namespace boleia;
using Clock = std::chrono::steady_clock;

// Runs the process from command line to exit code: it checks options, script and data folder,
// opens the window unless headless, builds the world, loops over frames, then shuts down. The exit
// code is 2 for a bad option, script or data folder, 1 when the window or 2D renderer cannot start
// or a script line failed, and 0 otherwise. The world holds plain pointers to the store, settings,
// folder, canvas and window, so these are declared before it and, as locals die in reverse order,
// outlive it.
int main(int argc, char** argv) {
    Clock::time_point launched = Clock::now();
    Options options;
    std::string error;
    if (!ParseOptions(argc, argv, &options, &error)) {
        std::fprintf(stderr, "boleia: %s\n%s", error.c_str(), UsageText());
        return 2;
    }
    if (options.help) {
        std::printf("%s", UsageText());
        return 0;
    }

    ScriptDriver driver;
    // Loaded before the data folder is resolved or a window opened, so a bad script ends the run
    // early.
    if (!options.script.empty() && !driver.Load(options.script, &error)) {
        std::fprintf(stderr, "boleia: %s\n", error.c_str());
        return 2;
    }

    std::filesystem::path dataDir = ResolveDataDir(options.dataDir);
    if (!CheckDataDirUsable(dataDir, &error)) {
        std::fprintf(stderr,
                     "boleia: cannot keep progress in \"%s\": it %s. Choose a writable folder "
                     "with --data-dir DIR.\n",
                     dataDir.string().c_str(), error.c_str());
        return 2;
    }
    Settings settings = Settings::Load(dataDir, options.settings, nullptr);
    SetCurrentCulture(ChooseGameCulture(options.culture, settings.Get(SettingKeys::kCulture, "")));
    Store store(dataDir);
    DataFolder folder(dataDir);

    // Both stay null in a headless run, and the later code tests window instead of the option.
    std::unique_ptr<render::Window> window;
    std::unique_ptr<render::Canvas2D> canvas;
    if (!options.headless) {
        render::WindowOptions wo;
        wo.width = options.width;
        wo.height = options.height;
        wo.fullscreen = options.fullscreen;
        wo.gles = options.gles;
        if (options.touch) SetMouseSendsTouches(true);
        window = render::Window::Open(wo, &error);
        if (!window) {
            std::fprintf(stderr, "boleia: cannot open a window: %s (try --headless)\n",
                         error.c_str());
            return 1;
        }
        // Not fatal: the run goes on with whatever context the driver gave, and the log names its
        // version.
        if (options.gles && !window->Gles())
            Log::Warning("[RENDER] --gles: the driver made no OpenGL ES context; drawing with " +
                         window->GlVersion());
        canvas = std::make_unique<render::Canvas2D>();
        if (!canvas->Init(&error)) {
            std::fprintf(stderr, "boleia: cannot start the 2D renderer: %s\n", error.c_str());
            return 1;
        }
        // Set only when there is a window, so a headless driver keeps its own default. The window
        // size is read at each capture, not here, so a resized window is captured at its current
        // size.
        driver.screenshot = [&](const std::filesystem::path& file, std::string* err) {
            // A bare file name has an empty parent path, which is no folder to create.
            if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path());
            return render::CaptureScreenPNG(file, window->Width(), window->Height(), err);
        };
    }

    World world;
    world.store = &store;
    world.settings = &settings;
    world.dataFolder = &folder;
    // Seeded before the Boot scene loads, so random draws made while loading also follow the given
    // seed.
    if (options.seed) world.random().Seed(*options.seed);
    auto input = std::make_unique<Input>();
    if (options.touch) {
        input->touchOnly = true;  // a phone: fingers, its back button and its tilt sensor
        input->simulateTouchWithMouse = false;
        Log::Info("[INPUT] touch only: keyboard and mouse shortcuts are off");
    }
    // Ownership moves to the world and input is null from here on, so its flags have to be set
    // above.
    world.AddSystem(std::move(input));
    UISystem* ui = UISystem::Of(world);
    ui->SetCanvas2D(canvas.get());
    if (window) Renderer3D::Attach(world, window.get());  // draws the cameras under the UI
    RegisterGameScenes(world);
    // Goes before the Boot scene loads, so that scene already finds the script's preferences in
    // the store.
    driver.ApplyLeadingPrefs(store);
    world.LoadSceneNow("Boot");

    bool scripted = !options.script.empty();
    bool reportedMenu = false;
    // Taken after the Boot scene has loaded, so the first frame time does not include the loading.
    Clock::time_point last = Clock::now();
    while (!world.quitRequested()) {
        if (window) {
            // Leaving the loop here, by a script's end or by a quit request leads to the same
            // shutdown below.
            if (!PumpWindowEvents(world, *window)) break;
            ui->SetScreenSize(window->Width(), window->Height());
            SetTextInputActive(ui->wantsTextInput());
        }
        Clock::time_point now = Clock::now();
        // With a fixed step the measured time is ignored, which keeps runs repeatable. Otherwise
        // the step is the time between two loop starts: 20 ms apart gives 0.02.
        float dt =
            options.fixedDt ? *options.fixedDt : std::chrono::duration<float>(now - last).count();
        last = now;
        world.Frame(dt);
        if (!reportedMenu && SceneNameEquals(world.activeScene().name, "Menu")) {
            reportedMenu = true;
            // Counted from the first statement of main, so it includes option parsing, window
            // creation and scene loading. Adding 0.5 before the cut to int rounds: 812.6 is logged
            // as 813.
            double ms = std::chrono::duration<double, std::milli>(Clock::now() - launched).count();
            Log::Info("startup: first menu frame after " + std::to_string(int(ms + 0.5)) + " ms");
        }
        // Runs after the world's frame, so the script sees that frame's results.
        if (scripted && !driver.Step(world)) break;
        if (window) {
            window->Present();
        } else if (!options.fixedDt) {
            // Sleeps until 16 ms after the frame began, not for 16 ms: a 5 ms frame waits 11 more,
            // and a frame longer than 16 ms does not wait. A headless run with a fixed step skips
            // this and goes as fast as it can.
            std::this_thread::sleep_until(now + std::chrono::milliseconds(16));  // ~60 frames/s
        }
    }
    world.SendApplicationQuit();
    // A host's room is deleted on the way out: let that reach the services, then let the
    // services client go before the world whose dispatcher it answers through.
    online::FinishPendingDeletions(world, 2);
    online::ResetServices();
    // Zero-length frames let the world run its remaining work without advancing time.
    for (int i = 0; i < 3; ++i) world.Frame(0);

    if (scripted) {
        std::printf("%s\n", driver.Summary().c_str());
        std::fflush(stdout);  // before any exit-time reports (sanitizers) can cut it off
        // Only failed script lines count here, not the way the loop ended.
        return driver.failed() == 0 ? 0 : 1;
    }
    return 0;
}
