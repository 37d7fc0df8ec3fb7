// UI: elements are game objects with a RectTransform and components (Image, Text, Button,
// Toggle, Slider, InputField, ScrollRect, EventTrigger, layout groups) under a Canvas.
//
// Coordinates are canvas units with the origin at the top-left and y growing downwards;
// a canvas is laid out at its reference size (1280x720) and scaled to the window, matching
// width and height half-and-half, so layouts hold on any window. Behaviours only set state;
// the UISystem lays out, routes pointer and keyboard input, and draws over the 3D view.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/event.h"
#include "platform/core/world.h"
#include "platform/render/types.h"

namespace boleia {

namespace render {
class Texture;
}

using UIRect = render::Rect;

// [SECTION] RectTransform
class RectTransform : public Component {
public:
    Vector2 anchorMin{0.5f};  // 0,0 = parent's top-left; 1,1 = bottom-right
    Vector2 anchorMax{0.5f};
    Vector2 pivot{0.5f};
    Vector2 anchoredPosition{0};  // pivot offset from the anchor reference point
    Vector2 sizeDelta{100, 100};  // size beyond the anchors' span
    // On a canvas that keeps to the safe area, a direct child with this set spans the whole
    // window instead (backdrops and shades that should reach under a phone's cut-outs).
    bool ignoreSafeArea = false;

    // Helpers for the usual set-ups.
    void SetStretch(float left = 0, float top = 0, float right = 0, float bottom = 0);
    void SetAnchored(Vector2 anchor, Vector2 position, Vector2 size,
                     Vector2 pivotPoint = {0.5f, 0.5f});

    UIRect rect() const { return rect_; }  // canvas units, valid after the UI's layout pass
    UIRect screenRect() const;             // window pixels

    bool WantsFrameHooks() const override { return false; }
    BOLEIA_FIELDS(RectTransform, anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta,
                  ignoreSafeArea)

private:
    friend class UISystem;
    UIRect rect_{};
    float scale_ = 1;
};

// [SECTION] Canvas
// How a canvas scales to the window. MatchWidthOrHeight blends the two ratios by
// `matchWidthOrHeight` (on other shapes the canvas is narrower or shorter than its reference);
// Expand takes the smaller ratio, so the canvas is never smaller than its reference in either
// direction and a layout made for the reference fits every window shape.
enum class CanvasScaleMode { MatchWidthOrHeight, Expand };

class Canvas : public Component {
public:
    Vector2 referenceResolution{1280, 720};
    CanvasScaleMode scaleMode = CanvasScaleMode::MatchWidthOrHeight;
    float matchWidthOrHeight = 0.5f;
    int sortingOrder = 0;
    // Children are laid out inside the window's safe area (UISystem::safeArea) rather than
    // the whole window, except those that ask for the whole window (ignoreSafeArea).
    bool useSafeArea = false;
    float scaleFactor() const { return scale_; }

