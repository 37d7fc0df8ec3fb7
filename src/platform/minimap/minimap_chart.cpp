// The full-screen map: view maths, drawing (roads, markers, route, arrow) and pan/zoom input.
#include "platform/minimap/minimap_chart.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "platform/input/input.h"
#include "platform/minimap/minimap_route.h"
#include "platform/render/canvas2d.h"
#include "platform/render/font.h"
#include "platform/roads/road_network.h"

namespace boleia {

namespace {

// [SECTION] Colours: a light map, roads white, fast roads yellow, the route blue.
constexpr Color kLand{0.86f, 0.89f, 0.80f, 1};
constexpr Color kCityArea{0.80f, 0.78f, 0.74f, 1};
constexpr Color kCasing{0.55f, 0.55f, 0.55f, 1};
constexpr Color kStreet{1, 1, 1, 1};
constexpr Color kHighwayCasing{0.72f, 0.48f, 0.12f, 1};
constexpr Color kHighway{0.98f, 0.80f, 0.32f, 1};
constexpr Color kRoute{0.13f, 0.47f, 0.98f, 1};
constexpr Color kRouteEdge{0.05f, 0.20f, 0.55f, 1};
constexpr Color kInk{0.12f, 0.13f, 0.15f, 1};
constexpr Color kHalo{1, 1, 1, 0.85f};
constexpr Color kArrow{1.0f, 0.45f, 0.08f, 1};
constexpr Color kDepot{0.62f, 0.34f, 0.10f, 1};
constexpr Color kShield{0.10f, 0.38f, 0.20f, 1};

constexpr float kFastRoadKmh = 80;  // roads at least this fast are drawn as highways
constexpr float kArrowSize = 17;    // the player's arrow, tip to centre, canvas units

Color KindColor(MapMarkerKind kind) {
    switch (kind) {
        case MapMarkerKind::FuelStation:
            return {0.85f, 0.15f, 0.12f, 1};
        case MapMarkerKind::Toll:
            return {0.50f, 0.24f, 0.70f, 1};
        case MapMarkerKind::Job:
            return {0.15f, 0.62f, 0.25f, 1};
        case MapMarkerKind::Depot:
            return kDepot;
        default:
            return kInk;
    }
}

Vector2 Flat(const Vector3& p) {
    return {p.x, p.z};
}

// Text with a light halo so it reads over roads; `centre` is the middle of its line box.
void Label(render::Canvas2D& c, const render::Font& font, std::string_view text, Vector2 centre,
           float size, Color color) {
    const float w = font.MeasureWidth(text, size), h = font.LineHeight(size);
    const Vector2 at = centre - Vector2(w / 2, h / 2);
    const float o = std::max(1.f, size * 0.08f);
    for (Vector2 d : {Vector2(-o, 0), Vector2(o, 0), Vector2(0, -o), Vector2(0, o)})
        c.DrawText(font, text, at + d, size, kHalo);
    c.DrawText(font, text, at, size, color);
}

}  // namespace

// [SECTION] View
void MiniMapChart::Bounds::Add(Vector2 p) {
    if (empty) {
        min = max = p;
        empty = false;
    }
    min = glm::min(min, p);
    max = glm::max(max, p);
}

UIRect MiniMapChart::Area() const {
    auto* rt = GetComponent<RectTransform>();
    UIRect r = rt ? rt->rect() : UIRect{};
    if (r.Empty()) r = {0, 0, 1280, 720};  // before the first layout
    return r;
}

const RoadGraph* MiniMapChart::Graph() const {
    const RoadNetwork* net = network.get();
    return net ? net->graph.get() : nullptr;
}

MiniMapChart::Bounds MiniMapChart::Everything() const {
    Bounds b;
    if (const RoadGraph* g = Graph())
        for (int i = 0; i < g->nodeCount(); ++i) b.Add(Flat(g->node(i).position));
    for (const auto& m : markers_)
        if (const MapMarker* marker = m.get()) {
            Vector2 p = Flat(marker->transform().position());
            b.Add(p - marker->extentM);
            b.Add(p + marker->extentM);
        }
    if (const Transform* t = player.get()) b.Add(Flat(t->position()));
    return b;
}

float MiniMapChart::farthestMetresPerUnit() const {
    Bounds b = Everything();
    if (b.empty) return std::max(closestMetresPerUnit, 10.f);
    UIRect area = Area();
    float usableW = std::max(1.f, area.w - 2 * fitMarginUnits);
    float usableH = std::max(1.f, area.h - 2 * fitMarginUnits);
    float fit = std::max((b.max.x - b.min.x) / usableW, (b.max.y - b.min.y) / usableH);
    return std::max(closestMetresPerUnit, fit * 1.5f);
}

void MiniMapChart::CollectMarkers() {
    markers_.clear();
    for (MapMarker* m : world().FindObjectsOfType<MapMarker>()) markers_.push_back(m);
    if (!network) network = RoadNetwork::FindIn(world());
}

void MiniMapChart::FitAll() {
    Bounds b = Everything();
    if (b.empty) return;
    centreM = (b.min + b.max) * 0.5f;
    metresPerUnit = farthestMetresPerUnit() / 1.5f;
    Clamp();
}

void MiniMapChart::Clamp() {
    if (!std::isfinite(metresPerUnit)) metresPerUnit = closestMetresPerUnit;
    metresPerUnit = std::clamp(metresPerUnit, closestMetresPerUnit, farthestMetresPerUnit());
    // The centre stays over the country, so the map cannot be lost off screen.
    if (Bounds b = Everything(); !b.empty) centreM = glm::clamp(centreM, b.min, b.max);
}

void MiniMapChart::Pan(Vector2 deltaUnits) {
    centreM.x -= deltaUnits.x * metresPerUnit;
    centreM.y += deltaUnits.y * metresPerUnit;  // screen y grows down, north is up
    Clamp();
}

void MiniMapChart::ZoomAt(Vector2 pointUnits, float factor) {
    if (!(factor > 0) || !std::isfinite(factor)) return;
    const Vector2 ground = ToWorld(pointUnits);
    metresPerUnit /= factor;
    metresPerUnit = std::clamp(metresPerUnit, closestMetresPerUnit, farthestMetresPerUnit());
    const Vector2 nowAt = ToWorld(pointUnits);
    centreM += ground - nowAt;  // the ground under the pointer stays under it
    Clamp();
}

Vector2 MiniMapChart::ToCanvas(Vector2 w) const {
    UIRect a = Area();
    return {a.x + a.w / 2 + (w.x - centreM.x) / metresPerUnit,
            a.y + a.h / 2 - (w.y - centreM.y) / metresPerUnit};
}

Vector2 MiniMapChart::ToWorld(Vector2 p) const {
    UIRect a = Area();
    return {centreM.x + (p.x - a.x - a.w / 2) * metresPerUnit,
            centreM.y - (p.y - a.y - a.h / 2) * metresPerUnit};
}

// [SECTION] Drawing
void MiniMapChart::Draw(render::Canvas2D& c, UIRect px, float scale) {
    auto font = render::Font::Default();
    auto bold = render::Font::DefaultBold();
    if (!bold) bold = font;
    c.FillRect(px, kLand);
    c.PushClip(px);
    const float mppx = metresPerUnit / std::max(scale, 1e-4f);  // metres per pixel
    auto screen = [&](Vector2 w) {
        Vector2 u = ToCanvas(w);
        return Vector2(u.x * scale, u.y * scale);
    };
    const UIRect view{px.x - 40, px.y - 40, px.w + 80, px.h + 80};
    auto visible = [&](Vector2 a, Vector2 b) {
        return !(std::max(a.x, b.x) < view.x || std::min(a.x, b.x) > view.Right() ||
                 std::max(a.y, b.y) < view.y || std::min(a.y, b.y) > view.Bottom());
    };

    // Built-up areas under the roads.
    for (const auto& ref : markers_)
        if (const MapMarker* m = ref.get(); m && m->kind == MapMarkerKind::City) {
            Vector2 p = Flat(m->transform().position());
            Vector2 a = screen(p - m->extentM), b = screen(p + m->extentM);
            UIRect r{std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x),
                     std::abs(b.y - a.y)};
            c.FillRoundedRect(r, std::min(r.w, r.h) * 0.15f, kCityArea);
        }

