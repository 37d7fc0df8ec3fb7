// UiKit: the UI pieces the scene builders share — the UI layer, the game's colours, and cards,
// panels, labels, buttons, toggles and sliders placed on their parent. Positions and sizes are
// canvas units; an anchor is a point of the parent (0,0 its top-left corner, 1,1 its
// bottom-right) where the piece's own matching point is placed, `position` away from it.
#pragma once

#include <string>

#include "platform/ui/ui.h"

namespace boleia {

namespace palette {
inline constexpr Color kBackground{0.05f, 0.07f, 0.10f, 1};
inline constexpr Color kPanel{0.09f, 0.11f, 0.15f, 0.96f};
inline constexpr Color kCard{0.13f, 0.16f, 0.21f, 1};
inline constexpr Color kAccent{0.98f, 0.66f, 0.10f, 1};  // road-sign amber
inline constexpr Color kBlue{0.16f, 0.42f, 0.78f, 1};
inline constexpr Color kMuted{0.62f, 0.66f, 0.72f, 1};
}  // namespace palette

namespace kit {

// The layer every UI object is on (what CreateCanvas and CreatePanel give theirs); templates
// that build their own root set it.
inline constexpr int kUiLayer = 5;

// A canvas for a game screen: it scales so that the 1280x720 reference always fits (wider or
// taller windows get more room, never less) and lays its children out in the safe area.
GameObject* CreateScreenCanvas(World& world, std::string name, int sortingOrder = 0);
// A direct child of a screen canvas that spans the whole window, safe area or not: backdrops
// and the shades behind dialogues.
void FillWindow(GameObject& object);

// A rounded panel of `color` of `size`, placed by `anchor` (see above).
GameObject* PlacePanel(Transform* parent, std::string name, Color color, float radius,
                       Vector2 anchor, Vector2 position, Vector2 size);
// A panel in the panels' colour (palette::kPanel): a card on a page, a dialogue's body.
GameObject* PlaceCard(Transform* parent, std::string name, Vector2 anchor, Vector2 position,
                      Vector2 size, float radius = 18);
// A text whose box of `size` has its top-left corner at `position` from the parent's top-left.
Text* PlaceLabel(Transform* parent, std::string name, std::string text, float fontSize,
                 Vector2 position, Vector2 size, TextAnchor align = TextAnchor::MiddleLeft,
                 Color color = Color::White());
// A button (CreateButton: its label is the child "Text", bold) placed by `anchor`.
Button* PlaceButton(Transform* parent, std::string name, std::string label, Color color,
                    Vector2 anchor, Vector2 position, Vector2 size, float fontSize = 28);
// An unticked toggle whose box has its top-left corner at `position` from the parent's top-left.
Toggle* PlaceToggle(Transform* parent, std::string name, std::string label, Vector2 position,
                    Vector2 size);
// A slider whose box has its top-left corner at `position` from the parent's top-left.
Slider* PlaceSlider(Transform* parent, std::string name, float min, float max, float value,
                    Vector2 position, Vector2 size);

// The label CreateButton gave `button`; null when it has none.
Text* ButtonLabel(Button& button);

}  // namespace kit

}  // namespace boleia
