// The passenger rides of a game world: the ride points of content/data/rides.json on the kerbs
// of the map's city streets, the passenger figures, the pick-up and destination markers and
// the SistemaCorridas that runs them.
//
// rides.json: {"pontos": [{"cidade": "sao_paulo", "nome": "Praça da Sé", "at": [20, 120],
// "calcada": "S"}, ...]}: `at` is metres east and north of the city centre on a street line,
// between two crossings; `calcada` is the side of that street (N or S of an east-west street,
// E or W of a north-south one) where the passenger waits. The point is named "<nome>, <city>".
//
// Objects:
//   "Corridas"                               SistemaCorridas
//   "Corridas/Pontos/<cidade>_<i>/Coleta"    on the lane by the kerb: the marker and the car stop
//   "Corridas/Pontos/<cidade>_<i>/Passageiro" on the pavement, facing the street
// A ride's markers are the scene roots "Coleta_<nome>" and "DestinoCorrida_<nome>".
#pragma once

#include <string>
#include <vector>

#include "content/map/MapData.h"
#include "jobs/SistemaCorridas.h"

namespace boleia::content {

inline constexpr const char* kRideSystemName = "Corridas";
inline constexpr float kRideLaneOffsetM = 2.5f;      // street centre to where the car stops
inline constexpr float kRidePavementOffsetM = 5.5f;  // street centre to where the passenger stands

struct RidePointData {
    std::string cidade, nome, calcada;
    Vector2 at{0};
};

// A ride point worked out onto the map.
struct RidePointPlacement {
    std::string id, nome;     // "sao_paulo_0", "Praça da Sé, São Paulo"
    Vector3 coleta{0};        // on the lane by the kerb
    Vector3 passageiro{0};    // on the pavement
    Vector3 facing{0, 0, 1};  // the passenger looks at the street
};

// Parses rides.json text; false with a message naming the entry on bad input.
bool ParseRideData(const std::string& text, std::vector<RidePointData>& out, std::string& error);
// Places the points on the map's streets; false with a message for a point off a street, at a
// crossing, on a side its street has not, or in a city the map has not.
bool PlaceRidePoints(const MapData& map, const std::vector<RidePointData>& points,
                     std::vector<RidePointPlacement>& out, std::string& error);
std::string DefaultRidePath();

// Men's and women's passenger figures: articulated boxes with a PassengerPose ("Sitting").
// One of each list is named after a passenger name ("Carlos", "Ana").
std::vector<Prefab> MakeMenFigures();
std::vector<Prefab> MakeWomenFigures();

// Adds the ride system to `world` (whose map is built) from the default data, linked both ways
// with `frete` when given. Logs "[CORRIDAS] ..." and returns null on bad data.
SistemaCorridas* AddRideSystem(World& world, SistemaFrete* frete);

}  // namespace boleia::content
