// The ride screen and the restore panel over a world's HUD canvas. Names a driver script
// clicks ("**/<path>"):
//   AbrirPainelCorridas ("Corridas", on the driving HUD) opens PainelCorridas, whose
//   FecharPainelCorridas closes it; inside it PainelBuscandoCorrida/textoBuscandoCorrida,
//   PainelOfertaCorrida with textoNomePassageiroOferta, textoColetaOferta, textoDestinoOferta,
//   textoValorOferta, textoDeslocamentoOferta, textoDistanciaCorridaOferta,
//   textoDistanciaTotalOferta, btnAceitar ("Aceitar") and btnRecusar ("Recusar"), and
//   PainelVeiculoIncompativel/textoVeiculoIncompativel.
//   PainelCorridaAtual (top centre, the running ride: textoStatusAtual, textoDestinoAtual,
//   textoValorAtual) and PainelFinalizarViagem/btnReceberPagamento (its label is
//   textoFinalizarValor) stand on the HUD itself, so a ride is seen with the screen closed.
//   PainelCarregarFrete/btnCarregarFrete ("Continuar") offers a saved freight job.
// All sit under "Corridas" on the canvas and start closed.
#pragma once

#include "jobs/SistemaCorridas.h"

namespace boleia::content {

// Builds the ride panels under `canvas` and sets them on `corridas`.
void AddRidePanels(SistemaCorridas& corridas, Transform* canvas);
// The driving HUD's button that opens the ride screen.
Button* AddRideHudButton(SistemaCorridas& corridas, Transform* canvas);
// The restore panel of a saved freight job, set on `sistema`.
void AddFreightRestorePanel(SistemaFrete& sistema, Transform* canvas);

}  // namespace boleia::content
