// The ride screen: searching, the offer, why rides are unavailable; the running ride and the
// payment on the HUD; and the restore panel of a saved freight job.
#include "content/freight/RidePanels.h"

#include "content/kit/UiKit.h"

namespace boleia::content {

namespace {

// Builds the ride screen, the running ride and payment cards, the HUD button that opens the
// screen, and the restore card of a saved freight job. The cards hang under one "Corridas" object
// that RideRoot finds or creates, so AddRidePanels and AddFreightRestorePanel can run in either
// order. Searching, offer and incompatible vehicle are children of the ride screen and show only
// while it is open, whereas the running ride and payment sit beside it. References go into
// SistemaCorridas, or SistemaFrete for the restore card, and those systems drive the panels from
// then on.
constexpr Color kGreen{0.16f, 0.62f, 0.32f, 1};
constexpr Color kGrey{0.3f, 0.32f, 0.36f, 1};

// Whichever caller comes first creates the root; later ones get the same object back. Only the
// root is reused, so calling AddRidePanels twice would still add a second set of cards and repoint
// the fields.
Transform* RideRoot(Transform* canvas) {
    if (Transform* existing = canvas->Find("Corridas")) return existing;
    GameObject* root = canvas->world().CreateObject("Corridas", canvas);
    root->layer = kit::kUiLayer;
    Rect(*root)->SetStretch();
    return &root->transform();
}

}  // namespace

void AddRidePanels(SistemaCorridas& c, Transform* canvas) {
    Transform* r = RideRoot(canvas);

    // [SECTION] The ride screen
    GameObject* tela = kit::PlaceCard(r, "PainelCorridas", {0.5f, 0.5f}, {0, 0}, {720, 520});
    Transform* t = &tela->transform();
    kit::PlaceLabel(t, "Titulo", "Corridas", 34, {30, 20}, {400, 56}, TextAnchor::MiddleLeft,
                    palette::kAccent)
        ->bold = true;
    Button* fechar = kit::PlaceButton(t, "FecharPainelCorridas", "Fechar", kGrey, {1, 1},
                                      {-24, -24}, {200, 64}, 26);
    // Closing goes through the ride system's own method instead of hiding the panel here, so
    // anything it does on closing is not bypassed.
    BindClick(fechar, &c, [](SistemaCorridas& s) { s.FecharPainelCorridas(); });
    c.painelCorridas = tela;

    // This panel and the two below share the same area of the screen, so they are meant to show
    // one at a time. Each must end above the close button, whose top is at 520 - 24 - 64 = 432;
    // this one ends at 100 + 300 = 400 and the taller offer at 90 + 320 = 410.
    GameObject* busca = kit::PlacePanel(t, "PainelBuscandoCorrida", palette::kCard, 12, {0.5f, 0},
                                        {0, 100}, {660, 300});
    c.textoBuscandoCorrida = kit::PlaceLabel(&busca->transform(), "textoBuscandoCorrida", "", 28,
                                             {20, 20}, {620, 260}, TextAnchor::MiddleCenter);
    c.painelBuscandoCorrida = busca;

    GameObject* oferta = kit::PlacePanel(t, "PainelOfertaCorrida", palette::kCard, 12, {0.5f, 0},
                                         {0, 90}, {660, 320});
    Transform* o = &oferta->transform();
    c.textoNomePassageiroOferta =
        kit::PlaceLabel(o, "textoNomePassageiroOferta", "", 32, {24, 14}, {400, 44});
    c.textoNomePassageiroOferta->bold = true;
    c.textoValorOferta = kit::PlaceLabel(o, "textoValorOferta", "", 34, {420, 14}, {220, 44},
                                         TextAnchor::MiddleRight, palette::kAccent);
    c.textoValorOferta->bold = true;
    c.textoColetaOferta = kit::PlaceLabel(o, "textoColetaOferta", "", 24, {24, 66}, {612, 34});
    c.textoDestinoOferta = kit::PlaceLabel(o, "textoDestinoOferta", "", 24, {24, 104}, {612, 34});
    // The three distances share one row as columns of 24 to 224, 234 to 424 and 434 to 634 in the
    // 660 wide panel, so a wider column has to take its space from a neighbour.
    c.textoDeslocamentoOferta = kit::PlaceLabel(o, "textoDeslocamentoOferta", "", 22, {24, 150},
                                                {200, 30}, TextAnchor::MiddleLeft, palette::kMuted);
    c.textoDistanciaCorridaOferta =
        kit::PlaceLabel(o, "textoDistanciaCorridaOferta", "", 22, {234, 150}, {190, 30},
                        TextAnchor::MiddleLeft, palette::kMuted);
    c.textoDistanciaTotalOferta =
        kit::PlaceLabel(o, "textoDistanciaTotalOferta", "", 22, {434, 150}, {200, 30},
                        TextAnchor::MiddleLeft, palette::kMuted);
    // Neither answer button gets a click here; they are only handed over through the fields. They
    // start at 320 - 20 - 76 = 224, below the distance row that ends at 180.
    c.btnAceitar =
        kit::PlaceButton(o, "btnAceitar", "Aceitar", kGreen, {0, 1}, {24, -20}, {280, 76}, 28);
    c.btnRecusar =
        kit::PlaceButton(o, "btnRecusar", "Recusar", kGrey, {1, 1}, {-24, -20}, {280, 76}, 28);
    c.painelOfertaCorrida = oferta;

    GameObject* incompativel = kit::PlacePanel(t, "PainelVeiculoIncompativel", palette::kCard, 12,
                                               {0.5f, 0}, {0, 100}, {660, 300});
    c.textoVeiculoIncompativel =
        kit::PlaceLabel(&incompativel->transform(), "textoVeiculoIncompativel", "", 28, {20, 20},
                        {620, 260}, TextAnchor::MiddleCenter);
    c.painelVeiculoIncompativel = incompativel;

    // [SECTION] The running ride, where the freight job's panel goes (they never run together)
    GameObject* atual = kit::PlaceCard(r, "PainelCorridaAtual", {0.5f, 0}, {0, 86}, {540, 112}, 14);
    Transform* a = &atual->transform();
    // With no picture or button on this card, the labels take the full width less 20 on each side:
    // 540 - 40 = 500.
    c.textoStatusAtual = kit::PlaceLabel(a, "textoStatusAtual", "", 20, {20, 8}, {500, 28},
                                         TextAnchor::MiddleLeft, palette::kMuted);
    c.textoDestinoAtual = kit::PlaceLabel(a, "textoDestinoAtual", "", 22, {20, 38}, {500, 30});
    c.textoValorAtual = kit::PlaceLabel(a, "textoValorAtual", "", 24, {20, 72}, {500, 32},
                                        TextAnchor::MiddleLeft, palette::kAccent);
    // The field and the object differ in name: code reaches the card as painelTrabalhoAtual, a
    // path lookup as "PainelCorridaAtual".
    c.painelTrabalhoAtual = atual;

    // [SECTION] Payment
    GameObject* fim = kit::PlaceCard(r, "PainelFinalizarViagem", {0.5f, 0.5f}, {0, 0}, {560, 250});
    Transform* f = &fim->transform();
    kit::PlaceLabel(f, "Titulo", "Corrida concluída!", 34, {30, 24}, {500, 56},
                    TextAnchor::MiddleCenter, palette::kAccent)
        ->bold = true;
    c.btnReceberPagamento =
        kit::PlaceButton(f, "btnReceberPagamento", "", kGreen, {0.5f, 1}, {0, -30}, {360, 84}, 30);
    // The amount is shown on the button itself, so the field points at the button's own label,
    // created empty above. The button has to exist before this line.
    c.textoFinalizarValor = kit::ButtonLabel(*c.btnReceberPagamento.get());
    c.painelFinalizarViagem = fim;

    // The three inner panels are switched off as well as the screen around them. Otherwise opening
    // the screen would show them all on top of each other; as it is, each needs its own
    // activation.
    for (GameObject* p : {tela, busca, oferta, incompativel, atual, fim}) p->SetActive(false);
}

Button* AddRideHudButton(SistemaCorridas& c, Transform* canvas) {
    // In the driving HUD's row for extra buttons, which shows with the driving controls.
    Transform* row = canvas->Find("ControlesMoveis/BotoesExtras");
    // If the row is not found, the button goes straight onto the canvas: it still works but no
    // longer shows and hides with the driving controls. The driving HUD therefore has to be built
    // first.
    Button* abrir = kit::PlaceButton(row ? row : canvas, "AbrirPainelCorridas", "Corridas",
                                     palette::kBlue, {0, 1}, {800, -30}, {200, 70}, 26);
    BindClick(abrir, &c, [](SistemaCorridas& s) { s.AbrirPainelCorridas(); });
    return abrir;
}

void AddFreightRestorePanel(SistemaFrete& sistema, Transform* canvas) {
    Transform* r = RideRoot(canvas);
    // Placed below the job and ride cards, which end at 86 + 112 = 198, so at 210 it can show
    // together with either.
    GameObject* painel =
        kit::PlaceCard(r, "PainelCarregarFrete", {0.5f, 0}, {0, 210}, {540, 100}, 14);
    Transform* p = &painel->transform();
    kit::PlaceLabel(p, "Texto", "Frete salvo encontrado", 24, {20, 14}, {300, 72});
    // Only the reference is set; no click is bound here. The button starts at 540 - 16 - 190 =
    // 334, clear of the text that ends at 320.
    sistema.btnCarregarFrete = kit::PlaceButton(p, "btnCarregarFrete", "Continuar", kGreen,
                                                {1, 0.5f}, {-16, 0}, {190, 68}, 24);
    sistema.painelCarregarFrete = painel;
    painel->SetActive(false);
}

}  // namespace boleia::content
