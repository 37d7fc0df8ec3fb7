// RoadServices: the road services placed on the map — toll plazas with their lanes, barriers,
// exit zones and the fine zone on the way round each plaza; fuel stations with pump zones in
// every city and on every long highway; speed cameras with their posted limits. Panels come
// later from the world's HUD (content/scenes/RoadServicePanels.h).
//
// Objects under "Map/ServicosRodovia":
//   Pedagios/Pedagio_<highway>   Pedagio; Faixa<i> (payment zone, TriggerInternoPedagio and
//                                CancelaStrayTrigger), Cancela<i>/Braco (the arm, solid),
//                                Saida<side> (PedagioCloseTrigger), Desvio<side> (the way round
//                                the booths) with PedagioMulta on its "Multa" zone
//   Postos/Posto_<city or highway>  PostoSystem; Bomba<i> pump zones
//   Radares/Radar_<place>_<i>    Radar with its camera "Camera" and the speed-limit sign "Placa"
//                                on its approach (cities: one per way, paired; highways: one or
//                                a pair on the way out)
#pragma once

#include "content/map/MapLayout.h"
#include "platform/core/world.h"

namespace boleia::content {

constexpr const char* kRoadServicesName = "ServicosRodovia";

// Builds the services of `layout` under `root` and tells the robot driver where the toll lanes
// are (drive_checkpoints.h).
void AddRoadServices(GameObject& root, const MapLayout& layout);

// The price per litre of the n-th station (R$ 5,19 to 6,89, differing from station to station).
float StationPricePerLitre(int n);

}  // namespace boleia::content