    // Roads: casings first, then fills, streets below highways.
    if (const RoadGraph* g = Graph()) {
        // One walk over the edges per pass; each undirected stretch drawn once.
        for (int pass = 0; pass < 4; ++pass) {
            const bool fastPass = pass >= 2, casing = pass % 2 == 0;
            Vector2 runStart{0}, runEnd{0};
            int runRoad = -1;
            float runWidth = 0;
            Color runColor{};
            auto flush = [&] {
                if (runRoad >= 0 && visible(runStart, runEnd))
                    c.DrawLine(runStart, runEnd, runWidth, runColor);
                runRoad = -1;
            };
            for (int e = 0; e < g->edgeCount(); ++e) {
                const RoadEdge& edge = g->edge(e);
                if (edge.road < 0) continue;
                // A two-way road adds each stretch twice, the way back right after the way
                // there: draw it once.
                if (e > 0) {
                    const RoadEdge& prev = g->edge(e - 1);
                    if (prev.road == edge.road && prev.from == edge.to && prev.to == edge.from)
                        continue;
                }
                const RoadProfile& prof = g->road(edge.road).profile;
                if ((prof.speedLimitKmh >= kFastRoadKmh) != fastPass) continue;
                const float widthM =
                    float(prof.lanesForward + prof.lanesBackward) * prof.laneWidthM +
                    prof.medianWidthM;
                float w = std::max(fastPass ? 3.5f : 2.f, widthM / mppx);
                if (casing) w += 2;
                const Color col =
                    fastPass ? (casing ? kHighwayCasing : kHighway) : (casing ? kCasing : kStreet);
                const Vector2 a = screen(Flat(g->node(edge.from).position));
                const Vector2 b = screen(Flat(g->node(edge.to).position));
                if (runRoad == edge.road && glm::distance(runEnd, a) < 0.5f) {
                    runEnd = b;  // the run goes on
                } else {
                    flush();
                    runRoad = edge.road, runStart = a, runEnd = b, runWidth = w, runColor = col;
                }
                // Stretches shorter than a few pixels join the next: a whole country in few quads.
                if (glm::distance(runStart, runEnd) >= 3) flush();
            }
            flush();
        }
    }

