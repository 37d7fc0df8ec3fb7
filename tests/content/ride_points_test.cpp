// The game's ride points: at least eight per city, each on the lane by a kerb of one of its
// city's streets, away from the crossings and the depots; bad points are refused by name. The
// passenger's seat is in every car.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "content/freight/RideWorld.h"
#include "content/vehicles/GameVehicles.h"
#include "platform/core/world.h"
#include "support/test_world.h"

namespace boleia::content {
namespace {

// Checks the shipped ride points against the default map, then feeds the placement faulty points
// to see each refused with a fitting message. The points are read from the game's data file and
// parsed here, and PlaceRidePoints turns them into world positions. A last test looks for the
// passenger's seat in the car templates.
std::vector<RidePointData> GameRidePoints() {
    std::ifstream in(DefaultRidePath());
    std::stringstream text;
    text << in.rdbuf();
    std::vector<RidePointData> points;
    std::string error;
    // EXPECT is used because ASSERT returns without a value, which a function with a result can't
    // do.
    EXPECT_TRUE(ParseRideData(text.str(), points, error)) << error;
    return points;
}

TEST(RidePoints, EveryCityHasEightOnItsKerbsClearOfDepots) {
    std::optional<MapData> map = LoadDefaultMapData();
    ASSERT_TRUE(map);
    std::vector<RidePointData> data = GameRidePoints();
    std::vector<RidePointPlacement> placed;
    std::string error;
    ASSERT_TRUE(PlaceRidePoints(*map, data, placed, error)) << error;
    std::map<std::string, int> perCity;
    for (size_t i = 0; i < data.size(); ++i) {
        ++perCity[data[i].cidade];
        const CityData* city = map->FindCity(data[i].cidade);
        // Placements come back in the order of the data, so one index serves both lists.
        const RidePointPlacement& p = placed[i];
        // Both spots are offset from the same street line, one to the lane and one to the
        // pavement, so the gap between them is the difference of the offsets.
        EXPECT_NEAR(glm::distance(p.coleta, p.passageiro), kRidePavementOffsetM - kRideLaneOffsetM,
                    1e-3f);
        EXPECT_FLOAT_EQ(p.passageiro.y, city->center.y);
        for (const DepotData& d : city->depots)
            EXPECT_GT(glm::distance(Vector2(data[i].at), d.at), 40) << p.nome << " by " << d.id;
    }
    // Walks the map's cities rather than the counted ones: a city without points reads as 0 here
    // and fails.
    for (const CityData& c : map->cities) EXPECT_GE(perCity[c.id], 8) << c.id;
}

TEST(RidePoints, PointsOffTheStreetsAreRefusedByName) {
    std::optional<MapData> map = LoadDefaultMapData();
    ASSERT_TRUE(map);
    struct Case {
        RidePointData point;
        const char* error;
    } cases[] = {
        {{"atlantida", "Praça", "N", {0, 20}}, "no city \"atlantida\""},
        {{"sao_paulo", "Praça", "N", {10, 20}}, "not on a street"},
        {{"sao_paulo", "Praça", "N", {40, 40}}, "not on a street"},  // a crossing
        {{"sao_paulo", "Praça", "E", {40, 45}}, "too close to a crossing"},
        {{"sao_paulo", "Praça", "N", {40, 60}}, "has no kerb \"N\""},
        {{"sao_paulo", "Praça", "E", {40, 500}}, "not on a street"},
    };
    // The cases at x = 40 follow one street: z = 40 is on a crossing, 45 is only 5 m past it, 60
    // is clear of it but has no "N" kerb, and 500 is beyond the street.
    for (const Case& c : cases) {
        std::vector<RidePointPlacement> out;
        std::string error;
        EXPECT_FALSE(PlaceRidePoints(*map, {c.point}, out, error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        // The message must also carry the point's name, so that a bad entry can be found in the
        // data.
        EXPECT_NE(error.find("Praça"), std::string::npos) << error;
    }
}

TEST(RidePoints, EveryCarHasAPassengerSeat) {
    test::TestWorld t;
    for (const char* id : {"car", "car_towing"}) {
        Prefab car = MakeGameVehicleTemplate(id);
        ASSERT_TRUE(car) << id;
        GameObject* go = t.world().Instantiate(car);
        // Searched on the instantiated car, since that is the object a passenger would use.
        EXPECT_NE(go->transform().FindDescendant("PassengerPivot"), nullptr) << id;
    }
}

}  // namespace
}  // namespace boleia::content
