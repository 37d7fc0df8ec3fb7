// Reading and checking the map data files.
#include "content/map/MapData.h"

#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>

#include "platform/core/log.h"

namespace boleia::content {

using nlohmann::json;

namespace {

// Demands exactly three entries. An entry that is not a number makes the JSON library throw as
// well, and the readers' callers turn either exception into a message.
Vector3 Vec3(const json& j) {
    if (!j.is_array() || j.size() != 3) throw std::runtime_error("expected [x, y, z]");
    return {j[0].get<float>(), j[1].get<float>(), j[2].get<float>()};
}

// Takes east as x and north as y, so callers must map y to the world's z themselves.
Vector2 Vec2(const json& j) {
    if (!j.is_array() || j.size() != 2) throw std::runtime_error("expected [east, north]");
    return {j[0].get<float>(), j[1].get<float>()};
}

// A whole number that fits an int: one beyond it (1e40) is refused, not cast.
int Whole(const json& j, const char* what) {
    // Read as a double first, because a double holds every int exactly and lets the range be
    // tested before converting.
    const double v = j.get<double>();
    // Written as a negated range test so that a NaN, which fails each comparison, is refused too.
    if (!(v >= double(std::numeric_limits<int>::min()) &&
          v <= double(std::numeric_limits<int>::max())))
        throw std::runtime_error(std::string("'") + what + "' is out of range");
    return j.get<int>();
}

// A missing key throws from at(), and zero, negative or NaN values throw here, so the caller can
// divide by the result.
float Positive(const json& j, const char* key) {
    float v = j.at(key).get<float>();
    if (!(v > 0)) throw std::runtime_error(std::string("'") + key + "' must be above 0");
    return v;
}

// Reports failure through its result rather than by throwing, and leaves out unchanged when
// parsing fails. Each message starts with the path.
bool ReadFile(const std::string& path, json& out, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = path + ": cannot be opened";
        return false;
    }
    try {
        out = json::parse(in);
    } catch (const std::exception& e) {
        error = path + ": not valid JSON (" + e.what() + ")";
        return false;
    }
    return true;
}

// "E4": edge letter and street index within 1..blocks-1 (corners belong to two edges).
bool ValidGate(const CityData& c, const std::string& gate) {
    if (gate.size() < 2 || std::string("NSEW").find(gate[0]) == std::string::npos) return false;
    // Checking for digits first keeps signs, spaces and trailing letters away from stoi. A number
    // too long for an int still makes stoi throw, which ReadHighways catches and reports under the
    // highway's id.
    for (size_t i = 1; i < gate.size(); ++i)
        if (gate[i] < '0' || gate[i] > '9') return false;
    int index = std::stoi(gate.substr(1));
    // The north and south edges run along x, so streets ending there are counted by blocksX; the
    // east and west edges use blocksZ.
    int streets = gate[0] == 'N' || gate[0] == 'S' ? c.blocksX : c.blocksZ;
    // With 6 blocks the valid indices are 1 to 5; 0 and 6 are the corners.
    return index >= 1 && index <= streets - 1;
}

void ReadCities(const json& j, MapData& m) {
    m.kmScale = j.value("kmScale", 100.f);
    // Both sets outlive the loop, so a depot id must be unique across all cities, not just within
    // its own.
    std::set<std::string> ids, depots;
    for (const json& jc : j.at("cities")) {
        CityData c;
        // Read before the try block so that the handler can name the city in its message.
        c.id = jc.at("id").get<std::string>();
        try {
            c.name = jc.at("name").get<std::string>();
            c.region = jc.value("region", "");
            c.center = Vec3(jc.at("center"));
            const json& b = jc.at("blocks");
            c.blocksX = Whole(b.at(0), "blocks"), c.blocksZ = Whole(b.at(1), "blocks");
            // With a single block there would be no index from 1 to blocks - 1, so ValidGate could
            // accept no gate on that edge.
            if (c.blocksX < 2 || c.blocksZ < 2)
                throw std::runtime_error("needs 2 or more blocks each way");
            c.blockSize = Positive(jc, "blockSize");
            for (const json& jd : jc.at("depots")) {
                DepotData d{jd.at("id").get<std::string>(), Vec2(jd.at("at"))};
                // Depot positions are offsets from the city's centre, hence the halves. The edge
                // itself counts as inside: in a city 600 m wide, 300 passes and 301 fails.
                if (std::abs(d.at.x) > c.width() / 2 || std::abs(d.at.y) > c.depth() / 2)
                    throw std::runtime_error("depot '" + d.id + "' lies outside the city");
                if (!depots.insert(d.id).second)
                    throw std::runtime_error("depot id '" + d.id + "' repeated");
                c.depots.push_back(std::move(d));
            }
        } catch (const std::exception& e) {
            // Errors gain context on the way out: the city here, then the file's path in
            // LoadMapData.
            throw std::runtime_error("city '" + c.id + "': " + e.what());
        }
        if (!ids.insert(c.id).second) throw std::runtime_error("city id '" + c.id + "' repeated");
        m.cities.push_back(std::move(c));
    }
}

// Reads profiles, then the street profile, then highways, since each step looks up names from the
// one before. The cities must already be in m for the gate checks.
void ReadHighways(const json& j, MapData& m) {
    for (const auto& [name, jp] : j.at("profiles").items()) {
        RoadProfileData p;
        p.lanesPerDirection = Whole(jp.at("lanesPerDirection"), "lanesPerDirection");
        if (p.lanesPerDirection < 1)
            throw std::runtime_error("profile '" + name + "': needs a lane");
        p.laneWidth = Positive(jp, "laneWidth");
        p.median = jp.value("median", 0.f);
        p.shoulder = jp.value("shoulder", 1.f);
        p.speedLimitKmh = Positive(jp, "speedLimitKmh");
        m.profiles[name] = p;
    }
    m.cityStreets = j.at("cityStreets").get<std::string>();
    // Checked here so that later code can look up the street profile by name and find it.
    if (!m.FindProfile(m.cityStreets)) throw std::runtime_error("cityStreets names no profile");
    std::set<std::string> ids;
    for (const json& jh : j.at("highways")) {
        HighwayData h;
        h.id = jh.at("id").get<std::string>();
        try {
            h.name = jh.at("name").get<std::string>();
            h.ref = jh.value("ref", "");
            h.profile = jh.at("profile").get<std::string>();
            if (!m.FindProfile(h.profile))
                throw std::runtime_error("no profile '" + h.profile + "'");
            // Runs the same checks on both ends by pointing at the field to fill; the key doubles
            // as the label in the error.
            for (auto [key, gate] : {std::pair{"from", &h.from}, std::pair{"to", &h.to}}) {
                const json& jg = jh.at(key);
                gate->city = jg.at("city").get<std::string>();
                gate->gate = jg.at("gate").get<std::string>();
                const CityData* c = m.FindCity(gate->city);
                if (!c)
                    throw std::runtime_error(std::string(key) + ": no city '" + gate->city + "'");
                if (!ValidGate(*c, gate->gate))
                    throw std::runtime_error(std::string(key) + ": gate '" + gate->gate +
                                             "' is not a street end of " + c->id);
            }
            for (const json& p : jh.at("points")) h.points.push_back(Vec3(p));
        } catch (const std::exception& e) {
            throw std::runtime_error("highway '" + h.id + "': " + e.what());
        }
        if (!ids.insert(h.id).second)
            throw std::runtime_error("highway id '" + h.id + "' repeated");
        m.highways.push_back(std::move(h));
    }
}

// Needs the highways loaded first, as each sign must name one of them.
void ReadSigns(const json& j, MapData& m) {
    for (const json& js : j.at("signs")) {
        SignData s;
        s.highway = js.at("highway").get<std::string>();
        if (!m.FindHighway(s.highway))
            throw std::runtime_error("sign: no highway '" + s.highway + "'");
        std::string direction = js.at("direction").get<std::string>();
        // Only the two exact words pass, so the single flag below loses nothing.
        if (direction != "forward" && direction != "backward")
            throw std::runtime_error("sign on " + s.highway +
                                     ": direction must be forward or backward");
        s.forward = direction == "forward";
        s.at = js.at("at").get<float>();
        for (const json& jl : js.at("lines"))
            s.lines.push_back({jl.at("city").get<std::string>(), Whole(jl.at("km"), "km")});
        if (s.lines.empty()) throw std::runtime_error("sign on " + s.highway + ": has no lines");
        m.signs.push_back(std::move(s));
    }
}

}  // namespace