    // The route still ahead, over the roads.
    if (const MiniMapRoute* r = route.get(); r && r->gameObject().activeInHierarchy()) {
        std::vector<Vector3> pts;
        if (r->RemainingPoints(pts) >= 2)
            for (int pass = 0; pass < 2; ++pass)
                for (size_t i = 1; i < pts.size(); ++i) {
                    Vector2 a = screen(Flat(pts[i - 1])), b = screen(Flat(pts[i]));
                    if (!visible(a, b)) continue;
                    const float w = (pass == 0 ? 9.f : 6.f) * std::max(1.f, scale);
                    c.DrawLine(a, b, w, pass == 0 ? kRouteEdge : kRoute);
                    if (pass == 1)
                        c.FillRoundedRect({b.x - w / 2, b.y - w / 2, w, w}, w / 2, kRoute);
                }
    }

    // Labels never cover one another nor the player's arrow: the arrow's square is taken
    // first, then cities claim their place (above their built-up area, else below, right or
    // left of it), then road numbers and the rest take what is left; a label with no free
    // place is left out.
    std::vector<UIRect> taken;
    auto claim = [&](Vector2 centre, Vector2 size) {
        const UIRect r{centre.x - size.x / 2, centre.y - size.y / 2, size.x, size.y};
        for (const UIRect& t : taken)
            if (!UIRect::Intersect(t, r).Empty()) return false;
        taken.push_back(r);
        return true;
    };
    const float arrowHalf = (kArrowSize + 3) * scale;  // the arrow's outline and a gap
    std::optional<Vector2> arrowAt;
    if (const Transform* t = player.get()) {
        const Vector2 p = screen(Flat(t->position()));
        arrowAt = p;
        taken.push_back({p.x - arrowHalf, p.y - arrowHalf, 2 * arrowHalf, 2 * arrowHalf});
    }
    struct Placed {
        const MapMarker* marker;
        Vector2 centre;
    };
    std::vector<Placed> cityLabels;
    const float citySize = 22 * scale;
    if (bold)
        for (const auto& ref : markers_) {
            const MapMarker* m = ref.get();
            if (!m || m->kind != MapMarkerKind::City || m->label.empty()) continue;
            const Vector2 at = Flat(m->transform().position());
            const Vector2 p = screen(at);
            if (!view.Contains(p)) continue;
            const Vector2 size(bold->MeasureWidth(m->label, citySize) + 6 * scale,
                               bold->LineHeight(citySize));
            // Beside the area first (above, below, right, left); then a step farther out, clear
            // of the arrow's square, beside it first (a name far above the arrow would name
            // whatever lies under it). A city near the arrow but not under it looks away from it
            // first, so that its name never stands across the arrow naming the player's spot.
            const Vector2 lo = screen(at - m->extentM), hi = screen(at + m->extentM);
            const float halfW = std::abs(hi.x - lo.x) / 2, halfH = std::abs(hi.y - lo.y) / 2;
            const Vector2 up(0, -1), down(0, 1), right(1, 0), left(-1, 0);
            struct Ring {
                float extra;
                std::array<Vector2, 4> sides;
            };
            std::array<Ring, 2> rings{Ring{2 * scale, {up, down, right, left}},
                                      Ring{2 * arrowHalf + 2 * scale, {right, left, up, down}}};
            if (arrowAt) {
                const Vector2 away = p - *arrowAt;
                const bool near = std::abs(away.x) < halfW + size.x + 2 * arrowHalf &&
                                  std::abs(away.y) < halfH + size.y + 2 * arrowHalf;
                if (near && glm::length(away) > arrowHalf / 2)
                    for (Ring& ring : rings)
                        std::stable_sort(ring.sides.begin(), ring.sides.end(),
                                         [&](Vector2 a, Vector2 b) {
                                             return glm::dot(a, away) > glm::dot(b, away);
                                         });
            }
            bool placed = false;
            for (const Ring& ring : rings) {
                const Vector2 reach(halfW + size.x / 2 + ring.extra,
                                    halfH + size.y / 2 + ring.extra);
                for (Vector2 side : ring.sides)
                    if (!placed && claim(p + side * reach, size)) {
                        cityLabels.push_back({m, p + side * reach});
                        placed = true;
                    }
            }
        }

