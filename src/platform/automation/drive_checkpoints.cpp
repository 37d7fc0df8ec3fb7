// Drive checkpoints: the registered source and the ones a path runs through.
#include "platform/automation/drive_checkpoints.h"

#include <algorithm>
#include <limits>

namespace boleia {

namespace {
// The function-local static is built on first use, so a source can be registered even during
// another file's static initialisation.
DriveCheckpointSource& Source() {
    static DriveCheckpointSource source;
    return source;
}
}  // namespace

void SetDriveCheckpointSource(DriveCheckpointSource source) {
    Source() = std::move(source);
}

std::vector<DriveCheckpoint> CheckpointsOnPath(World& world, const std::vector<Vector3>& path) {
    std::vector<DriveCheckpoint> all, out;
    if (!Source() || path.size() < 2) return out;
    Source()(world, all);
    std::vector<std::pair<float, DriveCheckpoint>> met;
    for (DriveCheckpoint& c : all) {
        Vector2 p(c.position.x, c.position.z), f(c.forward.x, c.forward.z);
        // A checkpoint without a horizontal direction can't be matched to a heading, and
        // normalizing it would divide by zero.
        if (glm::length(f) < 1e-4f) continue;
        f = glm::normalize(f);
        float along = 0, bestAlong = 0, best = std::numeric_limits<float>::infinity();
        for (size_t i = 0; i + 1 < path.size(); ++i) {
            Vector2 a(path[i].x, path[i].z), b(path[i + 1].x, path[i + 1].z);
            Vector2 ab = b - a;
            float len = glm::length(ab);
            if (len < 1e-4f) continue;
            float t = std::clamp(glm::dot(p - a, ab) / (len * len), 0.f, 1.f);
            float d = glm::distance(p, a + ab * t);
            // 0.7 admits headings within about 45 degrees of `forward`, so the opposite
            // carriageway doesn't count; with no such segment `best` stays infinite and the width
            // test drops the checkpoint.
            if (d < best && glm::dot(ab / len, f) > 0.7f) {
                best = d;
                // Distance from the path's start: halfway along a 20 m segment after 10 m gives
                // 20.
                bestAlong = along + t * len;
            }
            along += len;
        }
        if (best <= c.halfWidthM) met.emplace_back(bestAlong, std::move(c));
    }
    // StepCheckpoints looks only at the next entry, so order matters; ties keep the source's
    // order.
    std::stable_sort(met.begin(), met.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [along, c] : met) out.push_back(std::move(c));
    return out;
}

}  // namespace boleia
