// The minimap route: finds the way along the road graph, follows the moving start, draws it.
#include "platform/minimap/minimap_route.h"

#include <algorithm>
#include <limits>

#include "platform/minimap/minimap_camera.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_builder.h"
#include "platform/render/mesh_renderer.h"
#include "platform/roads/road_network.h"

namespace boleia {

Vector3 ClosestPointOnSegment(const Vector3& p, const Vector3& a, const Vector3& b, float* t) {
    Vector3 ab = b - a;
    float len2 = glm::dot(ab, ab);
    float f = len2 > 1e-8f ? std::clamp(glm::dot(p - a, ab) / len2, 0.f, 1.f) : 0.f;
    if (t) *t = f;
    return a + ab * f;
}

// [SECTION] Ends
void MiniMapRoute::SetPoints(Transform* from, Transform* to) {
    start = from;
    destination = to;
    nextNetworkLookup_ = 0;
    Refresh();
}

void MiniMapRoute::ClearPoints() {
    start.reset();
    destination.reset();
    Refresh();
}

// [SECTION] Reading
int MiniMapRoute::RemainingPoints(std::vector<Vector3>& out) const {
    out.clear();
    if (!hasRoute()) return 0;
    const auto& pts = route_.points;
    size_t first = size_t(std::clamp(progress_, 0, int(pts.size()) - 1));
    if (const Transform* s = start.get(); s && first + 1 < pts.size()) {
        out.push_back(ClosestPointOnSegment(s->position(), pts[first], pts[first + 1], nullptr));
        ++first;
    }
    out.insert(out.end(), pts.begin() + long(first), pts.end());
    return int(out.size());
}

float MiniMapRoute::RemainingLengthM() const {
    std::vector<Vector3> pts;
    RemainingPoints(pts);
    float sum = 0;
    for (size_t i = 1; i < pts.size(); ++i) sum += glm::distance(pts[i - 1], pts[i]);
    return sum;
}

const Mesh* MiniMapRoute::lineMesh() const {
    return line_ && line_->activeSelf() ? mesh_.get() : nullptr;
}

// [SECTION] Frame
void MiniMapRoute::Awake() {
    GameObject* line = world().CreateObject("Line", &transform());
    line->layer = kMiniMapLayer;
    line->AddComponent<MeshFilter>();
    auto* renderer = line->AddComponent<MeshRenderer>();
    auto material = Material::Create("Unlit");
    material->SetColor(lineColor);
    material->enableInstancing = false;
    renderer->SetSharedMaterial(std::move(material));
    renderer->castShadows = false;
    renderer->receiveShadows = false;
    line->SetActive(false);
    line_ = line;
}

void MiniMapRoute::OnDisable() {
    HideLine();
}

void MiniMapRoute::Update() {
    Refresh();
}

void MiniMapRoute::Refresh() {
    const Transform* from = start.get();
    const Transform* to = destination.get();
    if (!from || !to) {
        route_.Clear();
        searchedFrom_ = searchedTo_ = nullptr;
        HideLine();
        return;
    }
    bool endsChanged = from != searchedFrom_ || to != searchedTo_;
    bool moved = glm::distance(to->position(), searchedToPosition_) > destinationMovedM;
    if (endsChanged || moved || !FollowStart()) Search();
    DrawLine();
}

const RoadGraph* MiniMapRoute::Graph() {
    if (!graph_) {
        RoadNetwork* net = network.get();
        // The world-wide look-up walks every object: while it finds no map, Update repeats it
        // at most every 30 frames; new ends (SetPoints) look again at once.
        const int64_t frame = world().time().frameCount;
        if (!net && frame >= nextNetworkLookup_) {
            net = RoadNetwork::FindIn(world());
            if (!net) nextNetworkLookup_ = frame + kNetworkLookupIntervalFrames;
        }
        if (net) graph_ = net->graph;
    }
    return graph_.get();
}

void MiniMapRoute::Search() {
    searchedFrom_ = start.get();
    searchedTo_ = destination.get();
    searchedToPosition_ = searchedTo_->position();
    progress_ = 0;
    drawnProgress_ = -1;
    ++queries_;
    const RoadGraph* graph = Graph();
    if (!graph) {
        route_.Clear();
        searchedFrom_ = nullptr;  // the map may come later: look again next frame
        return;
    }
    graph->FindRoute(searchedFrom_->position(), searchedToPosition_, route_);
    // The start rarely stands on the first node: begin on the segment nearest to it.
    FollowStart();
}

bool MiniMapRoute::FollowStart() {
    if (!hasRoute()) return true;  // nothing to follow; a missing route is searched for on change
    const auto& pts = route_.points;
    if (pts.size() < 2) return true;
    Vector3 p = start->position();
    // Look a little back and well ahead of the last place, so a loop in the route is not
    // mistaken for progress.
    int first = std::max(0, progress_ - 2);
    int last = std::min(int(pts.size()) - 2, progress_ + 40);
    if (progress_ == 0 && drawnProgress_ < 0) last = int(pts.size()) - 2;  // fresh route
    float best = std::numeric_limits<float>::infinity();
    int bestIndex = progress_;
    for (int i = first; i <= last; ++i) {
        Vector3 q = ClosestPointOnSegment(p, pts[size_t(i)], pts[size_t(i) + 1], nullptr);
        float d = glm::distance(Vector3(p.x, 0, p.z), Vector3(q.x, 0, q.z));
        if (d < best - 1e-3f) {
            best = d;
            bestIndex = i;
        }
    }
    if (best > offRouteDistanceM) return false;
    progress_ = bestIndex;
    return true;
}

void MiniMapRoute::DrawLine() {
    if (!hasRoute() || route_.points.size() < 2) {
        HideLine();
        return;
    }
    GameObject* line = line_.get();
    if (!line) return;
    if (progress_ != drawnProgress_ || !line->activeSelf()) {
        std::vector<Vector3> pts(route_.points.begin() + progress_, route_.points.end());
        for (Vector3& v : pts) v.y += lineHeightM;
        mesh_ = MeshBuilder::Ribbon(pts, lineWidthM);
        line->GetComponent<MeshFilter>()->mesh = mesh_;
        drawnProgress_ = progress_;
    }
    // The line is in world space: its object sits at the origin whatever the route object does.
    line->transform().SetPositionAndRotation(Vector3(0), QuaternionIdentity());
    line->transform().localScale = Vector3(1);
    if (!line->activeSelf()) line->SetActive(true);
}

void MiniMapRoute::HideLine() {
    drawnProgress_ = -1;
    if (GameObject* line = line_.get(); line && line->activeSelf()) line->SetActive(false);
}

}  // namespace boleia