    const float icon = 14 * scale;
    const bool close = mppx < 4;  // a city's streets can be told apart
    auto pointLabel = [&](const MapMarker& m, Vector2 centre, float size, Color color) {
        if (!close || !font || m.label.empty()) return;
        const Vector2 extent(font->MeasureWidth(m.label, size), font->LineHeight(size));
        if (claim(centre, extent)) Label(c, *font, m.label, centre, size, color);
    };
    for (const auto& ref : markers_) {
        const MapMarker* m = ref.get();
        if (!m || !m->gameObject().activeInHierarchy()) continue;
        const Vector2 p = screen(Flat(m->transform().position()));
        if (!view.Contains(p)) continue;
        switch (m->kind) {
            case MapMarkerKind::City:
                break;  // labelled last, over everything
            case MapMarkerKind::Depot: {
                // A warehouse: a body and a roof.
                const float s = icon;
                c.FillRect({p.x - s * 0.6f, p.y - s * 0.1f, s * 1.2f, s * 0.7f}, kDepot);
                c.FillTriangle({p.x - s * 0.75f, p.y - s * 0.05f},
                               {p.x + s * 0.75f, p.y - s * 0.05f}, {p.x, p.y - s * 0.65f}, kDepot);
                c.FillRect({p.x - s * 0.22f, p.y + s * 0.2f, s * 0.44f, s * 0.4f}, kLand);
                pointLabel(*m, {p.x, p.y + s * 1.2f}, 15 * scale, kDepot);
                break;
            }
            case MapMarkerKind::RoadName: {
                if (!bold || m->label.empty()) break;
                const float size = 15 * scale;
                const float w = bold->MeasureWidth(m->label, size) + 10 * scale;
                const float h = bold->LineHeight(size) + 4 * scale;
                if (!claim(p, {w + 4 * scale, h + 4 * scale})) break;
                c.FillRoundedRect({p.x - w / 2, p.y - h / 2, w, h}, 4 * scale, kShield);
                c.DrawText(*bold, m->label, {p.x - w / 2 + 5 * scale, p.y - h / 2 + 2 * scale},
                           size, {1, 1, 1, 1});
                if (close && font && !m->subLabel.empty()) {
                    const float sub = 14 * scale;
                    const Vector2 at(p.x, p.y + h);
                    if (claim(at, {font->MeasureWidth(m->subLabel, sub), font->LineHeight(sub)}))
                        Label(c, *font, m->subLabel, at, sub, kInk);
                }
                break;
            }
            default: {
                const Color col = KindColor(m->kind);
                c.FillRoundedRect({p.x - icon / 2 - 2, p.y - icon / 2 - 2, icon + 4, icon + 4},
                                  icon / 2 + 2, {1, 1, 1, 1});
                c.FillRoundedRect({p.x - icon / 2, p.y - icon / 2, icon, icon}, icon / 2, col);
                pointLabel(*m, {p.x, p.y + icon * 1.2f}, 14 * scale, col);
            }
        }
    }
    for (const Placed& placed : cityLabels)
        Label(c, *bold, placed.marker->label, placed.centre, citySize, kInk);

