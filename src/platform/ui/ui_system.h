// UISystem: lays out every canvas, routes mouse, touch and keyboard input to the elements,
// and draws the canvases over the 3D view when a window exists (headless runs lay out and
// route input the same way, and draw nothing).
#pragma once

#include <map>
#include <memory>
#include <optional>

#include "platform/ui/ui.h"

namespace boleia {

namespace render {
class Canvas2D;
class Font;
}  // namespace render

class UISystem : public WorldSystem {
public:
    static UISystem* Of(World& world);  // adds one if the world has none

    void SetScreenSize(int width, int height);  // window pixels (headless: 1280x720)
    // The part of the window clear of cut-outs and rounded corners, window pixels. Until the
    // platform sets one, a window wider than 2:1 (a phone on its side) keeps 3.5 % of its
    // width clear at each side, where cameras and rounded corners sit.
    void SetSafeArea(UIRect pixels) { safeArea_ = pixels; }
    UIRect safeArea() const;
    int screenWidth() const { return width_; }
    int screenHeight() const { return height_; }
    void SetCanvas2D(render::Canvas2D* canvas) { canvas2d_ = canvas; }  // null: draw nothing
    // Whether this frame's UI pass clears the frame first: yes unless the 3D renderer drew the
    // screen before it (the UI asks Renderer3D when it draws).
    bool clearScreen() const { return clearScreen_; }
    Color clearColor{0.05f, 0.07f, 0.10f, 1};

    // Lays out now (the frame does it too); the driver calls it before reading rects.
    void Layout(World& world);
    // The topmost pointer handler under a window-pixel position, if any.
    PointerHandler* HandlerAt(World& world, Vector2 pixel);

    void SetFocus(InputField* field);
    void ClearFocus(InputField* field);
    InputField* focused() const { return focused_.get(); }
    bool wantsTextInput() const { return bool(focused_); }

    void BeginFrame(World& world) override;
    void Render(World& world) override;

private:
    struct Pointer {
        Ref<PointerHandler> pressed;
        Ref<PointerHandler> drag;
        Vector2 start{0}, last{0};
        bool dragging = false;
    };
    std::vector<Canvas*> SortedCanvases(World& world) const;
    void LayoutNode(Transform& t, UIRect parentRect, float scale);
    void RoutePointers(World& world);
    void PointerDown(World& world, int id, Vector2 pixel);
    void PointerMove(int id, Vector2 pixel);
    void PointerUp(World& world, int id, Vector2 pixel);
    void RouteKeyboard();
    void DrawNode(Transform& t, float scale);
    void DrawText(const Text& text, UIRect pixels, float scale);

    int width_ = 1280, height_ = 720;
    std::optional<UIRect> safeArea_;
    render::Canvas2D* canvas2d_ = nullptr;
    std::map<int, Pointer> pointers_;
    Ref<PointerHandler> hovered_;
    Ref<InputField> focused_;
    bool mouseWasDown_ = false;
    bool clearScreen_ = true;
    double time_ = 0;
};

}  // namespace boleia
