// Canvas2D: collects quads for the frame, batches them by texture and clip, draws at End.
#include "platform/render/canvas2d.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <vector>

#include "platform/render/font.h"
#include "platform/render/gl.h"
#include "platform/render/glyph_atlas.h"
#include "platform/render/shader.h"
#include "platform/render/texture.h"

namespace boleia::render {
namespace {

// [SECTION] Shaders
// One program for everything; the per-vertex mode picks how the colour is made, so solid
// shapes, pictures and text share batches.
//   0 solid colour  1 texture x tint  2 glyph coverage (red channel) x colour
//   3 rounded rectangle: uv is the pixel offset from the centre, params hold half size, radius

constexpr const char* kVertexShader = R"(
in vec2 aPosition;
in vec2 aUv;
in vec4 aColor;
in vec4 aParams;
uniform vec2 uViewport;
out vec2 vUv;
out vec4 vColor;
out vec4 vParams;
void main() {
    vUv = aUv;
    vColor = aColor;
    vParams = aParams;
    vec2 ndc = vec2(aPosition.x / uViewport.x * 2.0 - 1.0, 1.0 - aPosition.y / uViewport.y * 2.0);
    gl_Position = vec4(ndc, 0.0, 1.0);
}
)";

// Mode 3 takes a signed distance to the rounded outline and turns it into one pixel of soft edge.
// With half size 50 x 20 and radius 8, the middle of the right edge (50, 0) gives q = (8, -12),
// distance 0 and half alpha; the box corner (50, 20) gives q = (8, 8), distance about 3.3 and
// alpha 0.
constexpr const char* kFragmentShader = R"(
in vec2 vUv;
in vec4 vColor;
in vec4 vParams;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() {
    vec4 texel = texture(uTexture, vUv);  // sampled in uniform control flow, used by mode
    int mode = int(vParams.x + 0.5);
    vec4 color = vColor;
    if (mode == 1) {
        color *= texel;
    } else if (mode == 2) {
        color.a *= texel.r;
    } else if (mode == 3) {
        vec2 q = abs(vUv) - vParams.yz + vParams.w;
        float distance = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - vParams.w;
        color.a *= clamp(0.5 - distance, 0.0, 1.0);
    }
    fragColor = color;
}
)";

// The shader compares against these numbers as literals, so a value changed here has to change
// there too.
enum Mode { kSolid = 0, kTextured = 1, kGlyph = 2, kRounded = 3 };

// Uploaded as raw bytes, so the layout is a contract with Init: x-y, u-v, r-a and mode-p2 are each
// read as one attribute and must stay adjacent floats. For rounded rectangles p0, p1 and p2 carry
// half width, half height and radius.
struct Vertex {
    float x, y, u, v;
    float r, g, b, a;
    float mode, p0, p1, p2;
};

struct PixelRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const PixelRect&) const = default;
};

struct Batch {
    GLuint texture;  // 0 while the batch holds only solid shapes
    PixelRect clip;
    // Both count vertices, not quads or bytes, and index the shared vertex list.
    int first, count;
};

// Rounds the edges rather than the size, so rectangles that share an edge still meet after
// rounding. For x = 0.4 and w = 10.4 the edges 0.4 and 10.8 become 0 and 11, and a neighbour
// starting at 10.8 also starts at 11.
PixelRect ToPixels(const Rect& r) {
    const int x0 = static_cast<int>(std::lround(r.x)), y0 = static_cast<int>(std::lround(r.y));
    const int x1 = static_cast<int>(std::lround(r.Right()));
    const int y1 = static_cast<int>(std::lround(r.Bottom()));
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

bool Finite(const Rect& r) {
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.w) && std::isfinite(r.h);
}

}  // namespace

struct Canvas2D::State {
    GLuint program = 0, vao = 0, vbo = 0, white = 0;
    GLint uViewport = -1, uTexture = -1;
    // Generation of the GL context that the object names above belong to; 0 until Init has built
    // the program.
    uint64_t context = 0;
    size_t vboBytes = 0;
    GlyphAtlas atlas;

