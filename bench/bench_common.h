// What several benchmarks share: the main thread's CPU clock and the lane they drive along.
#pragma once

#include <time.h>

#include <algorithm>
#include <vector>

#include "content/map/MapLayout.h"
#include "platform/roads/polyline.h"

namespace boleia::bench {

// CPU time of the calling thread, in milliseconds.
inline double ThreadMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The right-hand lane of the longest highway, as a line to follow.
struct HighwayLane {
    std::vector<Vector3> points;
    const content::HighwayLayout* highway = nullptr;
    float offsetM = 0;  // from the centre line
};

inline HighwayLane RightLane(const content::MapLayout& layout) {
    const content::HighwayLayout* best = &layout.highways.front();
    for (const auto& h : layout.highways)
        if (h.lengthM > best->lengthM) best = &h;
    const auto& p = best->profile;
    HighwayLane lane{{}, best, p.median / 2 + p.laneWidth * (float(p.lanesPerDirection) - 0.5f)};
    for (size_t i = 0; i < best->centre.size(); ++i) {
        Vector3 a = best->centre[i > 0 ? i - 1 : i],
                b = best->centre[std::min(i + 1, best->centre.size() - 1)];
        lane.points.push_back(best->centre[i] + roads::RightOf(b - a) * lane.offsetM);
    }
    return lane;
}

}  // namespace boleia::bench
