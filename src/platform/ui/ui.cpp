// UI components: selectable state, values of toggles, sliders and input fields, and the
// helpers scene builders use to put panels, labels and controls together.
#include "platform/ui/ui.h"

#include <algorithm>
#include <cmath>

#include "platform/format/utf8.h"
#include "platform/ui/ui_system.h"

namespace boleia {

// [SECTION] RectTransform
void RectTransform::SetStretch(float left, float top, float right, float bottom) {
    // Turns margins into the anchor form LayoutNode reads. In a parent 200 wide, left 16 and right
    // 0 give sizeDelta.x -16 and anchoredPosition.x 8: the width is 184, the centre 108 and the
    // left edge 16.
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    pivot = {0.5f, 0.5f};
    sizeDelta = {-(left + right), -(top + bottom)};
    anchoredPosition = {(left - right) * 0.5f, (top - bottom) * 0.5f};
}

void RectTransform::SetAnchored(Vector2 anchor, Vector2 position, Vector2 size,
                                Vector2 pivotPoint) {
    // With both anchors on one point the span between them is zero, so sizeDelta is the element's
    // whole size.
    anchorMin = anchorMax = anchor;
    pivot = pivotPoint;
    anchoredPosition = position;
    sizeDelta = size;
}

UIRect RectTransform::screenRect() const {
    // rect_ and scale_ are written together by the layout pass, so this is as fresh as the last
    // Layout.
    return {rect_.x * scale_, rect_.y * scale_, rect_.w * scale_, rect_.h * scale_};
}

RectTransform* Rect(GameObject& object) {
    if (auto* r = object.GetComponent<RectTransform>()) return r;
    return object.AddComponent<RectTransform>();
}
RectTransform* Rect(Component& component) {
    return Rect(component.gameObject());
}

// [SECTION] Selectable
void Selectable::OnPointerDown(const PointerEventData&) {
    // A press needs an interactable element, but the release below clears the flag regardless, so
    // one disabled while held does not stay pressed.
    if (IsInteractable()) pressed_ = true;
}
void Selectable::OnPointerUp(const PointerEventData&) {
    pressed_ = false;
}

Color Selectable::TintNow() const {
    // Disabled wins over pressed. DrawNode multiplies this into the target image's colour, so a
    // white normalColor leaves the image as it is.
    if (!IsInteractable()) return disabledColor;
    return pressed_ ? pressedColor : normalColor;
}

bool Button::Press() {
    if (!IsInteractable()) return false;
    onClick.Invoke();
    return true;
}

void Toggle::SetIsOnWithoutNotify(bool value) {
    isOn = value;
    if (Graphic* g = graphic.get()) g->gameObject().SetActive(value);
}

void Toggle::SetIsOn(bool value) {
    // Compared before the setter overwrites isOn. The checkmark is refreshed even when the value
    // stays the same.
    bool changed = value != isOn;
    SetIsOnWithoutNotify(value);
    if (changed) onValueChanged.Invoke(isOn);
}

void Toggle::OnPointerClick(const PointerEventData&) {
    if (IsInteractable()) SetIsOn(!isOn);
}

// [SECTION] Slider
float Slider::normalizedValue() const {
    // An empty range would divide by zero. A reversed one works: from 10 to 0, the value 7.5 gives
    // -2.5 / -10 = 0.25.
    if (maxValue == minValue) return 0;
    return (value_ - minValue) / (maxValue - minValue);
}

void Slider::SetValueWithoutNotify(float v) {
    // NaN would pass through std::clamp and, being unequal to itself, make SetValue notify on each
    // call.
    if (std::isnan(v)) v = minValue;
    // std::clamp needs its bounds in order, and minValue may be the larger one.
    float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    v = std::clamp(v, lo, hi);
    if (wholeNumbers) v = std::round(v);
    value_ = v;
    if (RectTransform* fill = fillRect.get()) {
        // The fill runs from the left edge to the value's fraction of the parent, with no extra
        // size: at 0.25 it covers the left quarter.
        fill->anchorMin = {0, 0};
        fill->anchorMax = {normalizedValue(), 1};
        fill->sizeDelta = {0, 0};
        fill->anchoredPosition = {0, 0};
    }
    if (RectTransform* handle = handleRect.get()) {
        // Both anchors meet at the value, so the handle keeps the size in its sizeDelta and is
        // just moved.
        handle->anchorMin = handle->anchorMax = {normalizedValue(), 0.5f};
        handle->anchoredPosition = {0, 0};
    }
}

void Slider::SetValue(float v) {
    float before = value_;
    SetValueWithoutNotify(v);
    // Compares what was stored, after clamping and rounding: with whole numbers, setting 3.2 over
    // 3 raises no event.
    if (value_ != before) onValueChanged.Invoke(value_);
}

void Slider::SetFromPointer(const PointerEventData& e) {
    if (!IsInteractable()) return;
    auto* rt = GetComponent<RectTransform>();
    // The width is zero until a layout pass has given the slider a rectangle, and it is the
    // divisor below.
    if (!rt || rt->rect().w <= 0) return;
    // Position and rect are both in canvas units. For x 100 and width 200, a pointer at 150 gives
    // 0.25, which is 2.5 on a 0 to 10 slider.
    float t = std::clamp((e.position.x - rt->rect().x) / rt->rect().w, 0.f, 1.f);
    SetValue(minValue + (maxValue - minValue) * t);
}

void Slider::OnPointerDown(const PointerEventData& e) {
    // The base call keeps the pressed tint; the value then jumps to the pointer at once, without
    // waiting for a drag.
    Selectable::OnPointerDown(e);
    SetFromPointer(e);
}
void Slider::OnDrag(const PointerEventData& e) {
    SetFromPointer(e);
}

// [SECTION] InputField
static std::string Truncate(const std::string& text, int limit) {
    // Cuts after whole code points, since a byte count could split one. With limit 2, "né!" stops
    // at byte 3 and keeps "né".
    if (limit <= 0) return text;
    size_t pos = 0;
    int count = 0;
    while (pos < text.size() && count < limit) {
        Utf8Next(text, &pos);
        ++count;
    }
    return text.substr(0, pos);
}

void InputField::SetTextWithoutNotify(const std::string& value) {
    text_ = Truncate(value, characterLimit);
}

void InputField::SetText(const std::string& value) {
    // The comparison uses the truncated text, so adding characters to a field already at its limit
    // raises no event.
    std::string before = text_;
    SetTextWithoutNotify(value);
    if (text_ != before) onValueChanged.Invoke(text_);
}

void InputField::ActivateInputField() {
    if (!IsInteractable() || focused_) return;
    focused_ = true;
    // SetFocus ends the edit of the field that had the focus before, so one field at a time
    // receives typing.
    if (UISystem* ui = UISystem::Of(world())) ui->SetFocus(this);
}

void InputField::DeactivateInputField() {
    if (!focused_) return;
    // Cleared before the calls below, so a handler that deactivates this field again returns at
    // the check above.
    focused_ = false;
    if (UISystem* ui = UISystem::Of(world())) ui->ClearFocus(this);
    // A copy, so onEndEdit handlers keep the finished text even if one of them changes the field.
    std::string value = text_;
    onEndEdit.Invoke(value);
}

void InputField::TypeText(std::string_view utf8) {
    if (!focused_) return;
    std::string next = text_;
    size_t pos = 0;
    // The limit is in code points, so the existing text is decoded to count them. With limit 5,
    // typing "xyz" after "abc" gives "abcxy" and the rest is dropped.
    size_t count = Utf8Decode(text_).size();
    while (pos < utf8.size()) {
        char32_t cp = Utf8Next(utf8, &pos);
        if (cp < 0x20 || cp == 0x7f) continue;  // no control characters in a line
        if (characterLimit > 0 && int(count) >= characterLimit) break;
        Utf8Append(&next, cp);
        ++count;
    }
    // Handing over the whole batch at once raises at most one onValueChanged.
    SetText(next);
}

void InputField::Backspace() {
    if (!focused_) return;
    std::string next = text_;
    if (Utf8PopBack(&next)) SetText(next);
}

void InputField::OnDisable() {
    // A field that is switched off must give up the focus, and its onEndEdit fires then too.
    if (focused_) DeactivateInputField();
}

void InputField::LateUpdate() {
    // text_ is the source, so anything written straight into the label is replaced here. The hint
    // also hides while an empty field has the focus.
    if (Text* label = textComponent.get()) label->text = text_;
    if (Text* hint = placeholder.get()) hint->gameObject().SetActive(text_.empty() && !focused_);
}

// [SECTION] ScrollRect
void ScrollRect::OnDrag(const PointerEventData& e) {
    // Y grows downwards, so dragging up has a negative delta and raises the offset, moving the
    // content up with the finger. The range is enforced later, in LayoutNode.
    if (vertical) scrollOffset.y -= e.delta.y;
    if (horizontal) scrollOffset.x -= e.delta.x;
}

void ScrollRect::OnScroll(float delta) {
    if (vertical) scrollOffset.y -= delta * scrollSensitivity;
}

// [SECTION] Builders
bool IsShownOnCanvas(const Transform& t) {
    // activeInHierarchy already covers the ancestors' active state; CanvasGroup visibility does
    // not, so the walk starts at the object itself and climbs to the root.
    if (!t.gameObject().activeInHierarchy()) return false;
    for (const Transform* up = &t; up; up = up->parent())
        if (auto* group = up->gameObject().GetComponent<CanvasGroup>(); group && !group->visible)
            return false;
    return true;
}

GameObject* CreateCanvas(World& world, std::string name, int sortingOrder) {
    // Made without a parent because SortedCanvases looks for canvases among root objects.
    GameObject* go = world.CreateObject(std::move(name));
    go->layer = 5;  // UI
    Rect(*go)->SetStretch();
    go->AddComponent<Canvas>()->sortingOrder = sortingOrder;
    return go;
}

GameObject* CreatePanel(Transform* parent, std::string name, Color color, float radius) {
    GameObject* go = parent->world().CreateObject(std::move(name), parent);
    go->layer = 5;
    // Fills the parent until the caller places it through Rect.
    Rect(*go)->SetStretch();
    auto* image = go->AddComponent<Image>();
    image->color = color;
    image->cornerRadius = radius;
    return go;
}

Text* CreateText(Transform* parent, std::string name, std::string text, float size,
                 TextAnchor align, Color color) {
    GameObject* go = parent->world().CreateObject(std::move(name), parent);
    go->layer = 5;
    Rect(*go)->SetStretch();
    auto* t = go->AddComponent<Text>();
    t->text = std::move(text);
    t->fontSize = size;
    t->alignment = align;
    t->color = color;
    return t;
}

Button* CreateButton(Transform* parent, std::string name, std::string label, Color color,
                     float fontSize) {
    GameObject* go = CreatePanel(parent, std::move(name), color, UIStyle{}.radius);
    auto* button = go->AddComponent<Button>();
    // The panel's image is both the tinted graphic and what the pointer hits; the label is no
    // raycast target, so presses on it reach the button.
    button->targetGraphic = go->GetComponent<Image>();
    Text* text = CreateText(&go->transform(), "Text", std::move(label), fontSize);
    text->bold = true;
    return button;
}

InputField* CreateInputField(Transform* parent, std::string name, std::string placeholder) {
    GameObject* go = CreatePanel(parent, std::move(name), {0.95f, 0.95f, 0.97f, 1}, 10);
    auto* field = go->AddComponent<InputField>();
    field->targetGraphic = go->GetComponent<Image>();
    Text* hint = CreateText(&go->transform(), "Placeholder", std::move(placeholder), 26,
                            TextAnchor::MiddleLeft, {0.45f, 0.45f, 0.5f, 1});
    Rect(*hint)->SetStretch(16, 0, 16, 0);
    // Typed tags must show as plain characters. The text below also stays left-aligned and
    // unwrapped, because the caret is drawn at the left edge plus the text's width.
    hint->richText = false;
    Text* text = CreateText(&go->transform(), "Text", "", 28, TextAnchor::MiddleLeft,
                            {0.08f, 0.08f, 0.1f, 1});
    Rect(*text)->SetStretch(16, 0, 16, 0);
    text->richText = false;
    text->wrap = false;
    field->textComponent = text;
    field->placeholder = hint;
    return field;
}

Toggle* CreateToggle(Transform* parent, std::string name, std::string label, bool isOn) {
    GameObject* go = parent->world().CreateObject(std::move(name), parent);
    go->layer = 5;
    Rect(*go)->SetStretch();
    auto* toggle = go->AddComponent<Toggle>();
    GameObject* box = CreatePanel(&go->transform(), "Background", {0.95f, 0.95f, 0.97f, 1}, 8);
    // Centred at x 24 and 44 wide, the box spans 2 to 46, which leaves 18 units before the label's
    // inset of 64.
    Rect(*box)->SetAnchored({0, 0.5f}, {24, 0}, {44, 44});
    GameObject* check = CreatePanel(&box->transform(), "Checkmark", {0.1f, 0.7f, 0.3f, 1}, 6);
    Rect(*check)->SetStretch(8, 8, 8, 8);
    toggle->targetGraphic = box->GetComponent<Image>();
    toggle->graphic = check->GetComponent<Image>();
    Text* text =
        CreateText(&go->transform(), "Label", std::move(label), 26, TextAnchor::MiddleLeft);
    Rect(*text)->SetStretch(64, 0, 0, 0);
    text->raycastTarget = true;  // the whole row takes a finger, not only the small box
    // Set directly, without an event, so the checkmark has to be matched by hand on the next line.
    toggle->isOn = isOn;
    check->SetActive(isOn);
    return toggle;
}

Slider* CreateSlider(Transform* parent, std::string name, float min, float max, float value) {
    GameObject* go = parent->world().CreateObject(std::move(name), parent);
    go->layer = 5;
    Rect(*go)->SetStretch();
    GameObject* track = CreatePanel(&go->transform(), "Background", {0.3f, 0.32f, 0.36f, 1}, 8);
    Rect(*track)->SetStretch(0, 16, 0, 16);
    // Track, fill and handle ignore the pointer; the clear image added to the slider object takes
    // it over the full area instead.
    track->GetComponent<Image>()->raycastTarget = false;
    GameObject* fill = CreatePanel(&go->transform(), "Fill", {0.16f, 0.6f, 0.9f, 1}, 8);
    fill->GetComponent<Image>()->raycastTarget = false;
    GameObject* handle = CreatePanel(&go->transform(), "Handle", Color::White(), 16);
    Rect(*handle)->sizeDelta = {32, 32};
    handle->GetComponent<Image>()->raycastTarget = false;
    auto* slider = go->AddComponent<Slider>();
    auto* hit = go->AddComponent<Image>();
    // DrawNode skips an image this transparent, but hit testing does not look at colour.
    hit->color = Color::Clear();
    slider->minValue = min;
    slider->maxValue = max;
    slider->fillRect = Rect(*fill);
    slider->handleRect = Rect(*handle);
    slider->targetGraphic = handle->GetComponent<Image>();
    // Comes last because it clamps to minValue and maxValue and positions the fill and handle
    // through the references set above.
    slider->SetValueWithoutNotify(value);
    return slider;
}

ScrollRect* CreateScrollView(Transform* parent, std::string name, Transform** outContent) {
    GameObject* go = CreatePanel(parent, std::move(name), {0, 0, 0, 0.25f}, 10);
    go->AddComponent<RectMask>();
    auto* scroll = go->AddComponent<ScrollRect>();
    GameObject* content = go->world().CreateObject("Content", &go->transform());
    content->layer = 5;
    RectTransform* rt = Rect(*content);
    // Anchored to the viewport's top edge at full width with zero height; the pivot at the top
    // lets it grow downwards as fitContent sets the height.
    rt->anchorMin = {0, 0};
    rt->anchorMax = {1, 0};
    rt->pivot = {0.5f, 0};
    rt->sizeDelta = {0, 0};
    auto* layout = content->AddComponent<LayoutGroup>();
    layout->fitContent = true;
    // LayoutNode applies the scroll offset to a direct child of the ScrollRect that matches this
    // reference.
    scroll->content = rt;
    if (outContent) *outContent = &content->transform();
    return scroll;
}

}  // namespace boleia
