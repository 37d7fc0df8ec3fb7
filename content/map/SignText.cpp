// SignText: road sign lines rasterised with the game's font and turned into letter quads.
#include "content/map/SignText.h"

#include <algorithm>
#include <map>

#include "platform/render/font.h"

namespace boleia::content {

namespace {

constexpr float kPixelSize = 40;  // rasterising size; the letters are then scaled to fit
constexpr int kInkThreshold = 110;

struct Rect {
    int x0, x1, y0, y1;  // pixels, top-down, [x0, x1) x [y0, y1)
};

// A glyph's inked pixels as rectangles: runs per row, stacked while the next row repeats them.
void GlyphRects(const render::GlyphBitmap& g, int ox, int oy, std::vector<Rect>& out) {
    std::vector<Rect> open, next;
    for (int row = 0; row <= g.height; ++row) {
        next.clear();
        if (row < g.height) {
            for (int col = 0; col < g.width;) {
                if (g.coverage[size_t(row * g.width + col)] < kInkThreshold) {
                    ++col;
                    continue;
                }
                int start = col;
                while (col < g.width && g.coverage[size_t(row * g.width + col)] >= kInkThreshold)
                    ++col;
                next.push_back({ox + start, ox + col, oy + row, oy + row + 1});
            }
        }
        for (Rect& r : next) {
            auto same = std::find_if(open.begin(), open.end(), [&](const Rect& o) {
                return o.x0 == r.x0 && o.x1 == r.x1 && o.y1 == r.y0;
            });
            if (same != open.end()) {
                r.y0 = same->y0;
                open.erase(same);
            }
        }
        out.insert(out.end(), open.begin(), open.end());  // rows that did not carry on
        open = next;
    }
}

}  // namespace

std::shared_ptr<Mesh> BuildSignTextMesh(const std::vector<std::string>& lines, Vector2 boxM) {
    auto mesh = std::make_shared<Mesh>();
    mesh->name = "SignText";
    std::shared_ptr<render::Font> font = render::Font::DefaultBold();
    if (!font) font = render::Font::Default();
    if (!font || lines.empty() || boxM.x <= 0 || boxM.y <= 0) return mesh;

    const float lineHeight = font->LineHeight(kPixelSize);
    float widest = 1;
    for (const std::string& line : lines)
        widest = std::max(widest, font->MeasureWidth(line, kPixelSize));
    const float textHeight = lineHeight * float(lines.size());
    const float scale = std::min(boxM.x / widest, boxM.y / textHeight);  // metres per pixel

    std::vector<Rect> rects;
    std::map<int, render::GlyphBitmap> cache;
    std::vector<render::PlacedGlyph> placed;
    for (size_t l = 0; l < lines.size(); ++l) {
        font->Layout(lines[l], kPixelSize, &placed);
        const float indent = (widest - font->MeasureWidth(lines[l], kPixelSize)) / 2;
        const float top = float(l) * lineHeight;
        for (const render::PlacedGlyph& p : placed) {
            auto it = cache.find(p.glyph);
            if (it == cache.end()) {
                render::GlyphBitmap bitmap;
                font->RasterizeGlyph(p.glyph, kPixelSize, &bitmap);
                it = cache.emplace(p.glyph, std::move(bitmap)).first;
            }
            if (it->second.width == 0) continue;
            const float baseline = top + p.baseline;  // each line is laid out on its own
            GlyphRects(it->second, int(indent + p.x) + it->second.left,
                       int(baseline) + it->second.top, rects);
        }
    }

    // Pixels to metres: u to the reader's right (-X), v up; centred on the origin.
    const float halfW = widest * scale / 2, halfH = textHeight * scale / 2;
    std::vector<Vector3> vertices, normals;
    std::vector<uint32_t> indices;
    vertices.reserve(rects.size() * 4);
    for (const Rect& r : rects) {
        const float u0 = float(r.x0) * scale - halfW, u1 = float(r.x1) * scale - halfW;
        const float v0 = halfH - float(r.y1) * scale, v1 = halfH - float(r.y0) * scale;
        const uint32_t k = uint32_t(vertices.size());
        // Top-left, top-right, bottom-right, bottom-left as the reader sees them.
        vertices.insert(vertices.end(), {{-u0, v1, 0}, {-u1, v1, 0}, {-u1, v0, 0}, {-u0, v0, 0}});
        normals.insert(normals.end(), 4, Vector3(0, 0, 1));
        indices.insert(indices.end(), {k, k + 1, k + 2, k, k + 2, k + 3});
    }
    mesh->SetVertices(std::move(vertices));
    mesh->SetNormals(std::move(normals));
    mesh->SetTriangles(std::move(indices));
    return mesh;
}

}  // namespace boleia::content
