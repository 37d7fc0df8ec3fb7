// Canvas2D: batched immediate-mode 2D drawing in window pixels, origin at the top-left.
// The UI draws its whole canvas between Begin and End each frame; nothing reaches GL until
// End, which uploads every vertex once and issues one draw call per run of equal texture and
// clip. Solid shapes never break a run, so a typical panel costs a handful of draw calls.
//
// GL state: End sets what it needs (viewport, blending, scissor, its program, vertex array
// and texture unit 0) and leaves blending and scissor off and nothing bound afterwards, so
// the 3D pass before it and the next frame start from known state. Depth testing and face
// culling are switched off for the 2D pass and stay off.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/render/types.h"

namespace boleia::render {

class Font;
class Texture;

class Canvas2D {
public:
    Canvas2D();
    ~Canvas2D();
    Canvas2D(const Canvas2D&) = delete;
    Canvas2D& operator=(const Canvas2D&) = delete;

    // Builds the shader and buffers. Needs the window's context current; false with *error.
    bool Init(std::string* error);
    bool Ready() const;

    // Starts a frame of width x height pixels (the window's drawable size). The first form
    // clears the screen to `clear` at once; the second draws over what is there (the 3D view).
    void Begin(int width, int height, Color clear);
    void Begin(int width, int height);

    void FillRect(Rect rect, Color color);
    // Corners of `radius` pixels (clamped to half the shorter side), edges anti-aliased.
    void FillRoundedRect(Rect rect, float radius, Color color);
    // A border `thickness` pixels wide drawn inside the rectangle.
    void StrokeRect(Rect rect, float thickness, Color color);
    // A solid triangle, corners in window pixels, either winding (edges not anti-aliased).
    void FillTriangle(glm::vec2 a, glm::vec2 b, glm::vec2 c, Color color);
    // A solid band `thickness` pixels wide from a to b, square ends (map roads, route lines).
    void DrawLine(glm::vec2 a, glm::vec2 b, float thickness, Color color);
    // Texture pixels times tint. The texture must stay alive until End.
    void DrawTexture(const Texture& texture, Rect rect, Color tint);
    // Like DrawTexture with a part of the texture: uv in 0..1, (0,0) the image's top-left.
    void DrawTextureRegion(const Texture& texture, Rect rect, Rect uv, Color tint);
    // UTF-8 text with its line box's top-left at topLeft; '\n' starts a new line
    // Font::LineHeight below. Lays out exactly as Font::MeasureWidth measures.
    void DrawText(const Font& font, std::string_view utf8, glm::vec2 topLeft, float pixelSize,
                  Color color);

    // Nested clipping: each push intersects with the current clip; drawing outside is cut.
    void PushClip(Rect rect);
    void PopClip();
    Rect CurrentClip() const;  // the whole frame when nothing is pushed

    void End();  // draws the frame's batches
    int DrawCallsLastFrame() const;
    int GlyphAtlasPages() const;  // atlas textures made so far (memory: 1 MiB each)

private:
    struct State;
    std::unique_ptr<State> s_;
};

}  // namespace boleia::render
