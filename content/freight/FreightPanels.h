// The freight panels over a world's HUD canvas, wired into its SistemaFrete. Names a driver
// script clicks ("**/<path>"):
//   PainelConfirmarFretes/btnVerFretes ("Sim"), PainelConfirmarFretes/btnCancelarFretes ("Não")
//   PainelSelecionarFrete/ListaFretes/ContentFretes/#0 .. #4 (the offers, in the order shown),
//   PainelSelecionarFrete/btnAtualizarFretes ("Atualizar"), PainelSelecionarFrete/Fechar
//   PainelSemFrete/textoErro, PainelSemFrete/Fechar
//   PainelTrabalhoAtual (top centre, under the balance) with textoTrabalhoAtual,
//   textoDestinoAtual, textoValorAtual, iconeCargaAtual and btnSalvarFrete ("Salvar")
//   PainelEntrega/textoRecompensa, PainelEntrega/FinalizarFrete ("Coletar"),
//   PainelEntrega/btnDobrarValor ("Dobrar com anúncio")
// Every panel starts closed; all sit under "Fretes" on the canvas.
#pragma once

#include "jobs/SistemaFrete.h"

namespace boleia::content {

// One offer of the list: a button with "Nome", "Destino", "Distancia", "Valor", "Peso" and the
// cargo picture "Icone".
Prefab MakeOfferButtonTemplate();

// Builds the panels under `canvas` and sets them on `sistema` (with the delivery panel's
// buttons bound to FinalizarFrete and DobrarRecompensaAds).
void AddFreightPanels(SistemaFrete& sistema, Transform* canvas);

}  // namespace boleia::content
