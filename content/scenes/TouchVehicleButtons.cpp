// Builds the on-screen lamp, indicator, engine and trailer switches of the driving screen.
#include "content/scenes/TouchVehicleButtons.h"

#include "content/kit/UiKit.h"
#include "controls/VehicleButtons.h"

namespace boleia {

namespace {

constexpr Color kSwitch{0.10f, 0.12f, 0.16f, 0.72f};  // the driving controls' colour
// The instrument cluster stands 24 points above the bottom edge, 124 tall, with the 52-point
// icon row 8 points above it: this row goes 8 points above the icons, as wide as the cluster.
constexpr float kRowBottom = 24 + 124 + 8 + 52 + 8;
constexpr Vector2 kRowSize{300, 60};
// The arrows and the hazard sign are narrower than the two words: 3 × 50 + 2 × 67 + 4 × 4.
constexpr float kGlyphWidth = 50, kWordWidth = 67, kGap = 4;

}  // namespace

VehicleButtons* AddVehicleButtons(World& world, Transform* controls) {
    GameObject* row = world.CreateObject("BotoesVeiculo", controls);
    RectTransform* rt = Rect(*row);
    rt->SetAnchored({0.5f, 1}, {-10, -kRowBottom}, kRowSize, {1, 1});
    auto* buttons = row->AddComponent<VehicleButtons>();

    struct Switch {
        const char* name;
        const char* label;
        float fontSize, width;
        void (VehicleButtons::*op)();
        Ref<Button> VehicleButtons::*slot;
    } switches[] = {
        {"ToggleIndicatorsLeft", "◀", 26, kGlyphWidth, &VehicleButtons::ToggleIndicatorsLeft,
         &VehicleButtons::indicatorLeftButton},
        {"ToggleIndicatorsAll", "⚠", 26, kGlyphWidth, &VehicleButtons::ToggleIndicatorsAll,
         &VehicleButtons::hazardButton},
        {"ToggleIndicatorsRight", "▶", 26, kGlyphWidth, &VehicleButtons::ToggleIndicatorsRight,
         &VehicleButtons::indicatorRightButton},
        {"CycleLights", "Farol", 17, kWordWidth, &VehicleButtons::CycleLights,
         &VehicleButtons::cycleLightsButton},
        {"ToggleEngine", "Motor", 17, kWordWidth, &VehicleButtons::ToggleEngine,
         &VehicleButtons::engineButton},
    };
    float x = 0;
    for (const Switch& s : switches) {
        Button* b = kit::PlaceButton(&row->transform(), s.name, s.label, kSwitch, {0, 0}, {x, 0},
                                     {s.width, kRowSize.y}, s.fontSize);
        BindClick(b, buttons, [op = s.op](VehicleButtons& v) { (v.*op)(); });
        buttons->*s.slot = b;
        x += s.width + kGap;
    }

    // Right of the cluster, above the exit button's place and left of the horn.
    Button* detach = kit::PlaceButton(controls, "DetachTrailer", "Desengatar", kSwitch, {0.5f, 1},
                                      {8, -108}, {164, 64}, 22);
    Rect(*detach)->pivot = {0, 1};
    BindClick(detach, buttons, [](VehicleButtons& v) { v.DetachTrailer(); });
    buttons->detachTrailerButton = detach;
    return buttons;
}

}  // namespace boleia