    bool WantsFrameHooks() const override { return false; }
    BOLEIA_FIELDS(Canvas, referenceResolution, scaleMode, matchWidthOrHeight, sortingOrder,
                  useSafeArea)

private:
    friend class UISystem;
    float scale_ = 1;
};

// A subtree shown or hidden as a whole while its components keep running: hidden, nothing in
// it is drawn or takes the pointer, and its behaviours still update (unlike SetActive(false)).
class CanvasGroup : public Component {
public:
    bool visible = true;
    bool WantsFrameHooks() const override { return false; }
    BOLEIA_FIELDS(CanvasGroup, visible)
};
// Whether `t` is drawn: active in the hierarchy and under no hidden CanvasGroup.
bool IsShownOnCanvas(const Transform& t);

// [SECTION] Graphics
class Graphic : public Component {
public:
    Color color = Color::White();
    bool raycastTarget = true;
    bool WantsFrameHooks() const override { return false; }
};

class Image : public Graphic {
public:
    float cornerRadius = 0;                    // rounded panels and buttons
    std::shared_ptr<render::Texture> texture;  // optional picture (a RawImage's texture)
    float fillAmount = 1;                      // 0..1 horizontal fill (bars)
    BOLEIA_FIELDS(Image, color, cornerRadius, fillAmount, raycastTarget)
};

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

// A label. Rich text: <color=#RRGGBB>, <color=#RRGGBBAA> or <color=red>, </color>, <b>, </b>.
class Text : public Graphic {
public:
    std::string text;
    float fontSize = 28;
    TextAnchor alignment = TextAnchor::MiddleCenter;
    bool bold = false;
    bool richText = true;
    bool wrap = true;
    Text() { raycastTarget = false; }
    BOLEIA_FIELDS(Text, text, color, fontSize, bold)
};

// [SECTION] Pointer events
struct PointerEventData {
    Vector2 position{0};  // canvas units
    Vector2 delta{0};
    int pointerId = 0;
};

class PointerHandler : public Component {
public:
    virtual void OnPointerDown(const PointerEventData&) {}
    virtual void OnPointerUp(const PointerEventData&) {}
    virtual void OnPointerClick(const PointerEventData&) {}
    virtual void OnPointerEnter(const PointerEventData&) {}
    virtual void OnPointerExit(const PointerEventData&) {}
    virtual void OnDrag(const PointerEventData&) {}
    virtual void OnScroll(float) {}
    virtual bool WantsDrag() const { return false; }  // drags bubble to the first that does
    bool WantsFrameHooks() const override { return false; }
};

// Forwards each pointer event to its Event; takes the drags that start on it or its children.
class EventTrigger : public PointerHandler {
public:
    Event<const PointerEventData&> onPointerDown, onPointerUp, onPointerClick, onPointerEnter,
        onPointerExit, onDrag;
    void OnPointerDown(const PointerEventData& e) override { onPointerDown.Invoke(e); }
    void OnPointerUp(const PointerEventData& e) override { onPointerUp.Invoke(e); }
    void OnPointerClick(const PointerEventData& e) override { onPointerClick.Invoke(e); }
    void OnPointerEnter(const PointerEventData& e) override { onPointerEnter.Invoke(e); }
    void OnPointerExit(const PointerEventData& e) override { onPointerExit.Invoke(e); }
    void OnDrag(const PointerEventData& e) override { onDrag.Invoke(e); }
    bool WantsDrag() const override { return true; }
    BOLEIA_FIELDS(EventTrigger)
};

// [SECTION] Selectables
class Selectable : public PointerHandler {
public:
    bool interactable = true;
    Ref<Graphic> targetGraphic;  // tinted by state
    Color normalColor = Color::White();
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    bool IsInteractable() const { return interactable && isActiveAndEnabled(); }
    bool pressed() const { return pressed_; }
    void OnPointerDown(const PointerEventData&) override;
    void OnPointerUp(const PointerEventData&) override;
    Color TintNow() const;

protected:
    bool pressed_ = false;
};

class Button : public Selectable {
public:
    Event<> onClick;
    // Presses the button as a pointer would: only when active and interactable.
    bool Press();
    void OnPointerClick(const PointerEventData&) override { Press(); }
    BOLEIA_FIELDS(Button, interactable)
};

class Toggle : public Selectable {
public:
    bool isOn = false;
    Ref<Graphic> graphic;  // the checkmark, shown while on
    Event<bool> onValueChanged;
    void SetIsOn(bool value);  // notifies when it changes
    void SetIsOnWithoutNotify(bool value);
    void OnPointerClick(const PointerEventData&) override;
    void Awake() override { SetIsOnWithoutNotify(isOn); }
    bool WantsFrameHooks() const override { return true; }
    BOLEIA_FIELDS(Toggle, isOn, interactable)
};

class Slider : public Selectable {
public:
    float minValue = 0, maxValue = 1;
    bool wholeNumbers = false;
    Ref<RectTransform> fillRect;    // stretched to the value
    Ref<RectTransform> handleRect;  // placed at the value
    Event<float> onValueChanged;
    float value() const { return value_; }
    float normalizedValue() const;
    void SetValue(float v);  // clamps (and rounds with whole numbers); notifies on change
    void SetValueWithoutNotify(float v);
    void OnPointerDown(const PointerEventData& e) override;
    void OnDrag(const PointerEventData& e) override;
    bool WantsDrag() const override { return true; }
    BOLEIA_FIELDS(Slider, minValue, maxValue, wholeNumbers, value_, interactable)

private:
    void SetFromPointer(const PointerEventData& e);
    float value_ = 0;
};

class InputField : public Selectable {
public:
    Ref<Text> textComponent;
    Ref<Text> placeholder;
    int characterLimit = 0;  // code points; 0 = no limit
    Event<const std::string&> onValueChanged;
    Event<const std::string&> onEndEdit;