    std::vector<Vertex> vertices;
    std::vector<Batch> batches;
    // Each entry is already intersected with the ones below it, so the last one alone is the
    // effective clip.
    std::vector<Rect> clips;
    std::vector<PlacedGlyph> layout;
    PixelRect scissor;
    // Set when the clip covers no whole pixel; draws are then dropped before they add any
    // vertices.
    bool scissorEmpty = false;
    int width = 0, height = 0;
    bool inFrame = false;
    int drawCalls = 0;

    // Appends a quad (two triangles) to the current batch, or starts a batch when the texture
    // or the clip differs. texture 0 means the quad samples nothing.
    void Quad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
              Color c, Mode mode, GLuint texture, float p0 = 0, float p1 = 0, float p2 = 0) {
        assert(inFrame && "Canvas2D: draw between Begin and End");
        // The assert vanishes in release builds, so a call outside a frame is also dropped here.
        // Writing !(x1 > x0) instead of x1 <= x0 rejects NaN corners as well as empty or flipped
        // quads.
        if (!inFrame || scissorEmpty || !(x1 > x0) || !(y1 > y0) || c.a <= 0) return;
        Batch* batch = batches.empty() ? nullptr : &batches.back();
        // Only the last batch is considered, which keeps the painting order. A solid quad, a glyph
        // from texture 5 and another solid quad share one batch; a picture from texture 7 then
        // starts the next.
        const bool fits = batch && batch->clip == scissor &&
                          (texture == 0 || batch->texture == 0 || batch->texture == texture);
        if (!fits) {
            batches.push_back({texture, scissor, static_cast<int>(vertices.size()), 0});
            batch = &batches.back();
        } else if (texture != 0) {
            // A batch begun by solid shapes takes on the first real texture. Its earlier vertices
            // are unaffected, because mode 0 ignores the sampled texel.
            batch->texture = texture;
        }
        const float m = static_cast<float>(mode);
        const Vertex a{x0, y0, u0, v0, c.r, c.g, c.b, c.a, m, p0, p1, p2};
        const Vertex b{x1, y0, u1, v0, c.r, c.g, c.b, c.a, m, p0, p1, p2};
        const Vertex d{x1, y1, u1, v1, c.r, c.g, c.b, c.a, m, p0, p1, p2};
        const Vertex e{x0, y1, u0, v1, c.r, c.g, c.b, c.a, m, p0, p1, p2};
        // There is no index buffer, so corners a and d are repeated: a-b-d and a-d-e share the
        // diagonal.
        vertices.insert(vertices.end(), {a, b, d, a, d, e});
        batch->count += 6;
    }

    // Appends a solid triangle in the current batch (solid shapes never break a run).
    void Triangle(glm::vec2 p0, glm::vec2 p1, glm::vec2 p2, Color c) {
        assert(inFrame && "Canvas2D: draw between Begin and End");
        if (!inFrame || scissorEmpty || c.a <= 0) return;
        Batch* batch = batches.empty() ? nullptr : &batches.back();
        if (!batch || batch->clip != scissor) {
            // Starting with texture 0 leaves the batch open for a later textured quad to join.
            batches.push_back({0, scissor, static_cast<int>(vertices.size()), 0});
            batch = &batches.back();
        }
        const float m = static_cast<float>(kSolid);
        for (glm::vec2 p : {p0, p1, p2})
            vertices.push_back({p.x, p.y, 0, 0, c.r, c.g, c.b, c.a, m, 0, 0, 0});
        batch->count += 3;
    }

    // Must run after every change to the clip stack or the frame size. It leaves the batches
    // alone, so a push and pop with nothing drawn between them does not split a run.
    void UpdateScissor() {
        Rect clip{0, 0, static_cast<float>(width), static_cast<float>(height)};
        if (!clips.empty()) clip = clips.back();
        scissor = ToPixels(clip);
        scissorEmpty = scissor.w <= 0 || scissor.h <= 0;
    }

    bool ContextAlive() const { return context != 0 && context == gl::ContextGeneration(); }
};

Canvas2D::Canvas2D() : s_(std::make_unique<State>()) {}

Canvas2D::~Canvas2D() {
    // Names from a lost context mean nothing in a newer one, where the same numbers may belong to
    // other objects, so they are not deleted.
    if (!s_->ContextAlive()) return;
    if (s_->program) gl::api.DeleteProgram(s_->program);
    if (s_->vbo) gl::api.DeleteBuffers(1, &s_->vbo);
    if (s_->vao) gl::api.DeleteVertexArrays(1, &s_->vao);
    if (s_->white) gl::api.DeleteTextures(1, &s_->white);
}