    // The player's arrow, pointing the way the vehicle faces.
    if (const Transform* t = player.get()) {
        const Vector2 p = screen(Flat(t->position()));
        Vector3 f = t->forward();
        Vector2 dir(f.x, -f.z);  // north up on screen
        if (glm::length(dir) < 1e-4f) dir = {0, -1};
        dir = glm::normalize(dir);
        const Vector2 side(-dir.y, dir.x);
        for (int pass = 0; pass < 2; ++pass) {
            const float s = (pass == 0 ? kArrowSize : kArrowSize - 4) * scale;
            const Color col = pass == 0 ? Color{1, 1, 1, 1} : kArrow;
            const Vector2 tip = p + dir * s, back = p - dir * (s * 0.6f);
            c.FillTriangle(tip, back + side * (s * 0.75f), p - dir * (s * 0.25f), col);
            c.FillTriangle(tip, p - dir * (s * 0.25f), back - side * (s * 0.75f), col);
        }
    }
    c.PopClip();
}

// [SECTION] Input
void MiniMapChartInput::OnPointerDown(const PointerEventData& e) {
    down_[e.pointerId] = e.position;
}

void MiniMapChartInput::OnPointerUp(const PointerEventData& e) {
    down_.erase(e.pointerId);
}

void MiniMapChartInput::OnDrag(const PointerEventData& e) {
    MiniMapChart* chart = Chart();
    auto it = down_.find(e.pointerId);
    if (!chart || it == down_.end()) return;
    const Vector2 before = it->second;
    if (down_.size() == 1) {
        chart->Pan(e.position - before);
    } else {
        // Pinch: the other finger stands still for this event; the map scales by how the gap
        // between the two changed, about their midpoint, and follows the midpoint.
        auto other = std::find_if(down_.begin(), down_.end(),
                                  [&](const auto& kv) { return kv.first != e.pointerId; });
        const Vector2 anchor = other->second;
        const float was = glm::distance(before, anchor), now = glm::distance(e.position, anchor);
        const Vector2 midBefore = (before + anchor) * 0.5f, midNow = (e.position + anchor) * 0.5f;
        chart->Pan(midNow - midBefore);
        if (was > 1 && now > 1) chart->ZoomAt(midNow, now / was);
    }
    it->second = e.position;
}

void MiniMapChartInput::OnScroll(float delta) {
    MiniMapChart* chart = Chart();
    if (!chart || delta == 0) return;
    Vector2 at{0};
    auto* rt = GetComponent<RectTransform>();
    UIRect area = rt ? rt->rect() : UIRect{};
    at = {area.x + area.w / 2, area.y + area.h / 2};
    if (Input* in = Input::Get(); in && rt) {
        const UIRect px = rt->screenRect();
        const float s = area.w > 0 ? px.w / area.w : 1;
        if (s > 0 && std::isfinite(s)) at = in->mousePosition() / s;
    }
    chart->ZoomAt(at, std::pow(wheelZoomStep, delta));
}

}  // namespace boleia
