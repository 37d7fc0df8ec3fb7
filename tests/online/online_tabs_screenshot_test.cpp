// The two room tabs drawn in a real (offscreen) window with rooms listed: the pictures are
// not blank. The PNGs are kept in the build folder for a look.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "content/kit/UiKit.h"
#include "content/online/JoinByNameTab.h"
#include "content/online/RoomBrowserTab.h"
#include "online/MultiplayerManager.h"
#include "online/OnlinePanel.h"
#include "online_fixture.h"
#include "platform/core/application.h"
#include "platform/render/canvas2d.h"
#include "platform/render/capture.h"
#include "platform/render/window.h"

namespace boleia {
namespace {

using test::OnlinePeer;
using test::OtherPlayer;
using test::StepWorlds;

// Draws each room tab in a real window and passes when the pixels read back hold more than 50
// different colours. Colours samples the picture and counts distinct red-green-blue values without
// alpha, so a flat picture gives 1. A second player creates the three rooms first; each tab then
// gets its own peer and world, drawn through the one shared canvas, and is stepped until its rows
// exist. The screen is read while that world is still alive.
size_t Colours(const render::Image& image) {
    std::set<uint32_t> colours;
    // The step is 28 bytes, one pixel in seven. Testing i + 3 keeps the whole pixel inside the
    // buffer, and an empty image yields 0.
    for (size_t i = 0; i + 3 < image.rgba.size(); i += 4 * 7)
        colours.insert(uint32_t(image.rgba[i]) << 16 | uint32_t(image.rgba[i + 1]) << 8 |
                       image.rgba[i + 2]);
    return colours.size();
}

class OnlineTabsScreenshot : public test::StopsServices<> {};

TEST_F(OnlineTabsScreenshot, BothTabsAreDrawnWithRoomsListed) {
    // The last argument 0 keeps a driver already set in the environment. This has to come before
    // the window opens, because SDL reads the variable when its video starts.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    std::string error;
    auto window = render::Window::Open({}, &error);
    if (!window) GTEST_SKIP() << "no GL context here: " << error;
    render::Canvas2D canvas2d;
    ASSERT_TRUE(canvas2d.Init(&error)) << error;

    online::ResetServices();
    OtherPlayer other;
    for (const char* name : {"Estrada Real", "Rota do Sol", "Serra Azul"}) {
        services::client::CreateRoomOptions o;
        o.name = name;
        o.maxPlayers = 6;
        o.data["joinCode"] = {"ABC234"};
        // One of the three rooms carries another build's version, so the pictures cover both kinds
        // of row.
        o.data["VERSION"] = {std::string(name) == "Serra Azul" ? "0.0.1" : Application::Version()};
        test::Await(other.t, other.Do().CreateRoom(o));
    }

    struct Shot {
        const char* file;
        GameObject* (*build)(World&, Transform&);
    };
    const Shot shots[] = {{"online_join_by_name.png", BuildJoinByNameTab},
                          {"online_room_browser.png", BuildRoomBrowserTab}};
    for (const Shot& shot : shots) {
        OnlinePeer peer(false);
        peer.world().MakeCurrent();
        UISystem* ui = UISystem::Of(peer.world());
        ui->SetCanvas2D(&canvas2d);
        ui->SetScreenSize(window->Width(), window->Height());
        GameObject* canvas = CreateCanvas(peer.world(), "Canvas");
        GameObject* backdrop = CreatePanel(&canvas->transform(), "Fundo", palette::kBackground, 0);
        Rect(*backdrop)->SetStretch();
        GameObject* container =
            kit::PlacePanel(&canvas->transform(), "PainelOnline", palette::kPanel, 18, {0.5f, 0.5f},
                            {0, 0}, {1160, 600});
        GameObject* area = peer.world().CreateObject("Conteudo", &container->transform());
        Rect(*area)->SetStretch(20, 20, 20, 20);
        shot.build(peer.world(), area->transform());
        // Finding a MultiplayerManager tells which tab was built. The browser is refreshed by
        // hand, and only after sign-in; for the other panel the loop just steps until its rows
        // appear.
        if (auto* browser = peer.world().FindObjectOfType<MultiplayerManager>()) {
            ASSERT_TRUE(StepWorlds({peer.t.get()}, [] { return online::IsSignedIn(); }));
            browser->Refresh();
            StepWorlds({peer.t.get()}, [&] { return browser->ContentParent->childCount() >= 3; });
        } else {
            auto* panel = peer.world().FindObjectOfType<OnlinePanel>();
            StepWorlds({peer.t.get()}, [&] { return panel->content->childCount() >= 3; });
        }
        peer.t->Step(3);
        render::Image image;
        ASSERT_TRUE(render::ReadScreen(window->Width(), window->Height(), &image, &error)) << error;
        render::WritePNG(shot.file, image, &error);
        EXPECT_GT(Colours(image), 50u) << shot.file << ": a blank or flat picture";
    }
}

}  // namespace
}  // namespace boleia
