// UISystem: layout of rect transforms, pointer and keyboard routing, and drawing.
#include "platform/ui/ui_system.h"

#include <algorithm>
#include <cmath>

#include "platform/input/input.h"
#include "platform/render/canvas2d.h"
#include "platform/render/font.h"
#include "platform/render/renderer3d.h"
#include "platform/render/texture.h"
#include "platform/ui/rich_text.h"

namespace boleia {

UISystem* UISystem::Of(World& world) {
    if (auto* ui = world.GetSystem<UISystem>()) return ui;
    return world.AddSystem(std::make_unique<UISystem>());
}

void UISystem::SetScreenSize(int width, int height) {
    // At least one pixel, because Layout divides by the scale and takes logarithms of the window
    // ratios.
    width_ = std::max(1, width);
    height_ = std::max(1, height);
}

std::vector<Canvas*> UISystem::SortedCanvases(World& world) const {
    std::vector<Canvas*> canvases;
    for (GameObject* root : world.RootObjects())
        if (root->activeInHierarchy())
            if (auto* c = root->GetComponent<Canvas>()) canvases.push_back(c);
    // Ascending, so higher orders are drawn later and win hits. The stable sort keeps canvases of
    // equal order in root order, which stops them swapping places.
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    return canvases;
}

UIRect UISystem::safeArea() const {
    if (safeArea_) return *safeArea_;
    float w = float(width_), h = float(height_);
    // Without an explicit safe area, windows wider than 2:1 lose 3.5% on both sides: 2400x1080
    // gives 84 pixels each and a usable width of 2232. At 1280x720 nothing is taken off.
    float side = w > 2 * h ? std::round(w * 0.035f) : 0;
    return {side, 0, w - 2 * side, h};
}

// [SECTION] Layout
void UISystem::Layout(World& world) {
    UIRect safePixels = safeArea();
    for (Canvas* canvas : SortedCanvases(world)) {
        Vector2 ref = canvas->referenceResolution;
        float ratioW = float(width_) / ref.x, ratioH = float(height_) / ref.y;
        float scale = std::min(ratioW, ratioH);
        if (canvas->scaleMode == CanvasScaleMode::MatchWidthOrHeight) {
            // Blending logarithms treats doubling and halving as equal and opposite: ratios 2 and
            // 0.5 at match 0.5 give scale 1, where a plain average would give 1.25.
            float logW = std::log(ratioW), logH = std::log(ratioH);
            scale = std::exp(logW + (logH - logW) * canvas->matchWidthOrHeight);
        }
        canvas->scale_ = scale;
        // The window expressed in canvas units. With Expand, a 1920x720 window on a 1280x720
        // reference has scale min(1.5, 1) = 1, so the canvas is 1920x720.
        UIRect full{0, 0, float(width_) / scale, float(height_) / scale};
        UIRect safe = full;
        if (canvas->useSafeArea)
            safe = {safePixels.x / scale, safePixels.y / scale, safePixels.w / scale,
                    safePixels.h / scale};
        if (auto* rt = canvas->GetComponent<RectTransform>()) {
            // The canvas's own rectangle is the whole window, whatever its anchors say; the safe
            // area affects its children.
            rt->rect_ = full;
            rt->scale_ = scale;
        }
        for (Transform* child : canvas->transform().children()) {
            auto* rt = child->gameObject().GetComponent<RectTransform>();
            LayoutNode(*child, rt && rt->ignoreSafeArea ? full : safe, scale);
        }
    }
}

void UISystem::LayoutNode(Transform& t, UIRect parentRect, float scale) {
    GameObject& go = t.gameObject();
    auto* rt = go.GetComponent<RectTransform>();
    // An object without a RectTransform passes its parent's rectangle through, so it can group
    // elements without affecting their layout.
    UIRect rect = parentRect;
    if (rt) {
        {
            float ax0 = parentRect.x + parentRect.w * rt->anchorMin.x;
            float ay0 = parentRect.y + parentRect.h * rt->anchorMin.y;
            float ax1 = parentRect.x + parentRect.w * rt->anchorMax.x;
            float ay1 = parentRect.y + parentRect.h * rt->anchorMax.y;
            float w = (ax1 - ax0) + rt->sizeDelta.x;
            float h = (ay1 - ay0) + rt->sizeDelta.y;
            // The reference point lies at the pivot's fraction between the anchors. In a 1280-wide
            // parent with anchors and pivot at 1, position -20 and size 100, px is 1260 and the
            // left edge 1160.
            float px = ax0 + (ax1 - ax0) * rt->pivot.x + rt->anchoredPosition.x;
            float py = ay0 + (ay1 - ay0) * rt->pivot.y + rt->anchoredPosition.y;
            rect = {px - w * rt->pivot.x, py - h * rt->pivot.y, w, h};
        }
        // A scroll view moves its content by the scroll offset, kept within the content.
        if (Transform* parent = t.parent())
            if (auto* scroll = parent->gameObject().GetComponent<ScrollRect>())
                if (scroll->content.get() == rt) {
                    // rect_ still holds the previous pass's size here, including any growth from
                    // fitContent. Content 500 high in a 300-high viewport can scroll by 200;
                    // content that fits gets 0.
                    float maxY = std::max(0.f, rt->rect_.h - parentRect.h);
                    float maxX = std::max(0.f, rt->rect_.w - parentRect.w);
                    // The clamped value is written back, so dragging past an end does not build up
                    // hidden distance that must be undone first.
                    scroll->scrollOffset.y = std::clamp(scroll->scrollOffset.y, 0.f, maxY);
                    scroll->scrollOffset.x = std::clamp(scroll->scrollOffset.x, 0.f, maxX);
                    rect.y -= scroll->scrollOffset.y;
                    rect.x -= scroll->scrollOffset.x;
                    // Keeps the height fitContent gave last time while the children are placed;
                    // the end of this method sets it anew from the rows.
                    rect.h = std::max(rect.h, rt->rect_.h);
                }
        rt->rect_ = rect;
        rt->scale_ = scale;
    }
    auto* group = go.GetComponent<LayoutGroup>();
    if (!group) {
        for (Transform* child : t.children()) LayoutNode(*child, rect, scale);
        return;
    }
    // Children of a layout group are placed one after the other; their anchors are ignored.
    float cursor = group->padding;
    for (Transform* child : t.children()) {
        // Inactive rows take neither space nor spacing, so hiding one closes the gap.
        if (!child->gameObject().activeSelf()) continue;
        auto* crt = child->gameObject().GetComponent<RectTransform>();
        if (!crt) continue;
        UIRect cr;
        if (group->horizontalLayout) {
            float h = group->childForceExpand ? rect.h - 2 * group->padding : crt->sizeDelta.y;
            cr = {rect.x + cursor, rect.y + group->padding, crt->sizeDelta.x, h};
            cursor += cr.w + group->spacing;
        } else {
            // With childForceExpand a column 300 wide with padding 8 gives its children 284; their
            // heights still come from sizeDelta.
            float w = group->childForceExpand ? rect.w - 2 * group->padding : crt->sizeDelta.x;
            cr = {rect.x + group->padding, rect.y + cursor, w, crt->sizeDelta.y};
            // With padding and spacing 8, two rows 40 high start at 8 and 56 and leave the cursor
            // at 104.
            cursor += cr.h + group->spacing;
        }
        // These children do not go through LayoutNode themselves, so their rectangle and scale are
        // stored here for drawing and hit testing.
        crt->rect_ = cr;
        crt->scale_ = scale;
        // The child's own children are laid out inside the rectangle the group gave it.
        for (Transform* grandchild : child->children()) LayoutNode(*grandchild, cr, scale);
    }
    if (group->fitContent && rt) {
        // The cursor includes a spacing after the last child, which is swapped for the end
        // padding: 104 - 8 + 8 = 104 in the example above. An empty group can come out negative,
        // hence the max below.
        float extent = cursor - group->spacing + group->padding;
        if (group->horizontalLayout)
            rt->rect_.w = std::max(0.f, extent);
        else
            rt->rect_.h = std::max(0.f, extent);
    }
}

// [SECTION] Hit testing
namespace {
// The topmost raycast target under a point, and the pointer handler it belongs to (itself or
// the nearest ancestor with one). A target without a handler still blocks what is under it.
struct HitSearch {
    Vector2 point;  // canvas units
    bool hit = false;
    PointerHandler* handler = nullptr;

