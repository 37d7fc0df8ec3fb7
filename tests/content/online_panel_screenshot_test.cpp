// The menu's online panel drawn in a real (offscreen) window with rooms in its Salas list. The
// PNG is kept in the build folder for a look.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <set>
#include <thread>

#include "content/scenes/Scenes.h"
#include "flow/MenuModeSelector.h"
#include "online/MenuRelay.h"
#include "online/NimbusServices.h"
#include "platform/render/canvas2d.h"
#include "platform/render/capture.h"
#include "platform/render/window.h"
#include "support/test_world.h"

namespace boleia {
namespace {

using namespace services::client;

// Fills the online panel's room list through the real service path and captures the result. The
// game's world starts the relay against a fresh embedded service, then a second client signs in
// there as another player and creates three rooms. A refresh brings them into the list, and the
// screen is read back and checked for variety of colour. Each asynchronous step is waited for
// before the next begins.
TEST(OnlinePanelScreenshot, TheSalasTabShowsItsRooms) {
    // The final 0 keeps a driver already set in the environment. This has to come before the
    // window opens.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    std::string error;
    auto window = render::Window::Open({}, &error);
    if (!window) GTEST_SKIP() << "no GL context here: " << error;
    render::Canvas2D canvas;
    ASSERT_TRUE(canvas.Init(&error)) << error;

    online::ResetServices();  // a fresh embedded instance: no rooms of earlier tests
    services::StopEmbeddedServices();
    test::TestWorld t(0.02f);
    UISystem* ui = UISystem::Of(t.world());
    ui->SetCanvas2D(&canvas);
    ui->SetScreenSize(window->Width(), window->Height());
    t.store().SetInt("AGRADECIMENTO_100K", 1);
    // Stored before the menu loads, so that OnPlay below takes the online path.
    t.store().SetString("GameMode", "ON");
    RegisterGameScenes(t.world());
    t.world().LoadSceneNow("Menu");
    t.Step(2);
    t.world().FindObjectOfType<MenuModeSelector>()->OnPlay();
    // Keeps stepping the world while it waits, since the game's own side advances only in Step. It
    // gives up after 15 seconds, and the short sleep leaves time for the service to answer.
    auto until = [&](auto done) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (!done() && std::chrono::steady_clock::now() < end) {
            t.Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // Asks once more, so a condition met right at the deadline still counts.
        return done();
    };
    auto* relay = t.world().FindObjectOfType<MenuRelay>();
    ASSERT_TRUE(relay && until([&] { return relay->started(); }));

    test::TempDir otherDir;
    // The second player has a separate store, which keeps its saved data apart from the game's.
    Store otherStore(otherDir.path());
    {
        // Lives in an inner scope so that it is destroyed before the services are reset at the
        // end.
        services::ServicesClient other(&otherStore);
        // Uses the address of the game's own services, so both clients see the same rooms.
        auto init = other.Initialize(online::Services().BaseUrl());
        ASSERT_TRUE(until([&] { return init.IsDone(); }));
        auto signIn = other.SignInAnonymously();
        ASSERT_TRUE(until([&] { return signIn.IsDone(); }));
        const char* names[] = {"Estrada Real", "Comboio do Sul", "Frete Noturno"};
        const char* players[] = {"3", "1", "5"};
        for (int i = 0; i < 3; ++i) {
            CreateRoomOptions o;
            o.name = names[i];
            o.maxPlayers = 8;
            o.data = {{"ready", {"1"}},
                      {"joinCode", {"ABC234"}},
                      {"version", {MenuRelay::GAME_VERSION()}},
                      {"players", {players[i]}}};
            auto room = other.CreateRoom(o);
            ASSERT_TRUE(until([&] { return room.IsDone(); }));
        }
        relay->RefreshClick();
        // Waits for exactly three entries, which relies on the reset above having left no older
        // rooms.
        ASSERT_TRUE(until([&] { return relay->content->transform().childCount() == 3; }));
        t.Step(5);

        render::Image image;
        ASSERT_TRUE(render::ReadScreen(window->Width(), window->Height(), &image, &error)) << error;
        render::WritePNG("online_panel_screenshot.png", image, &error);
        std::set<uint32_t> colours;
        // Looks at every seventh pixel, at four bytes each, and packs red, green and blue into one
        // number; alpha is ignored.
        for (size_t i = 0; i + 3 < image.rgba.size(); i += 4 * 7)
            colours.insert(uint32_t(image.rgba[i]) << 16 | uint32_t(image.rgba[i + 1]) << 8 |
                           image.rgba[i + 2]);
        EXPECT_GT(colours.size(), 50u) << "a blank or flat picture";
    }
    online::ResetServices();
}

}  // namespace
}  // namespace boleia
