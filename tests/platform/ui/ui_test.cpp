// UI: layout, pointer routing through the UI system, text fields, scroll views, rich text.
#include <gtest/gtest.h>

#include "platform/ui/rich_text.h"
#include "platform/ui/ui.h"
#include "support/test_world.h"

namespace boleia {
namespace {

// Checks the UI by building widgets under one canvas, then either asking the UI system for a
// layout directly or queueing mouse, text and key input and stepping the world so that it reaches
// the widgets. SetUp gives each UITest case its own world and canvas, so no widget or focus
// carries over. Widget events are subscribed to and recorded, which lets a test tell a missing
// notification from a repeated one. The rich text test works on plain strings and needs no world.
struct UITest : ::testing::Test {
    test::TestWorld t;
    Transform* canvas = nullptr;
    void SetUp() override { canvas = &CreateCanvas(t.world(), "Canvas")->transform(); }
    // Press and release are queued in separate steps, so the UI sees the button down in one frame
    // and up in the next.
    void ClickAt(Vector2 pixel) {
        t.input().QueueMouseMove(pixel);
        t.input().QueueMouseButton(0, true);
        t.Step();
        t.input().QueueMouseButton(0, false);
        t.Step();
    }
};

TEST_F(UITest, AnchorsPivotAndScaleFollowTheWindow) {
    Button* b = CreateButton(canvas, "B", "OK");
    // Anchor and pivot are both the far corner, so the offset pulls the button's own corner
    // inwards: x is 1280 - 20 - 200 = 1060 and y is 720 - 10 - 80 = 630.
    Rect(*b)->SetAnchored({1, 1}, {-20, -10}, {200, 80}, {1, 1});
    UISystem* ui = UISystem::Of(t.world());
    ui->SetScreenSize(1280, 720);
    ui->Layout(t.world());
    UIRect r = Rect(*b)->rect();
    EXPECT_FLOAT_EQ(r.x, 1280 - 20 - 200);
    EXPECT_FLOAT_EQ(r.y, 720 - 10 - 80);
    ui->SetScreenSize(2560, 1440);
    ui->Layout(t.world());
    EXPECT_FLOAT_EQ(Rect(*b)->rect().x, r.x) << "canvas units stay at the reference size";
    // Twice the window in both directions gives a scale of 2: the rect stays at x 1060 while the
    // screen rect moves to 2120.
    EXPECT_FLOAT_EQ(Rect(*b)->screenRect().x, r.x * 2);
}

TEST_F(UITest, MouseClicksReachTheTopmostButtonAndRespectInteractable) {
    Button* under = CreateButton(canvas, "Under", "A");
    Rect(*under)->SetAnchored({0, 0}, {0, 0}, {400, 400}, {0, 0});
    Button* over = CreateButton(canvas, "Over", "B");
    Rect(*over)->SetAnchored({0, 0}, {100, 100}, {100, 100}, {0, 0});
    int underClicks = 0, overClicks = 0;
    under->onClick.Subscribe(this, [&] { ++underClicks; });
    over->onClick.Subscribe(this, [&] { ++overClicks; });
    t.Step();
    // Over spans 100 to 200 on both axes and Under 0 to 400, so the first click lies in both and
    // the second in Under alone.
    ClickAt({150, 150});
    ClickAt({50, 50});
    EXPECT_EQ(overClicks, 1);
    EXPECT_EQ(underClicks, 1);
    over->interactable = false;
    ClickAt({150, 150});
    EXPECT_EQ(overClicks, 1);
    EXPECT_EQ(underClicks, 1) << "a disabled button still covers what is under it";
    // Unlike a disabled button, an inactive one no longer takes the pointer, so the same click now
    // falls through to Under.
    over->gameObject().SetActive(false);
    ClickAt({150, 150});
    EXPECT_EQ(underClicks, 2);
}

TEST_F(UITest, TextFieldCountsCodePointsAndEndsItsEditOnReturnOrClickAway) {
    InputField* field = CreateInputField(canvas, "Nome", "");
    Rect(*field)->SetAnchored({0, 0}, {0, 0}, {400, 80}, {0, 0});
    field->characterLimit = 5;
    std::vector<std::string> ended;
    field->onEndEdit.Subscribe(this, [&](const std::string& s) { ended.push_back(s); });
    t.Step();
    ClickAt({20, 20});
    EXPECT_TRUE(field->isFocused());
    t.input().QueueText("çãoéíúx");
    t.Step();
    // The typed text has 7 code points in 12 bytes of UTF-8. The five kept take 9 bytes; a limit
    // counted in bytes would have stopped after "ção".
    EXPECT_EQ(field->text(), "çãoéí");
    t.input().QueueKey("Backspace", true);
    t.Step();
    t.input().QueueKey("Backspace", false);
    t.input().QueueKey("Return", true);
    t.Step();
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ(ended, (std::vector<std::string>{"çãoé"}));
    ClickAt({20, 20});
    ClickAt({900, 600});
    EXPECT_EQ(ended.size(), 2u) << "clicking elsewhere ends the edit";
    field->SetText("abcdefgh");
    EXPECT_EQ(field->text(), "abcde");
}

TEST_F(UITest, ScrollViewStacksRowsAndKeepsTheOffsetInsideTheContent) {
    Transform* content = nullptr;
    ScrollRect* scroll = CreateScrollView(canvas, "Lista", &content);
    Rect(*scroll)->SetAnchored({0, 0}, {0, 0}, {400, 300}, {0, 0});
    for (int i = 0; i < 10; ++i) {
        GameObject* row = CreatePanel(content, "Row", Color::White());
        Rect(*row)->sizeDelta = {0, 92};
    }
    UISystem::Of(t.world())->Layout(t.world());
    auto* layout = content->gameObject().GetComponent<LayoutGroup>();
    float expected = layout->padding * 2 + 10 * 92 + 9 * layout->spacing;
    EXPECT_FLOAT_EQ(Rect(content->gameObject())->rect().h, expected);
    UIRect second = Rect(*content->GetChild(1))->rect();
    EXPECT_FLOAT_EQ(second.y, layout->padding + 92 + layout->spacing);
    // This scrolls far past the end. The offset stops at the content height less the 300 of the
    // view, where the content's end meets the view's lower edge.
    scroll->OnScroll(-1000);
    UISystem::Of(t.world())->Layout(t.world());
    EXPECT_FLOAT_EQ(scroll->scrollOffset.y, expected - 300);
}

TEST_F(UITest, TogglesAndSlidersNotifyOnlyOnChange) {
    Toggle* toggle = CreateToggle(canvas, "T", "Som", false);
    Slider* slider = CreateSlider(canvas, "S", 0, 10, 5);
    slider->wholeNumbers = true;
    int toggles = 0, slides = 0;
    toggle->onValueChanged.Subscribe(this, [&](bool) { ++toggles; });
    slider->onValueChanged.Subscribe(this, [&](float) { ++slides; });
    toggle->SetIsOn(true);
    toggle->SetIsOn(true);
    EXPECT_EQ(toggles, 1);
    EXPECT_TRUE(toggle->graphic->gameObject().activeSelf());
    // With whole numbers 7.4 becomes 7 and notifies, 7.2 becomes 7 again and stays silent, and 99
    // is clamped to 10 and notifies: two calls in all.
    slider->SetValue(7.4f);
    slider->SetValue(7.2f);
    slider->SetValue(99);
    EXPECT_EQ(slides, 2);
    EXPECT_FLOAT_EQ(slider->value(), 10);
}

TEST(RichText, ColourAndBoldRunsAndLiteralUnknownTags) {
    auto runs = ParseRichText("Valor: <color=#ff0000>-75</color> <b>ok</b> <size=3>x",
                              Color::White(), false);
    // The space between the two tagged parts is a run of its own, runs[2], which makes five. The
    // unknown size tag starts no run and stays in the text of the last one.
    ASSERT_EQ(runs.size(), 5u);
    EXPECT_EQ(runs[0].text, "Valor: ");
    EXPECT_EQ(runs[1].text, "-75");
    EXPECT_EQ(runs[1].color, (Color{1, 0, 0, 1}));
    EXPECT_EQ(runs[3].text, "ok");
    EXPECT_TRUE(runs[3].bold);
    EXPECT_EQ(runs[4].text, " <size=3>x");
    EXPECT_EQ(StripRichText("<color=red>R$</color> <color=#zz>x"), "R$ <color=#zz>x");
}

}  // namespace
}  // namespace boleia
