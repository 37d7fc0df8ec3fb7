// The road services' panels over the driving HUD: the toll payment panel of each plaza, the
// toll-evasion fine, the speed-camera notice with its photo, the fuel panel of each station and
// the empty-tank panel. Each sits in the middle of the screen, clear of the pedals, the wheel
// and the gauges, and none takes the whole screen: driving goes on around them.
//
// Under "ServicosRodovia" on the canvas:
//   PainelPedagio_<plaza>  (Pedagio.painelPagamentoUI) valorTexto, PagarPedagio (the button)
//   PainelMulta            (PedagioMulta.painelMulta) Titulo, Texto
//   PainelRadar            (Radar.painelMulta) imagemTruck, textoValorMulta,
//                          textoVelocidadeAtual, textoVelocidadeDaVia, textoNaturezaMulta
//   PainelPosto_<station>  (PostoSystem.canvas) lValorOut, totalValorOut, Abastecer (btnOut),
//                          Close (closeBtn), TurnOffEngine (turnOffEngine)
//   EmergencyFuel          EmergencyFuelRefilAD (btnEmergencyAds), EmergencyFuelRefil
#pragma once

#include "platform/ui/ui.h"

namespace boleia {

// Builds the panels and wires them into every Pedagio, PedagioMulta, Radar and PostoSystem of
// `world` (the map's, already built). `canvas` is the HUD canvas with "ControlesMoveis".
void AddRoadServicePanels(World& world, Transform* canvas);

}  // namespace boleia