// Returns a pointer into the vector, or null when the id is unknown. Adding cities afterwards may
// move the elements and leave it dangling.
const CityData* MapData::FindCity(const std::string& id) const {
    for (const CityData& c : cities)
        if (c.id == id) return &c;
    return nullptr;
}

// Null for an unknown id; like FindCity's, the pointer lasts only until the vector grows.
const HighwayData* MapData::FindHighway(const std::string& id) const {
    for (const HighwayData& h : highways)
        if (h.id == id) return &h;
    return nullptr;
}

// Uses find rather than the subscript operator, which would insert an empty profile for an unknown
// name and cannot be used on a const map.
const RoadProfileData* MapData::FindProfile(const std::string& name) const {
    auto it = profiles.find(name);
    return it == profiles.end() ? nullptr : &it->second;
}

// Fills a local map and moves it to out only after the last file has passed, so a failure leaves
// the caller's data as it was.
bool LoadMapData(const std::string& folder, MapData& out, std::string& error) {
    MapData m;
    struct Part {
        const char* file;
        void (*read)(const json&, MapData&);
    };
    // The order matters: highways are checked against the cities, and signs against the highways.
    // Reading stops at the first file that fails.
    for (const Part& part : {Part{"cities.json", ReadCities}, Part{"highways.json", ReadHighways},
                             Part{"signs.json", ReadSigns}}) {
        std::string path = folder + "/" + part.file;
        json j;
        if (!ReadFile(path, j, error)) return false;
        try {
            part.read(j, m);
        } catch (const std::exception& e) {
            error = path + ": " + e.what();
            return false;
        }
    }
    out = std::move(m);
    return true;
}

std::string DefaultMapFolder() {
    return std::string(BOLEIA_CONTENT_DIR) + "/data/map";
}

// Logs the reason itself, so callers need only test for an empty result and must not log again.
std::optional<MapData> LoadDefaultMapData() {
    MapData m;
    std::string error;
    if (!LoadMapData(DefaultMapFolder(), m, error)) {
        Log::Error("[MAP] " + error);
        return std::nullopt;
    }
    return m;
}

}  // namespace boleia::content
