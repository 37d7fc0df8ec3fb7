// Menu flow: mode buttons, play offline and online, name, tabs, camera glide, version.
#include <gtest/gtest.h>

#include "content/scenes/Scenes.h"
#include "flow/CameraMenu.h"
#include "flow/MenuManager.h"
#include "flow/MenuModeSelector.h"
#include "flow/PlayerNameMenu.h"
#include "flow/ShowGameVersion.h"
#include "platform/core/application.h"
#include "support/test_world.h"

namespace boleia {
namespace {

// Runs the menu scene as the game registers it, so the tests also depend on how that scene is
// wired: its buttons, panels and tabs.
struct MenuFlow : ::testing::Test {
    test::TestWorld t{0.02f};
    MenuModeSelector* mode = nullptr;
    // Tests that need a particular stored mode at startup write it to the store before calling
    // this, since the menu reads it as it opens.
    void Open() {
        RegisterGameScenes(t.world());
        t.world().LoadSceneNow("Menu");
        t.Step(2);
        mode = t.world().FindObjectOfType<MenuModeSelector>();
        ASSERT_NE(mode, nullptr);
    }
    Color Background(Ref<Button>& b) { return b->GetComponent<Image>()->color; }
};

TEST_F(MenuFlow, FirstStartHighlightsOfflineAndPlayLoadsTheOfflineWorldAfterTheLoadingScreen) {
    Open();
    // Nothing is stored under "GameMode" yet, so a missing mode is treated as offline.
    EXPECT_EQ(Background(mode->btnOffline), mode->selectedColor);
    EXPECT_EQ(Background(mode->btnOnline), mode->normalColor);
    EXPECT_FALSE(mode->painelOnline->activeSelf());
    // The Ref is copied before the press; once the object is destroyed it turns false, and the
    // test can check it without touching a dead object.
    Ref<GameObject> network = mode->network;
    mode->btnJogar->Press();
    EXPECT_TRUE(mode->painelLoading->activeSelf());
    EXPECT_FALSE(mode->painelMenu->activeSelf());
    EXPECT_EQ(mode->painelLoading->transform().GetChild(0)->gameObject().GetComponent<Text>()->text,
              "Carregando...");
    mode->btnJogar->Press();  // a second press does not queue a second load
    t.Step();
    EXPECT_FALSE(network) << "the network object does not go offline";
    // Loading is held back while the loading screen shows: after 2.8 s the menu is still the
    // active scene, and the change comes later.
    t.StepSeconds(2.8f);
    EXPECT_EQ(t.world().activeScene().name, "Menu");
    ASSERT_TRUE(t.StepUntil([&] { return t.world().activeScene().name == "OFFLINE"; }, 30));
}

TEST_F(MenuFlow, OnlineModeOpensTheOnlinePanelAndLoadsNothing) {
    t.store().SetString("GameMode", "ON");
    Open();
    EXPECT_EQ(Background(mode->btnOnline), mode->selectedColor);
    mode->OnPlay();
    EXPECT_TRUE(mode->painelOnline->activeSelf());
    EXPECT_FALSE(mode->painelMenu->activeSelf());
    // Longer than the 2.8 s wait in the offline test, to give a wrongly started load time to show
    // itself.
    t.StepSeconds(4);
    EXPECT_EQ(t.world().activeScene().name, "Menu");
    // Closing swaps the panels back but leaves the stored mode alone, so the next play is online
    // again.
    mode->ClosePanel();
    EXPECT_FALSE(mode->painelOnline->activeSelf());
    EXPECT_TRUE(mode->painelMenu->activeSelf());
    EXPECT_EQ(t.store().GetString("GameMode"), "ON");
}

TEST_F(MenuFlow, ModeChoicesAreStoredAndAnUnknownModeHighlightsNeither) {
    Open();
    mode->SelectOnline();
    EXPECT_EQ(t.ReopenStore()->GetString("GameMode"), "ON");
    EXPECT_EQ(mode->btnOnline->transform().GetChild(0)->gameObject().GetComponent<Text>()->color,
              mode->TextSelectedColor);
    mode->SelectOffline();
    EXPECT_EQ(t.ReopenStore()->GetString("GameMode"), "OFF");
    // Written past the two select methods, so the buttons do not know of it until UpdateButtons
    // reads the store again.
    t.store().SetString("GameMode", "??");
    mode->UpdateButtons();
    EXPECT_EQ(Background(mode->btnOffline), mode->normalColor);
    EXPECT_EQ(Background(mode->btnOnline), mode->normalColor);
    mode->OnPlay();
    EXPECT_TRUE(mode->painelOnline->activeSelf()) << "anything but OFF plays online";
}

TEST_F(MenuFlow, PlayerNameIsTrimmedLimitedAndWrittenBack) {
    Open();
    auto* name = t.world().FindObjectOfType<PlayerNameMenu>();
    InputField& field = *name->inputName.get();
    EXPECT_EQ(field.text(), "Jogador");
    EXPECT_EQ(field.characterLimit, 16);
    // Blank input falls back to "Jogador", and outer spaces and tabs go while the inner space
    // stays. The limit counts characters, not bytes: "Caminhoneiro São" is 12 + 1 + 3 = 16
    // characters but 17 bytes in UTF-8, so a byte limit would lose the "o".
    struct Case {
        const char* typed;
        const char* stored;
    } cases[] = {{"   ", "Jogador"},
                 {"  Ana Souza \t", "Ana Souza"},
                 {"", "Jogador"},
                 {"Caminhoneiro São Paulo", "Caminhoneiro São"}};
    for (const Case& c : cases) {
        field.ActivateInputField();
        field.SetText("");
        field.TypeText(c.typed);
        // Leaving the field is what ends the edit: the cleaned name is then both stored and put
        // back into the field.
        field.DeactivateInputField();
        EXPECT_EQ(t.ReopenStore()->GetString("PLAYER_NAME"), c.stored) << c.typed;
        EXPECT_EQ(field.text(), c.stored);
    }
}

TEST_F(MenuFlow, TabsShowOnePageAndAnOutOfRangeIndexHidesThemAll) {
    Open();
    auto* tabs = t.world().FindObjectOfType<MenuManager>();
    ASSERT_EQ(tabs->menus.size(), 4u);
    tabs->OpenMenu(2);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(tabs->menus[size_t(i)]->activeSelf(), i == 2);
        EXPECT_EQ(tabs->buttons[size_t(i)]->color,
                  i == 2 ? tabs->activeColor : tabs->inactiveColor);
    }
    // The four pages have indexes 0 to 3, so 4 is the first one outside. It is not ignored: the
    // open page closes too, and the labels take their own inactive colour, inactiveColor2.
    tabs->OpenMenu(4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_FALSE(tabs->menus[size_t(i)]->activeSelf());
        EXPECT_EQ(tabs->text[size_t(i)]->color, tabs->inactiveColor2);
    }
}

TEST_F(MenuFlow, AGlideStoppedMidwayHandsOverFromWhereTheCameraIs) {
    Open();
    auto* glide = t.world().FindObjectOfType<CameraMenu>();
    glide->lensShifts = {{0, 0}, {1, 0}, {0, 1}};
    glide->SetShiftByIndex(1);
    t.StepSeconds(0.24f);
    Vector2 midway = glide->cameraMenu->lensShift;
    // The bounds are wide because only being under way matters here, not the exact shape of the
    // movement.
    EXPECT_GT(midway.x, 0.1f);
    EXPECT_LT(midway.x, 0.9f);
    glide->SetShiftByIndex(2);
    t.Step();
    // Midway lies between 0.1 and 0.9, so a jump to either end, 0 or 1, would be at least 0.1 off
    // and fail the 0.05 tolerance.
    EXPECT_NEAR(glide->cameraMenu->lensShift.x, midway.x, 0.05f) << "starts from where it was";
    glide->SetShiftByIndex(9);  // ignored: the glide goes on
    // The glide to entry 2 has time to finish, and the ignored 9 must not have stopped it: the
    // shift ends exactly on (0, 1).
    t.StepSeconds(0.6f);
    EXPECT_FLOAT_EQ(glide->cameraMenu->lensShift.x, 0);
    EXPECT_FLOAT_EQ(glide->cameraMenu->lensShift.y, 1);
}

TEST_F(MenuFlow, VersionLabelShowsTheBuildVersion) {
    Open();
    auto* version = t.world().FindObjectOfType<ShowGameVersion>();
    EXPECT_EQ(version->versionLabel->text, "v: " + Application::Version());
    EXPECT_EQ(Application::Version(), "0.1.0");
}

TEST(OpenLink, OnlyWebAddressesReachTheOpener) {
    std::vector<std::string> opened;
    Application::SetUrlOpenerForTests([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    // The scheme is matched without regard to case, and the address is passed on as written. Other
    // schemes, blanks or line breaks inside, a missing host and an empty string are all refused.
    for (const char* url :
         {"https://boleia.com.br", "HTTP://example.com/a?b=1", "file:///etc/passwd",
          "javascript:alert(1)", "https://a b", "https://x\n--flag", "http://", ""})
        Application::OpenURL(url);
    // The opener refers to the local list, so it has to be removed before the test ends and the
    // list goes away.
    Application::SetUrlOpenerForTests(nullptr);
    EXPECT_EQ(opened,
              (std::vector<std::string>{"https://boleia.com.br", "HTTP://example.com/a?b=1"}));
}

}  // namespace
}  // namespace boleia
