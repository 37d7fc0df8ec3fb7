// UiKit: engine UI pieces (CreatePanel, CreateText, ...) placed on their parent by anchor.
#include "content/kit/UiKit.h"

namespace boleia::kit {

namespace {
// Passed as both the parent's anchor and the piece's own pivot, which is what makes `position`
// measure from corner to corner.
constexpr Vector2 kTopLeft{0, 0};
}  // namespace

GameObject* CreateScreenCanvas(World& world, std::string name, int sortingOrder) {
    GameObject* canvas = CreateCanvas(world, std::move(name), sortingOrder);
    // The canvas is used without a null test: this relies on CreateCanvas having added the Canvas
    // component.
    auto* c = canvas->GetComponent<Canvas>();
    c->scaleMode = CanvasScaleMode::Expand;
    c->useSafeArea = true;
    return canvas;
}

void FillWindow(GameObject& object) {
    RectTransform* rt = Rect(object);
    rt->SetStretch();
    // Stretching alone would fill just the area the parent lays out, which on a screen canvas is
    // the safe area.
    rt->ignoreSafeArea = true;
}

GameObject* PlacePanel(Transform* parent, std::string name, Color color, float radius,
                       Vector2 anchor, Vector2 position, Vector2 size) {
    GameObject* panel = CreatePanel(parent, std::move(name), color, radius);
    // The anchor is given twice, for the parent's point and for the panel's matching point. With
    // {0.5, 0.5} and position {0, 0} the panel's centre sits on the parent's centre, whatever its
    // size.
    Rect(*panel)->SetAnchored(anchor, position, size, anchor);
    return panel;
}

GameObject* PlaceCard(Transform* parent, std::string name, Vector2 anchor, Vector2 position,
                      Vector2 size, float radius) {
    return PlacePanel(parent, std::move(name), palette::kPanel, radius, anchor, position, size);
}

Text* PlaceLabel(Transform* parent, std::string name, std::string text, float fontSize,
                 Vector2 position, Vector2 size, TextAnchor align, Color color) {
    Text* t = CreateText(parent, std::move(name), std::move(text), fontSize, align, color);
    Rect(*t)->SetAnchored(kTopLeft, position, size, kTopLeft);
    return t;
}

Button* PlaceButton(Transform* parent, std::string name, std::string label, Color color,
                    Vector2 anchor, Vector2 position, Vector2 size, float fontSize) {
    // The label text is a separate child object; use ButtonLabel to reach it after this returns.
    Button* b = CreateButton(parent, std::move(name), std::move(label), color, fontSize);
    Rect(*b)->SetAnchored(anchor, position, size, anchor);
    return b;
}

Toggle* PlaceToggle(Transform* parent, std::string name, std::string label, Vector2 position,
                    Vector2 size) {
    // The `false` is the starting state; a caller with a saved setting applies it to the returned
    // toggle.
    Toggle* t = CreateToggle(parent, std::move(name), std::move(label), false);
    Rect(*t)->SetAnchored(kTopLeft, position, size, kTopLeft);
    return t;
}

Slider* PlaceSlider(Transform* parent, std::string name, float min, float max, float value,
                    Vector2 position, Vector2 size) {
    Slider* s = CreateSlider(parent, std::move(name), min, max, value);
    Rect(*s)->SetAnchored(kTopLeft, position, size, kTopLeft);
    return s;
}

Text* ButtonLabel(Button& button) {
    // The lookup is by the child's name, so renaming that child makes this return null, and
    // callers must allow for that.
    Transform* label = button.transform().Find("Text");
    return label ? label->gameObject().GetComponent<Text>() : nullptr;
}

}  // namespace boleia::kit
