// Working the map data out into streets, highway centre lines, signs, depots and roads.
#include "content/map/MapLayout.h"

#include <algorithm>

#include "platform/roads/polyline.h"

namespace boleia::content {

// Works raw map data out into world positions and then into a road graph. BuildMapLayout lays out
// cities and depots first, then runs highways between city gates, and places signs last because
// they need the finished centre lines. BuildRoadGraph takes the finished layout and adds a road
// for each street and highway. The lookups scan in order, return the first match or null, and
// point into the layout's own vectors, so a result holds only while those vectors do not change.
const CityLayout* MapLayout::FindCity(const std::string& id) const {
    for (const CityLayout& c : cities)
        if (c.id == id) return &c;
    return nullptr;
}

const HighwayLayout* MapLayout::FindHighway(const std::string& id) const {
    for (const HighwayLayout& h : highways)
        if (h.id == id) return &h;
    return nullptr;
}

// Turns a gate name into a point on the edge of the grid and the direction out of the city. In a
// 160 m wide city centred on x = 0 with 40 m blocks, "N1" gives x = -80 + 40 = -40 on the north
// edge. An index out of range is found only after both outputs are written, so use them only when
// the result is true.
bool GatePoint(const CityData& c, const std::string& gate, Vector3& point, Vector3& outward) {
    if (gate.size() < 2) return false;
    int index = 0;
    // Digits build up from the left, so "N12" gives 1 x 10 + 2 = 12. Any other character rejects
    // the whole name.
    for (size_t i = 1; i < gate.size(); ++i) {
        if (gate[i] < '0' || gate[i] > '9') return false;
        index = index * 10 + (gate[i] - '0');
    }
    const float x0 = c.center.x - c.width() / 2, z0 = c.center.z - c.depth() / 2;
    const float along = float(index) * c.blockSize;
    switch (gate[0]) {
        case 'N':
            point = {x0 + along, c.center.y, c.center.z + c.depth() / 2}, outward = {0, 0, 1};
            break;
        case 'S':
            point = {x0 + along, c.center.y, c.center.z - c.depth() / 2}, outward = {0, 0, -1};
            break;
        case 'E':
            point = {c.center.x + c.width() / 2, c.center.y, z0 + along}, outward = {1, 0, 0};
            break;
        case 'W':
            point = {c.center.x - c.width() / 2, c.center.y, z0 + along}, outward = {-1, 0, 0};
            break;
        default:
            return false;
    }
    // North and south gates count north-south streets, of which there are blocksX + 1. The corner
    // streets 0 and blocksX are refused, so four blocks allow gates 1 to 3.
    int streets = gate[0] == 'N' || gate[0] == 'S' ? c.blocksX : c.blocksZ;
    return index >= 1 && index < streets;
}

namespace {

// Gives blocksX + 1 streets followed by blocksZ + 1 streets, with a point at every crossing: a 4 x
// 4 city has 10 streets of 5 points. Both loops use the same expression, so two crossing streets
// hold identical coordinates where they meet. BuildCityGeometry relies on this point order to find
// the blocks.
CityLayout LayOutCity(const CityData& c) {
    CityLayout out{c.id, c.name, c.region, c.center, c.width() / 2, c.depth() / 2, {}};
    const float x0 = c.center.x - out.halfWidth, z0 = c.center.z - out.halfDepth;
    for (int i = 0; i <= c.blocksX; ++i) {  // north-south streets, south to north
        std::vector<Vector3> street;
        for (int k = 0; k <= c.blocksZ; ++k)
            street.push_back(
                {x0 + float(i) * c.blockSize, c.center.y, z0 + float(k) * c.blockSize});
        out.streets.push_back(std::move(street));
    }
    for (int k = 0; k <= c.blocksZ; ++k) {  // east-west streets, west to east
        std::vector<Vector3> street;
        for (int i = 0; i <= c.blocksX; ++i)
            street.push_back(
                {x0 + float(i) * c.blockSize, c.center.y, z0 + float(k) * c.blockSize});
        out.streets.push_back(std::move(street));
    }
    return out;
}

std::string SignText(const SignLine& line) {
    return line.city + " " + std::to_string(line.km) + " km";
}

}  // namespace

// A highway leaves a city level across the plate's apron, so that no step stands where the
// plate ends, then eases into its own grade. Applied from one end; reversed for the other.
static void LevelAtCityEnd(std::vector<Vector3>& centre, float plateMarginM) {
    constexpr float kEaseM = 100;  // long enough that the catching up stays a gentle grade
    if (centre.empty()) return;
    const float cityY = centre.front().y;
    // Every point up to the first one past the plate's edge stays at the city's height.
    const float levelM = plateMarginM + kHighwaySpacingM;
    float along = 0;
    for (size_t i = 1; i < centre.size(); ++i) {
        // Distance is measured on the ground, without height, because the plate's margin is
        // horizontal too.
        along += glm::length(Vector2(centre[i].x - centre[i - 1].x, centre[i].z - centre[i - 1].z));
        if (along >= levelM + kEaseM) break;
        // t is 0 on the level stretch and grows to 1 over the next 100 m. The cubic below flattens
        // both ends of that rise, so the grade starts and stops without a kink; halfway, t = 0.5
        // stays 0.5 and the point lies midway between the city's height and its own.
        float t = std::clamp((along - levelM) / kEaseM, 0.f, 1.f);
        t = t * t * (3 - 2 * t);
        centre[i].y = cityY + (centre[i].y - cityY) * t;
    }
}

// Everything is gathered in `m` and moved to `out` only at the end, so a failure leaves `out` as
// it was and sets `error` for the first bad entry.
bool BuildMapLayout(const MapData& data, MapLayout& out, std::string& error) {
    MapLayout m;
    m.kmScale = data.kmScale;
    // An unknown street profile is no error here: the layout keeps its default one. A highway with
    // an unknown profile does fail below.
    if (const RoadProfileData* street = data.FindProfile(data.cityStreets))
        m.streetProfile = *street;
    for (const CityData& c : data.cities) {
        // Depots give metres east and north, so their second number goes to z, and they take the
        // height of the city centre.
        m.cities.push_back(LayOutCity(c));
        for (const DepotData& d : c.depots)
            m.depots.push_back({d.id, c.id, c.center + Vector3(d.at.x, 0, d.at.y)});
    }
    for (const HighwayData& h : data.highways) {
        const CityData* from = data.FindCity(h.from.city);
        const CityData* to = data.FindCity(h.to.city);
        const RoadProfileData* profile = data.FindProfile(h.profile);
        Vector3 a, b, outA, outB;
        // The null checks have to come first, since the gate lookups dereference both cities.
        if (!from || !to || !profile || !GatePoint(*from, h.from.gate, a, outA) ||
            !GatePoint(*to, h.to.gate, b, outB)) {
            error = "highway '" + h.id + "': its cities, gates or profile do not exist";
            return false;
        }
        std::vector<Vector3> control{a};
        control.insert(control.end(), h.points.begin(), h.points.end());
        control.push_back(b);
        HighwayLayout hl{h.id, h.name, h.ref, h.from.city, h.to.city, *profile, {}, 0};
        roads::CatmullRom(control, kHighwaySpacingM, hl.centre);
        // One end is levelled, the line is turned round for the other end, then turned back. The
        // last turn is needed because signs count their distance from the `from` end. The two
        // stretches stay apart only if the highway is longer than both together.
        LevelAtCityEnd(hl.centre, m.CityPlateMarginM());
        std::reverse(hl.centre.begin(), hl.centre.end());
        LevelAtCityEnd(hl.centre, m.CityPlateMarginM());
        std::reverse(hl.centre.begin(), hl.centre.end());
        // Measured once the heights are final, as the signs below are checked against it.
        hl.lengthM = roads::PolylineLength(hl.centre);
        m.highways.push_back(std::move(hl));
    }
    for (const SignData& s : data.signs) {
        // Looked up in `m`, since `out` is not filled yet. The pointer stays good because no
        // highway is added any more.
        const HighwayLayout* h = m.FindHighway(s.highway);
        if (!h) {
            error = "sign: no highway '" + s.highway + "'";
            return false;
        }
        if (s.at < 0 || s.at > h->lengthM) {
            error = "sign on " + s.highway + ": 'at' " + std::to_string(int(s.at)) +
                    " m is beyond the highway's " + std::to_string(int(h->lengthM)) + " m";
            return false;
        }
        // Traffic the other way gets a reversed copy, so distance, tangent and right-hand side all
        // follow its travel. On a 1000 m highway a sign with forward = false and at = 200 stands
        // 800 m from the `from` end, on the opposite side.
        std::vector<Vector3> travel = h->centre;
        if (!s.forward) std::reverse(travel.begin(), travel.end());
        roads::PolylineSample at = roads::PointAtDistance(travel, s.at);
        SignPlacement p;
        p.highway = s.highway;
        // Three metres beyond the shoulder: 7.5 m from the centre line with the default profile.
        p.position = at.point + roads::RightOf(at.tangent) * (h->profile.HalfWidth() + 3.f);
        // Faces against the direction of travel, towards the driver. Leaving out y keeps the sign
        // upright on a grade.
        p.facing = glm::normalize(Vector3(-at.tangent.x, 0, -at.tangent.z));
        p.lines = s.lines;
        for (const SignLine& line : s.lines) p.texts.push_back(SignText(line));
        m.signs.push_back(std::move(p));
    }
    out = std::move(m);
    return true;
}

// Street numbers in the names follow LayOutCity's order: with blocksX = 4, streets 0 to 4 run
// north-south and street 5 is the southernmost east-west one. Both directions get the same number
// of lanes, and the shoulder is not passed on.
std::shared_ptr<RoadGraph> BuildRoadGraph(const MapLayout& layout) {
    auto graph = std::make_shared<RoadGraph>();
    auto profileOf = [](const RoadProfileData& p) {
        return RoadProfile{p.lanesPerDirection, p.lanesPerDirection, p.laneWidth, p.median,
                           p.speedLimitKmh};
    };
    const RoadProfile street = profileOf(layout.streetProfile);
    for (const CityLayout& c : layout.cities)
        for (size_t i = 0; i < c.streets.size(); ++i)
            graph->AddRoad(c.name + " street " + std::to_string(i), c.streets[i], street);
    for (const HighwayLayout& h : layout.highways)
        graph->AddRoad(h.name, h.centre, profileOf(h.profile));
    return graph;
}

}  // namespace boleia::content
