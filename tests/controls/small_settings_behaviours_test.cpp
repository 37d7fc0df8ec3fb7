// DisableMusic, ClickAtive and ScreenshotTaker.
#include <gtest/gtest.h>

#include "content/scenes/SettingsPanel.h"
#include "controls/ClickAtive.h"
#include "platform/format/date_format.h"
#include "platform/render/image.h"
#include "platform/render/render_test_window.h"
#include "platform/store/data_folder.h"
#include "support/test_world.h"

namespace boleia {
namespace {

// Checks three small behaviours: music that can be switched off and stays off, an object revealed
// by repeated taps, and a key that saves the drawn frame as a picture. A restart is imitated by a
// second world whose store already holds the choice. The picture tests share a fixture that gives
// the world a data folder and a fixed clock, which makes the file name predictable.
TEST(DisableMusic, TheButtonSwitchesTheMusicAndTheChoiceSurvivesARestart) {
    test::TestWorld t;
    DisableMusic* music = AddMusic(t.world());
    Button* button = CreateButton(&CreateCanvas(t.world(), "Canvas")->transform(), "B", "");
    music->toggleButton = button;
    t.Step();
    EXPECT_TRUE(music->musicSource->isPlaying()) << "no stored choice: music on";
    music->ToggleMusic();
    EXPECT_FALSE(music->isMusicEnabled);
    EXPECT_FALSE(music->musicSource->isPlaying());
    EXPECT_EQ(button->GetComponent<Image>()->texture, music->spriteButtonOff);
    EXPECT_EQ(t.ReopenStore()->GetInt("musicStatus", -1), 0);

    test::TestWorld next;
    next.store().SetInt("musicStatus", 0);
    DisableMusic* again = AddMusic(next.world());
    next.Step();
    EXPECT_FALSE(again->isMusicEnabled);
    EXPECT_FALSE(again->musicSource->isPlaying());
    again->ToggleMusic();
    EXPECT_TRUE(again->musicSource->isPlaying());
    EXPECT_EQ(next.ReopenStore()->GetInt("musicStatus", -1), 1);
}

TEST(ClickAtive, EveryThirdClickTogglesTheObject) {
    // The counter returns to 0 on each toggle. Five clicks show the object at the third and leave
    // a count of 2; six toggle it twice, so it is hidden again.
    struct Case {
        int clicks;
        bool shown;
        int count;
    } cases[] = {{2, false, 2}, {3, true, 0}, {5, true, 2}, {6, false, 0}};
    for (const Case& c : cases) {
        test::TestWorld t;
        GameObject* secret = t.world().CreateObject("Segredo");
        secret->SetActive(false);
        auto* taps = t.world().CreateObject("Logo")->AddComponent<ClickAtive>();
        taps->objetoParaAtivar = secret;
        for (int i = 0; i < c.clicks; ++i) taps->OnClick();
        EXPECT_EQ(secret->activeSelf(), c.shown) << c.clicks << " clicks";
        EXPECT_EQ(taps->contador, c.count) << c.clicks << " clicks";
    }
}

// The fixture owns the data folder, and the world only gets a plain pointer to it.
struct ScreenshotTest : ::testing::Test {
    test::TestWorld t;
    std::unique_ptr<DataFolder> folder;
    void SetUp() override {
        folder = std::make_unique<DataFolder>(t.dataDir() / "data");
        t.world().dataFolder = folder.get();
        // A clock that stands still puts all shots into the same second, and lets the test build
        // the same file name as the code. TearDown has to restore the real clock, since the
        // override is global.
        SetClockForTests([] { return std::time_t(1700000000); });
    }
    void TearDown() override { SetClockForTests(nullptr); }
    int Pngs() const {
        int n = 0;
        // Iterating over a folder that does not exist would throw. No folder simply means no
        // pictures.
        if (!std::filesystem::exists(folder->Root())) return 0;
        for (auto& e : std::filesystem::directory_iterator(folder->Root()))
            n += e.path().extension() == ".png";
        return n;
    }
    // Steps once with the key down and once with it up, so that the next call counts as a new
    // press.
    void PressP() {
        t.input().QueueKey("P", true);
        t.Step();
        t.input().QueueKey("P", false);
        t.Step();
    }
};

TEST_F(ScreenshotTest, PWritesTheFrameToTheDataFolderAndShotsInOneSecondShareAName) {
    BOLEIA_OPEN_TEST_WINDOW(window, 96, 64);
    // The interface gets the window's size, and the decoded picture has to have the same 96 by 64
    // pixels.
    UISystem::Of(t.world())->SetScreenSize(96, 64);
    ScreenshotTaker* shooter = AddScreenshotTaker(t.world());
    std::filesystem::path expected =
        folder->Root() / ("Screenshot_" + FormatDate(LocalNow(), "yyyyMMdd_HHmmss") + ".png");
    EXPECT_EQ(shooter->ScreenshotPath(), expected);
    PressP();
    ASSERT_TRUE(std::filesystem::exists(expected));
    EXPECT_TRUE(
        Log::Contains("Screenshot salva em: " + std::filesystem::absolute(expected).string()));
    PressP();
    EXPECT_EQ(Pngs(), 1) << "the second shot of the same second replaced the first";
    auto bytes = folder->ReadFile(expected.filename().string());
    ASSERT_TRUE(bytes);
    render::Image image;
    ASSERT_TRUE(render::DecodeImage(*bytes, &image, nullptr));
    EXPECT_EQ(image.width, 96);
    EXPECT_EQ(image.height, 64);
}

TEST_F(ScreenshotTest, WithoutAWindowNothingIsWrittenAndTheLogSaysSo) {
    AddScreenshotTaker(t.world());
    PressP();
    EXPECT_EQ(Pngs(), 0);
    EXPECT_TRUE(Log::Contains("Screenshot: nothing is drawn"));
    EXPECT_FALSE(Log::Contains("Screenshot salva em"));
}

TEST_F(ScreenshotTest, TypingInATextFieldTakesNoPicture) {
    // A window is open, so a picture could be taken. Its absence is then due to the focused text
    // field and not to a lack of anything drawn.
    BOLEIA_OPEN_TEST_WINDOW(window, 32, 32);
    AddScreenshotTaker(t.world());
    InputField* field =
        CreateInputField(&CreateCanvas(t.world(), "Canvas")->transform(), "Nome", "");
    field->ActivateInputField();
    PressP();
    EXPECT_EQ(Pngs(), 0);
}

}  // namespace
}  // namespace boleia