bool Canvas2D::Init(std::string* error) {
    // Repeated calls are harmless while the context lives; after a context change Ready is false
    // and the GL objects are built again.
    if (Ready()) return true;
    if (gl::ContextGeneration() == 0) {
        if (error) *error = "canvas: no GL context (open the window first)";
        return false;
    }
    State& s = *s_;
    // The names are listed in the same order as the attribute indices 0 to 3 set up below; keep
    // the two in step.
    s.program = gl::BuildProgram(kVertexShader, kFragmentShader,
                                 {"aPosition", "aUv", "aColor", "aParams"}, error);
    if (!s.program) return false;
    s.context = gl::ContextGeneration();
    s.uViewport = gl::api.GetUniformLocation(s.program, "uViewport");
    s.uTexture = gl::api.GetUniformLocation(s.program, "uTexture");

    gl::api.GenVertexArrays(1, &s.vao);
    gl::api.GenBuffers(1, &s.vbo);
    gl::api.BindVertexArray(s.vao);
    gl::api.BindBuffer(GL_ARRAY_BUFFER, s.vbo);
    const auto stride = static_cast<GLsizei>(sizeof(Vertex));
    // VertexAttribPointer records the buffer bound at the time of the call in the vertex array, so
    // the vertex buffer has to be bound first. Unbinding it afterwards does not undo that.
    auto attribute = [&](GLuint index, GLint size, size_t offset) {
        gl::api.EnableVertexAttribArray(index);
        gl::api.VertexAttribPointer(index, size, GL_FLOAT, GL_FALSE, stride,
                                    reinterpret_cast<const void*>(offset));
    };
    attribute(0, 2, offsetof(Vertex, x));
    attribute(1, 2, offsetof(Vertex, u));
    attribute(2, 4, offsetof(Vertex, r));
    attribute(3, 4, offsetof(Vertex, mode));
    gl::api.BindVertexArray(0);
    gl::api.BindBuffer(GL_ARRAY_BUFFER, 0);

    // Bound for solid-only batches, so the sampler always has a complete texture.
    const uint8_t white[4] = {255, 255, 255, 255};
    gl::api.GenTextures(1, &s.white);
    gl::api.BindTexture(GL_TEXTURE_2D, s.white);
    // The default minifying filter expects mipmaps, and with this single level the texture would
    // be incomplete.
    gl::api.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl::api.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl::api.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    gl::api.BindTexture(GL_TEXTURE_2D, 0);
    return true;
}

bool Canvas2D::Ready() const {
    return s_->ContextAlive() && s_->program != 0;
}

void Canvas2D::Begin(int width, int height) {
    State& s = *s_;
    assert(!s.inFrame && "Canvas2D: End the previous frame before Begin");
    assert(Ready() && "Canvas2D: call Init once the window is open");
    s.inFrame = true;
    // At least 1 in each direction, because the vertex shader divides by the viewport size.
    s.width = std::max(width, 1), s.height = std::max(height, 1);
    s.vertices.clear();
    s.batches.clear();
    s.clips.clear();
    // Comes last because it reads the size and the clip stack that were just reset.
    s.UpdateScissor();
}