    const std::string& text() const { return text_; }
    void SetText(const std::string& value);  // applies the character limit; notifies
    void SetTextWithoutNotify(const std::string& value);
    bool isFocused() const { return focused_; }
    void ActivateInputField();             // focus: typed text goes here
    void DeactivateInputField();           // ends the edit: onEndEdit
    void TypeText(std::string_view utf8);  // as keystrokes: each code point within the limit
    void Backspace();
    void OnPointerClick(const PointerEventData&) override { ActivateInputField(); }
    void OnDisable() override;
    bool WantsFrameHooks() const override { return true; }
    void LateUpdate() override;  // mirrors the text into the label
    BOLEIA_FIELDS(InputField, text_, characterLimit, interactable)

private:
    std::string text_;
    bool focused_ = false;
};

// [SECTION] Scrolling and layout
class ScrollRect : public PointerHandler {
public:
    Ref<RectTransform> content;
    bool vertical = true, horizontal = false;
    float scrollSensitivity = 40;
    Vector2 scrollOffset{0};  // how far the content has been moved, canvas units
    void OnDrag(const PointerEventData& e) override;
    void OnScroll(float delta) override;
    bool WantsDrag() const override { return true; }
    BOLEIA_FIELDS(ScrollRect, vertical, horizontal, scrollOffset)
};

// Children are clipped to this element's rectangle (a scroll view's viewport).
class RectMask : public Component {
public:
    bool WantsFrameHooks() const override { return false; }
    BOLEIA_FIELDS(RectMask)
};

// Stacks children top to bottom (or left to right); with fitContent the element grows to
// hold them, so a scroll view's content can hold any number of rows.
class LayoutGroup : public Component {
public:
    bool horizontalLayout = false;
    float spacing = 8;
    float padding = 8;
    bool childForceExpand = true;  // children take the full cross size
    bool fitContent = false;
    bool WantsFrameHooks() const override { return false; }
    BOLEIA_FIELDS(LayoutGroup, horizontalLayout, spacing, padding, childForceExpand, fitContent)
};

// [SECTION] Building helpers for scene builders
struct UIStyle {
    Color panel{0.07f, 0.09f, 0.12f, 0.92f};
    Color button{0.16f, 0.42f, 0.78f, 1};
    Color buttonText = Color::White();
    Color text = Color::White();
    float radius = 14;
};
GameObject* CreateCanvas(World& world, std::string name, int sortingOrder = 0);
GameObject* CreatePanel(Transform* parent, std::string name, Color color, float radius = 14);
Text* CreateText(Transform* parent, std::string name, std::string text, float size = 28,
                 TextAnchor align = TextAnchor::MiddleCenter, Color color = Color::White());
// A button whose first child is its label (named "Text").
Button* CreateButton(Transform* parent, std::string name, std::string label,
                     Color color = UIStyle{}.button, float fontSize = 28);
InputField* CreateInputField(Transform* parent, std::string name, std::string placeholder);
Toggle* CreateToggle(Transform* parent, std::string name, std::string label, bool isOn);
Slider* CreateSlider(Transform* parent, std::string name, float min, float max, float value);
// A scroll view: viewport (mask) and a content object with a vertical layout.
ScrollRect* CreateScrollView(Transform* parent, std::string name, Transform** outContent);
RectTransform* Rect(GameObject& object);  // its RectTransform, added if missing

// Binds a button to an operation of a component; the binding goes quiet once the
// component is gone.
template <class T, class F>
void BindClick(Button* button, T* target, F&& operation) {
    button->onClick.Subscribe(
        target,
        [ref = Ref<T>(target), op = std::forward<F>(operation)] {
            if (T* t = ref.get()) op(*t);
        },
        int(button->onClick.SubscriberCount()));
}
RectTransform* Rect(Component& component);

}  // namespace boleia