    // Walks in the order DrawNode paints, parent before children and siblings in sequence, so the
    // last match is the one seen on top. Hidden subtrees are left out on the same tests as in
    // drawing.
    void Visit(Transform& t, const UIRect* clip) {
        GameObject& go = t.gameObject();
        if (!go.activeInHierarchy()) return;
        if (auto* group = go.GetComponent<CanvasGroup>(); group && !group->visible) return;
        auto* rt = go.GetComponent<RectTransform>();
        UIRect r = rt ? rt->rect() : UIRect{};
        UIRect childClip;
        const UIRect* nextClip = clip;
        if (rt && go.GetComponent<RectMask>()) {
            // Nested masks narrow each other. The mask's own graphic is tested against the outer
            // clip, and childClip lives in this call for as long as the children use it.
            childClip = clip ? UIRect::Intersect(*clip, r) : r;
            nextClip = &childClip;
        }
        if (rt && r.Contains(point) && (!clip || clip->Contains(point)) && IsTarget(go)) {
            hit = true;  // later in draw order replaces earlier: topmost wins
            handler = HandlerFor(t);
        }
        for (Transform* child : t.children()) Visit(*child, nextClip);
    }
    static bool IsTarget(GameObject& go) {
        // An enabled graphic is enough, whatever its alpha, so a clear image can serve as a touch
        // area.
        for (auto* g : go.GetComponents<Graphic>())
            if (g->raycastTarget && g->isActiveAndEnabled()) return true;
        return false;
    }
    static PointerHandler* HandlerFor(Transform& t) {
        for (Transform* up = &t; up; up = up->parent())
            for (auto* h : up->gameObject().GetComponents<PointerHandler>())
                if (h->isActiveAndEnabled()) return h;
        return nullptr;
    }
};
}  // namespace

PointerHandler* UISystem::HandlerAt(World& world, Vector2 pixel) {
    PointerHandler* found = nullptr;
    for (Canvas* canvas : SortedCanvases(world)) {
        // Each canvas has its own scale: pixel 300 on a canvas at 1.5 is unit 200. The factor
        // comes from Layout, which must have run before.
        HitSearch search{pixel / canvas->scaleFactor()};
        search.Visit(canvas->transform(), nullptr);
        // A hit without a handler also replaces found, so a plain panel on an upper canvas blocks
        // the buttons below it.
        if (search.hit) found = search.handler;  // a later canvas covers an earlier one
    }
    return found;
}

// [SECTION] Input routing
void UISystem::SetFocus(InputField* field) {
    // The old field calls ClearFocus while it deactivates, so the new field is stored after that;
    // the other way round, its onEndEdit would run with the new focus already in place.
    if (InputField* old = focused_.get(); old && old != field) old->DeactivateInputField();
    focused_ = field;
}

void UISystem::ClearFocus(InputField* field) {
    // Just the current holder can clear the focus, so a field that ends late does not take it from
    // its successor.
    if (focused_.get() == field) focused_.reset();
}

static Vector2 ToCanvas(Vector2 pixel, PointerHandler* h) {
    auto* rt = h ? h->GetComponent<RectTransform>() : nullptr;
    // Recovers the canvas scale from the handler's two widths. A zero width gives 0 and a missing
    // RectTransform gives 1; the next line turns unusable results into 1, so the division is
    // valid.
    float scale = rt ? rt->screenRect().w / std::max(1e-6f, rt->rect().w) : 1;
    if (!std::isfinite(scale) || scale <= 0) scale = 1;
    return pixel / scale;
}

static PointerHandler* DragHandlerFrom(PointerHandler* h) {
    // The search starts at the pressed handler. A slider inside a scroll view keeps its own drags,
    // while a button there passes them to the ScrollRect.
    for (Transform* t = h ? &h->transform() : nullptr; t; t = t->parent())
        for (auto* candidate : t->gameObject().GetComponents<PointerHandler>())
            if (candidate->WantsDrag() && candidate->isActiveAndEnabled()) return candidate;
    return nullptr;
}

void UISystem::PointerDown(World& world, int id, Vector2 pixel) {
    PointerHandler* h = HandlerAt(world, pixel);
    // Pressing anything but the focused field ends its edit, empty space included, before the new
    // target hears of the press.
    if (InputField* f = focused_.get(); f && static_cast<PointerHandler*>(f) != h)
        f->DeactivateInputField();
    Pointer& p = pointers_[id];
    // Clears what an earlier press with the same id may have left, such as the dragging flag.
    p = {};
    p.start = p.last = pixel;
    p.pressed = h;
    p.drag = DragHandlerFrom(h);
    if (h) h->OnPointerDown({ToCanvas(pixel, h), {0, 0}, id});
}

void UISystem::PointerMove(int id, Vector2 pixel) {
    auto it = pointers_.find(id);
    if (it == pointers_.end()) return;
    Pointer& p = it->second;
    // Movement counts as a drag once it is over 10 window pixels from the start, and stays one
    // even if the pointer comes back.
    if (glm::length(pixel - p.start) > 10) p.dragging = true;
    if (PointerHandler* d = p.drag.get(); d && p.dragging) {
        // p.last also follows the moves below the threshold, so the first OnDrag carries just the
        // latest step and the content does not jump.
        Vector2 delta = ToCanvas(pixel, d) - ToCanvas(p.last, d);
        d->OnDrag({ToCanvas(pixel, d), delta, id});
    }
    p.last = pixel;
}

void UISystem::PointerUp(World& world, int id, Vector2 pixel) {
    auto it = pointers_.find(id);
    if (it == pointers_.end()) return;
    // Copied and erased before the callbacks, so the press is already over when they run.
    Pointer p = it->second;
    pointers_.erase(it);
    PointerHandler* pressed = p.pressed.get();
    if (!pressed) return;
    PointerEventData e{ToCanvas(pixel, pressed), {0, 0}, id};
    // Sent to the handler that was pressed even if the pointer has left it, which lets a
    // Selectable drop its pressed state.
    pressed->OnPointerUp(e);
    // A drag that went to a scroll view or slider is not a click.
    bool draggedAway = p.dragging && p.drag.get() && p.drag.get() != pressed;
    // A click needs the release over the same handler, looked up again because OnPointerUp may
    // have changed the UI. A button dragged with its scroll view gets none; a slider that handles
    // its own drag still does.
    if (!draggedAway && HandlerAt(world, pixel) == pressed && pressed->IsAlive())
        pressed->OnPointerClick(e);
}

void UISystem::RoutePointers(World& world) {
    Input* input = world.GetSystem<Input>();
    if (!input) return;
    // The mouse is pointer -1; touches use their finger ids.
    Vector2 mouse = input->mousePosition();
    if (input->GetMouseButtonDown(0)) PointerDown(world, -1, mouse);
    if (input->GetMouseButton(0)) PointerMove(-1, mouse);
    if (input->GetMouseButtonUp(0)) {
        // Applies the last movement before the release, so a drag ends at the final position.
        PointerMove(-1, mouse);
        PointerUp(world, -1, mouse);
    }
    // The wheel goes to the nearest ScrollRect at or above the handler under the mouse; the break
    // keeps outer scroll views still when they are nested.
    if (float wheel = input->mouseScrollDelta(); wheel != 0)
        if (PointerHandler* h = HandlerAt(world, mouse))
            for (Transform* t = &h->transform(); t; t = t->parent())
                if (auto* s = t->gameObject().GetComponent<ScrollRect>()) {
                    s->OnScroll(wheel);
                    break;
                }
    for (const Touch& touch : input->touches()) {
        if (touch.fromMouse) continue;  // the mouse's stand-in touch: the mouse itself was routed
        switch (touch.phase) {
            case TouchPhase::Began:
                PointerDown(world, touch.fingerId, touch.position);
                break;
            case TouchPhase::Moved:
                PointerMove(touch.fingerId, touch.position);
                break;
            case TouchPhase::Ended:
            case TouchPhase::Canceled:
                // As with the mouse, the final position is applied before the release.
                PointerMove(touch.fingerId, touch.position);
                PointerUp(world, touch.fingerId, touch.position);
                break;
            case TouchPhase::Stationary:
                break;
        }
    }
    // Hover for the mouse.
    PointerHandler* over = HandlerAt(world, mouse);
    // Looked up after the clicks, which may have changed what lies under the mouse. Exit comes
    // before enter, and nothing is sent while the handler stays the same.
    if (over != hovered_.get()) {
        if (PointerHandler* old = hovered_.get()) old->OnPointerExit({mouse, {0, 0}, -1});
        hovered_ = over;
        if (over) over->OnPointerEnter({mouse, {0, 0}, -1});
    }
}

void UISystem::RouteKeyboard() {
    InputField* field = focused_.get();
    Input* input = Input::Get();
    if (!field || !input) return;
    // Text goes in before the keys are handled, so characters that arrive in the same frame as
    // Return are part of the finished edit.
    if (!input->textInputThisFrame().empty()) field->TypeText(input->textInputThisFrame());
    if (input->GetKeyDown("Backspace")) field->Backspace();
    if (input->GetKeyDown("Return") || input->GetKeyDown("Keypad Enter") ||
        input->GetKeyDown("Escape"))
        field->DeactivateInputField();
}

void UISystem::BeginFrame(World& world) {
    // Unscaled, so the caret keeps blinking when game time is slowed or stopped.
    time_ = world.time().unscaledTime;
    // Hit testing reads the rectangles, so layout comes first. The keyboard follows the pointers
    // so that a field clicked this frame already receives this frame's typing.
    Layout(world);
    RoutePointers(world);
    RouteKeyboard();
}

// [SECTION] Drawing
void UISystem::Render(World& world) {
    // The 3D view renders before the UI (renderOrder); over a drawn screen the UI only adds.
    const auto* view = world.GetSystem<Renderer3D>();
    // Set before the early return below, so it is current even when there is no canvas to draw on.
    clearScreen_ = !(view && view->drewScreen());
    if (!canvas2d_ || !canvas2d_->Ready()) return;
    Layout(world);  // behaviours changed things during the frame
    if (clearScreen_)
        canvas2d_->Begin(width_, height_, clearColor);
    else
        canvas2d_->Begin(width_, height_);
    for (Canvas* canvas : SortedCanvases(world))
        DrawNode(canvas->transform(), canvas->scaleFactor());
    canvas2d_->End();
}

static Color Multiply(Color a, Color b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

// Paints the object's components in their stored order and then its children, so children cover
// their parent and later siblings cover earlier ones.
void UISystem::DrawNode(Transform& t, float scale) {
    GameObject& go = t.gameObject();
    if (!go.activeInHierarchy()) return;
    if (auto* group = go.GetComponent<CanvasGroup>(); group && !group->visible) return;
    auto* rt = go.GetComponent<RectTransform>();
    UIRect px = rt ? rt->screenRect() : UIRect{};
    if (rt) {
        for (auto& component : go.components()) {
            if (!component->enabled()) continue;
            if (auto* image = dynamic_cast<Image*>(component.get())) {
                Color c = image->color;
                // A selectable tints its target graphic, on its own object or a child.
                for (GameObject* owner : {&go, t.parent() ? &t.parent()->gameObject() : nullptr})
                    if (auto* sel = owner ? owner->GetComponent<Selectable>() : nullptr;
                        sel && sel->targetGraphic.get() == image) {
                        // The image's own object is asked first, then its parent, which is how a
                        // toggle tints its box and a slider its handle. The default disabled tint
                        // halves the alpha.
                        c = Multiply(c, sel->TintNow());
                        break;
                    }
                // Skips images too faint to see, such as the slider's clear touch area.
                if (c.a <= 0.001f) continue;
                UIRect r = px;
                // The bar is cut from the right: 0.25 of a 200-pixel width draws the left 50.
                r.w *= std::clamp(image->fillAmount, 0.f, 1.f);
                if (image->texture)
                    canvas2d_->DrawTexture(*image->texture, r, c);
                else if (image->cornerRadius > 0)
                    canvas2d_->FillRoundedRect(r, image->cornerRadius * scale, c);
                else
                    canvas2d_->FillRect(r, c);
            } else if (auto* text = dynamic_cast<Text*>(component.get())) {
                DrawText(*text, px, scale);
            } else if (auto* field = dynamic_cast<InputField*>(component.get())) {
                // The caret shows for the first 0.6 of each second.
                if (field->isFocused() && std::fmod(time_, 1.0) < 0.6) {
                    if (Text* label = field->textComponent.get()) {
                        auto* lrt = label->GetComponent<RectTransform>();
                        auto font = render::Font::Default();
                        if (lrt && font) {
                            UIRect lr = lrt->screenRect();
                            // The whole text is measured at its pixel size, which puts the caret
                            // after the last character.
                            float w = font->MeasureWidth(field->text(), label->fontSize * scale);
                            float h = label->fontSize * scale * 1.2f;
                            // Centred on the label's height: at scale 1, size 28 gives a bar 33.6
                            // high, starting 13.2 down in a label 60 high.
                            canvas2d_->FillRect({lr.x + w + 2, lr.y + (lr.h - h) / 2, 2 * scale, h},
                                                label->color);
                        }
                    }
                }
            }
        }
    }
    bool clip = rt && go.GetComponent<RectMask>();
    // Pushed after the object's own components are drawn, so the mask cuts its children but not
    // itself; the pop below must match it.
    if (clip) canvas2d_->PushClip(px);
    for (Transform* child : t.children()) DrawNode(*child, scale);
    if (clip) canvas2d_->PopClip();
}

void UISystem::DrawText(const Text& text, UIRect px, float scale) {
    if (text.text.empty()) return;
    auto regular = render::Font::Default();
    auto bold = render::Font::DefaultBold();
    if (!regular) return;
    // Without a bold font, bold runs fall back to the regular one.
    if (!bold) bold = regular;
    float size = text.fontSize * scale;
    std::vector<TextRun> runs = text.richText
                                    ? ParseRichText(text.text, text.color, text.bold)
                                    : std::vector<TextRun>{{text.text, text.color, text.bold}};
    // Lines: a single plain run wraps to the width; rich runs break only at '\n'.
    struct Line {
        std::vector<TextRun> runs;
        float width = 0;
    };
    std::vector<Line> lines(1);
    auto fontOf = [&](const TextRun& r) -> const render::Font& {
        return r.bold ? *bold : *regular;
    };
    // Rich text without effective tags is also a single run and wraps like plain text; a second
    // run turns wrapping off.
    if (runs.size() == 1 && text.wrap) {
        lines.clear();
        for (std::string& s : fontOf(runs[0]).WrapLines(runs[0].text, size, std::max(1.f, px.w)))
            lines.push_back({{{s, runs[0].color, runs[0].bold}}, 0});
    } else {
        for (const TextRun& run : runs) {
            size_t start = 0;
            while (true) {
                size_t nl = run.text.find('\n', start);
                std::string piece =
                    run.text.substr(start, nl == std::string::npos ? nl : nl - start);
                // Empty pieces are dropped but their line remains, so a blank line still takes up
                // height. "a\n\nb" gives three lines with the middle one empty.
                if (!piece.empty()) lines.back().runs.push_back({piece, run.color, run.bold});
                if (nl == std::string::npos) break;
                lines.emplace_back();
                start = nl + 1;
            }
        }
    }
    for (Line& line : lines)
        for (const TextRun& r : line.runs) line.width += fontOf(r).MeasureWidth(r.text, size);
    float lineHeight = regular->LineHeight(size);
    float total = lineHeight * float(lines.size());
    // Relies on the TextAnchor order, three columns to a row: MiddleLeft is 3, so column 0 and row
    // 1; LowerCenter is 7, so column 1 and row 2.
    int col = int(text.alignment) % 3, row = int(text.alignment) / 3;
    // Text taller than its box gives a negative offset, so a middle alignment overflows equally
    // above and below.
    float y = px.y + (row == 0 ? 0 : row == 1 ? (px.h - total) / 2 : px.h - total);
    // The clip reaches one font size beyond the box, so slight overflow stays visible while long
    // text is still cut off.
    canvas2d_->PushClip({px.x - size, px.y - size, px.w + 2 * size, px.h + 2 * size});
    for (const Line& line : lines) {
        float x = px.x + (col == 0 ? 0 : col == 1 ? (px.w - line.width) / 2 : px.w - line.width);
        for (const TextRun& r : line.runs) {
            canvas2d_->DrawText(fontOf(r), r.text, {x, y}, size, r.color);
            // Advances by the same measure that made up line.width, so the runs join up and end
            // where the alignment expects.
            x += fontOf(r).MeasureWidth(r.text, size);
        }
        y += lineHeight;
    }
    canvas2d_->PopClip();
}

}  // namespace boleia
