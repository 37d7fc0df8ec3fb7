// MiniMapChart: the full-screen map drawn as lines and labels at the screen's resolution —
// the road network, the map markers (cities, depots, road names...), the GPS route still
// ahead and the player's arrow — north up (+Z up, +X right). MiniMapChartInput, on the same
// object, pans it by dragging (mouse or one finger), zooms it with the wheel and by pinching
// (two fingers), always about the point under the pointer.
//
// The view is a centre on the ground and a scale in metres per canvas unit; the chart keeps
// the scale between `closestMetresPerUnit` and a little more than what shows everything.
#pragma once

#include <map>
#include <vector>

#include "platform/minimap/map_marker.h"
#include "platform/minimap/minimap_route.h"
#include "platform/roads/road_network.h"
#include "platform/ui/ui.h"

namespace boleia {

class MiniMapChart : public CustomGraphic {
public:
    Ref<RoadNetwork> network;            // empty: the scene's first, looked up when markers are
    Ref<MiniMapRoute> route;             // drawn while its object is active and it has a route
    Ref<Transform> player;               // the arrow; empty: no arrow
    float closestMetresPerUnit = 0.25f;  // the nearest zoom (a city block fills the screen)
    float fitMarginUnits = 40;           // around everything when fitted
    Vector2 centreM{0};                  // world x, z at the chart's centre
    float metresPerUnit = 10;            // canvas units; larger shows more

    // Walks every object for the markers and the road network (call on opening, not per frame).
    void CollectMarkers();
    const std::vector<Ref<MapMarker>>& markers() const { return markers_; }
    // Shows everything: the roads, the markers and the player.
    void FitAll();
    void CentreOn(Vector2 worldXZ) { centreM = worldXZ; }
    // Moves the map with the pointer: `deltaUnits` in canvas units (drag right: map goes right).
    void Pan(Vector2 deltaUnits);
    // Zooms by `factor` (>1 closer) keeping the ground under `pointUnits` where it is.
    void ZoomAt(Vector2 pointUnits, float factor);
    // The farthest zoom allowed (everything fits with room to spare).
    float farthestMetresPerUnit() const;

    // Canvas units (as the chart's RectTransform lays them out) to and from world x, z.
    Vector2 ToCanvas(Vector2 worldXZ) const;
    Vector2 ToWorld(Vector2 canvasUnits) const;

    void Draw(render::Canvas2D& canvas, UIRect pixels, float scale) override;
    bool WantsFrameHooks() const override { return false; }
    BOLEIA_FIELDS(MiniMapChart, network, route, player, closestMetresPerUnit, fitMarginUnits,
                  centreM, metresPerUnit)

private:
    struct Bounds {
        Vector2 min{0}, max{0};
        bool empty = true;
        void Add(Vector2 p);
    };
    UIRect Area() const;  // the chart's rectangle, canvas units
    Bounds Everything() const;
    void Clamp();
    const RoadGraph* Graph() const;

    std::vector<Ref<MapMarker>> markers_;
};

class MiniMapChartInput : public PointerHandler {
public:
    float wheelZoomStep = 1.25f;  // zoom factor per wheel notch

    void OnPointerDown(const PointerEventData& e) override;
    void OnPointerUp(const PointerEventData& e) override;
    void OnDrag(const PointerEventData& e) override;
    void OnScroll(float delta) override;
    bool WantsDrag() const override { return true; }
    bool WantsScroll() const override { return true; }
    int pointersDown() const { return int(down_.size()); }
    BOLEIA_FIELDS(MiniMapChartInput, wheelZoomStep)

private:
    MiniMapChart* Chart() { return GetComponent<MiniMapChart>(); }
    std::map<int, Vector2> down_;  // pointer id: last position, canvas units
};

}  // namespace boleia
