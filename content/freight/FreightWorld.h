// The freight system of a game world, built from the map's depot sites and freight.json.
//
// Objects:
//   "SistemaFrete"                       NetworkObject + SistemaFrete; the depots' entry
//                                        markers "Origem_<nome>" are its children
//   "Map/Depots/<site>/Start"            entry marker point, on the yard's lane
//   "Map/Depots/<site>/Finish"           destination marker point, on the depot's street
//   "Map/Depots/<site>/Trailer"          the bay where a job's trailer stands
// A job's destination marker is the scene root "Destino_<nome>".
#pragma once

#include <string>

#include "content/freight/FreightData.h"
#include "jobs/SistemaFrete.h"

namespace boleia::content {

inline constexpr const char* kFreightSystemName = "SistemaFrete";
inline constexpr float kDepotMarkerRadiusM = 6;
inline constexpr float kDestinationMarkerRadiusM = 7;

// A depot's entry marker: a floating amber sign over a sphere trigger of 6 m.
Prefab MakeDepotMarkerTemplate();
// A job's destination marker: a floating green sign over a sphere trigger of 7 m.
Prefab MakeDestinationMarkerTemplate();
// The trailer of a cargo: the body for its load, `pesoT` tonnes on board, tagged "Trailer",
// with a NetworkObject so the host can spawn it online (offline it stays unspawned).
Prefab MakeCargoTrailerTemplate(const CargoData& carga, int index);

// Adds the freight system to `world`, whose map must already be built. False with a message
// (nothing added) when a depot's site is not on the map or a trailer template cannot be made.
// With a network manager the trailer templates are registered with it.
SistemaFrete* AddFreightSystem(World& world, const FreightData& data, std::string& error);
// The same with content/data/freight.json; logs "[FRETE] ..." and returns null on failure.
SistemaFrete* AddFreightSystem(World& world);

}  // namespace boleia::content