void Canvas2D::Begin(int width, int height, Color clear) {
    Begin(width, height);
    if (!Ready()) return;
    // A GL clear obeys the scissor box and the write masks, so state left by earlier drawing could
    // limit it. The clear happens at once, whereas the shapes wait until End.
    gl::api.Disable(GL_SCISSOR_TEST);
    gl::api.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl::api.DepthMask(GL_TRUE);
    gl::api.ClearColor(clear.r, clear.g, clear.b, clear.a);
    gl::api.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

void Canvas2D::FillRect(Rect r, Color color) {
    if (!Finite(r)) return;
    s_->Quad(r.x, r.y, r.Right(), r.Bottom(), 0, 0, 0, 0, color, kSolid, 0);
}

void Canvas2D::FillRoundedRect(Rect r, float radius, Color color) {
    if (!Finite(r) || r.Empty()) return;
    const float hw = r.w * 0.5f, hh = r.h * 0.5f;
    // The radius stops at half the shorter side: a 100 x 40 box asked for radius 30 gets 20 and
    // becomes a pill. A non-finite radius gives square corners.
    radius = std::isfinite(radius) ? std::clamp(radius, 0.0f, std::min(hw, hh)) : 0.0f;
    // Texture coordinates running from -half to +half make the interpolated value the offset from
    // the centre in pixels.
    s_->Quad(r.x, r.y, r.Right(), r.Bottom(), -hw, -hh, hw, hh, color, kRounded, 0, hw, hh, radius);
}

void Canvas2D::StrokeRect(Rect r, float thickness, Color color) {
    if (!Finite(r) || r.Empty() || !(thickness > 0)) return;
    // With a 100 x 10 box and thickness 8, t becomes 5: the top and bottom bands fill the box, and
    // the side bands have zero height and are dropped by Quad.
    const float t = std::min(thickness, std::min(r.w, r.h) * 0.5f);
    // Four bands that do not overlap, so a translucent border has one even shade.
    FillRect({r.x, r.y, r.w, t}, color);
    FillRect({r.x, r.Bottom() - t, r.w, t}, color);
    FillRect({r.x, r.y + t, t, r.h - 2 * t}, color);
    FillRect({r.Right() - t, r.y + t, t, r.h - 2 * t}, color);
}

void Canvas2D::FillTriangle(glm::vec2 a, glm::vec2 b, glm::vec2 c, Color color) {
    for (glm::vec2 p : {a, b, c})
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
    s_->Triangle(a, b, c, color);
}

void Canvas2D::DrawLine(glm::vec2 a, glm::vec2 b, float thickness, Color color) {
    const glm::vec2 d = b - a;
    const float length = std::sqrt(d.x * d.x + d.y * d.y);
    // Also keeps the division below away from zero and stops NaN or infinite end points.
    if (!(length > 1e-4f) || !(thickness > 0) || !std::isfinite(length)) return;
    // Perpendicular to the line and half the thickness long: from (0, 0) to (10, 0) at thickness 4
    // it is (0, 2). The ends are cut square at a and b.
    const glm::vec2 side = glm::vec2(-d.y, d.x) * (0.5f * thickness / length);
    s_->Triangle(a - side, b - side, b + side, color);
    s_->Triangle(a - side, b + side, a + side, color);
}

void Canvas2D::DrawTexture(const Texture& texture, Rect r, Color tint) {
    DrawTextureRegion(texture, r, {0, 0, 1, 1}, tint);
}

void Canvas2D::DrawTextureRegion(const Texture& texture, Rect r, Rect uv, Color tint) {
    // Id 0 has to stop here, since Quad takes texture 0 to mean that nothing is sampled.
    if (!Finite(r) || !Finite(uv) || texture.Id() == 0) return;
    s_->Quad(r.x, r.y, r.Right(), r.Bottom(), uv.x, uv.y, uv.Right(), uv.Bottom(), tint, kTextured,
             texture.Id());
}

void Canvas2D::DrawText(const Font& font, std::string_view utf8, glm::vec2 topLeft, float pixelSize,
                        Color color) {
    State& s = *s_;
    assert(s.inFrame && "Canvas2D: draw between Begin and End");
    if (!s.inFrame || s.scissorEmpty || !std::isfinite(topLeft.x) || !std::isfinite(topLeft.y))
        return;
    font.Layout(utf8, pixelSize, &s.layout);
    if (s.layout.empty()) return;
    // Glyphs are fetched at the bucket size and scaled to the requested one; a bucket of 20 for a
    // pixelSize of 15 would give a scale of 0.75.
    const int bucket = GlyphBucketSize(pixelSize);
    const float scale = pixelSize / static_cast<float>(bucket);
    for (const PlacedGlyph& placed : s.layout) {
        const AtlasGlyph& g = s.atlas.Get(font, bucket, placed.glyph);
        // Skipping a glyph does not shift the rest, as positions come from the layout.
        if (g.page < 0) continue;
        // Pen and baseline on whole pixels keep small text crisp.
        const float penX = std::round(topLeft.x + placed.x);
        const float baseline = std::round(topLeft.y + placed.baseline);
        const float x0 = penX + g.left * scale, y0 = baseline + g.top * scale;
        // Each quad names its page's texture, so text that moves between pages with different
        // textures splits into several batches.
        s.Quad(x0, y0, x0 + g.width * scale, y0 + g.height * scale, g.u0, g.v0, g.u1, g.v1, color,
               kGlyph, s.atlas.PageTexture(g.page));
    }
}

void Canvas2D::PushClip(Rect rect) {
    State& s = *s_;
    // A bad rectangle is replaced but still pushed, so the caller's matching PopClip stays
    // balanced.
    if (!Finite(rect)) rect = {};
    // Nested clips can only shrink: x from 80 to 150 inside 0 to 100 leaves 80 to 100.
    const Rect clip = Rect::Intersect(CurrentClip(), rect);
    s.clips.push_back(clip);
    s.UpdateScissor();
}

void Canvas2D::PopClip() {
    State& s = *s_;
    assert(!s.clips.empty() && "Canvas2D: PopClip without a matching PushClip");
    if (s.clips.empty()) return;
    s.clips.pop_back();
    s.UpdateScissor();
}

Rect Canvas2D::CurrentClip() const {
    const State& s = *s_;
    if (!s.clips.empty()) return s.clips.back();
    return {0, 0, static_cast<float>(s.width), static_cast<float>(s.height)};
}

void Canvas2D::End() {
    State& s = *s_;
    assert(s.inFrame && "Canvas2D: End without Begin");
    assert(s.clips.empty() && "Canvas2D: every PushClip needs a PopClip before End");
    // Cleared before the early return, so a frame with nothing to draw still allows the next
    // Begin.
    s.inFrame = false;
    s.drawCalls = 0;
    if (!Ready() || s.vertices.empty()) return;

    const size_t bytes = s.vertices.size() * sizeof(Vertex);
    gl::api.BindBuffer(GL_ARRAY_BUFFER, s.vbo);
    if (bytes > s.vboBytes) {
        // Growing to at least double keeps reallocations rare when frames get slowly bigger.
        s.vboBytes = std::max(bytes, s.vboBytes * 2);
        gl::api.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(s.vboBytes), nullptr,
                           GL_STREAM_DRAW);
    }
    gl::api.BufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), s.vertices.data());

    gl::api.Viewport(0, 0, s.width, s.height);
    // Order alone decides what lies on top, and triangles may wind either way, so depth testing
    // and culling are off. Both are still off when End returns.
    gl::api.Disable(GL_DEPTH_TEST);
    gl::api.Disable(GL_CULL_FACE);
    gl::api.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl::api.Enable(GL_BLEND);
    gl::api.BlendEquation(GL_FUNC_ADD);
    // Straight alpha for colour; alpha accumulates coverage so captures stay opaque.
    gl::api.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    gl::api.Enable(GL_SCISSOR_TEST);
    gl::api.UseProgram(s.program);
    gl::api.Uniform2f(s.uViewport, static_cast<float>(s.width), static_cast<float>(s.height));
    gl::api.Uniform1i(s.uTexture, 0);
    gl::api.ActiveTexture(GL_TEXTURE0);
    gl::api.BindVertexArray(s.vao);

    // Batches are drawn in the order they were recorded, so later shapes cover earlier ones. In a
    // frame 600 high, a clip at y = 10 with height 50 gets scissor row 540.
    for (const Batch& batch : s.batches) {
        if (batch.count == 0) continue;
        // GL's scissor counts rows from the bottom.
        gl::api.Scissor(batch.clip.x, s.height - batch.clip.y - batch.clip.h, batch.clip.w,
                        batch.clip.h);
        gl::api.BindTexture(GL_TEXTURE_2D, batch.texture ? batch.texture : s.white);
        gl::api.DrawArrays(GL_TRIANGLES, batch.first, batch.count);
        ++s.drawCalls;
    }

    gl::api.BindVertexArray(0);
    gl::api.UseProgram(0);
    gl::api.BindTexture(GL_TEXTURE_2D, 0);
    gl::api.BindBuffer(GL_ARRAY_BUFFER, 0);
    gl::api.Disable(GL_SCISSOR_TEST);
    gl::api.Disable(GL_BLEND);
}

// Counts the batches drawn by the latest End; it is 0 after an empty frame.
int Canvas2D::DrawCallsLastFrame() const {
    return s_->drawCalls;
}

int Canvas2D::GlyphAtlasPages() const {
    return s_->atlas.PageCount();
}

}  // namespace boleia::render
