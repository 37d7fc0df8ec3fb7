// The freight panels: the question at a depot, the offer list, the no-offer message, the
// current job and the delivery.
#include "content/freight/FreightPanels.h"

#include "content/kit/UiKit.h"

namespace boleia::content {

namespace {

// Builds the freight part of the HUD: a prefab for one offer row and five cards under a stretched
// "Fretes" object. AddFreightPanels creates each card, then writes its labels, buttons and panel
// into the fields of SistemaFrete, which is how that system reaches them later. Labels that start
// as empty strings are the ones whose text depends on the job. Only the two close buttons and the
// two delivery buttons get their click here; the others are just handed over. The cards are hidden
// together at the end.
constexpr Color kGreen{0.16f, 0.62f, 0.32f, 1};
constexpr Color kGrey{0.3f, 0.32f, 0.36f, 1};

}  // namespace

Prefab MakeOfferButtonTemplate() {
    return Prefab{"BotaoFrete", [](GameObject& root) {
                      root.layer = kit::kUiLayer;
                      // The row height has to hold the lowest labels: "Peso" and "Distancia" start
                      // at 78 and are 30 high, so they end at 108 of 118.
                      Rect(root)->sizeDelta = {0, 118};
                      auto* bg = root.AddComponent<Image>();
                      bg->color = palette::kCard;
                      bg->cornerRadius = 12;
                      auto* button = root.AddComponent<Button>();
                      button->targetGraphic = bg;
                      Transform* t = &root.transform();
                      GameObject* icon = CreatePanel(t, "Icone", Color::White(), 8);
                      // Pinned to the middle of the left edge, the picture covers 14 to 94 across,
                      // which leaves 16 units before the labels at 110.
                      Rect(*icon)->SetAnchored({0, 0.5f}, {14, 0}, {80, 80}, {0, 0.5f});
                      // The picture takes no pointer hits, so a press on it is left to the card
                      // background, the button's target graphic.
                      icon->GetComponent<Image>()->raycastTarget = false;
                      kit::PlaceLabel(t, "Nome", "", 26, {110, 10}, {420, 36})->bold = true;
                      // Wrapping is off because the line has room for one row only: it ends at 48
                      // + 28 = 76 and the weight starts at 78, so a long destination would run
                      // into it.
                      kit::PlaceLabel(t, "Destino", "", 20, {110, 48}, {560, 28},
                                      TextAnchor::MiddleLeft, palette::kMuted)
                          ->wrap = false;
                      kit::PlaceLabel(t, "Peso", "", 22, {110, 78}, {260, 30},
                                      TextAnchor::MiddleLeft, palette::kMuted);
                      kit::PlaceLabel(t, "Distancia", "", 22, {380, 78}, {250, 30},
                                      TextAnchor::MiddleLeft, palette::kMuted);
                      Text* valor =
                          CreateText(t, "Valor", "", 30, TextAnchor::MiddleRight, palette::kAccent);
                      valor->bold = true;
                      // Anchor and pivot are both on the right edge, so the value keeps its 20
                      // unit margin whatever width the row gets.
                      Rect(*valor)->SetAnchored({1, 0.5f}, {-20, 0}, {170, 50}, {1, 0.5f});
                  }};
}

// Meant to run once per canvas: it does not look for an existing "Fretes", so a second call would
// build a second set of cards and point the fields of `sistema` at that one.
void AddFreightPanels(SistemaFrete& sistema, Transform* canvas) {
    World& world = canvas->world();
    GameObject* root = world.CreateObject("Fretes", canvas);
    root->layer = kit::kUiLayer;
    Rect(*root)->SetStretch();
    Transform* r = &root->transform();

    // [SECTION] The question at a depot
    GameObject* pergunta =
        kit::PlaceCard(r, "PainelConfirmarFretes", {0.5f, 0.5f}, {0, 0}, {560, 230});
    Transform* p = &pergunta->transform();
    kit::PlaceLabel(p, "Pergunta", "Ver fretes disponíveis?", 34, {30, 30}, {500, 60},
                    TextAnchor::MiddleCenter)
        ->bold = true;
    // Offsets count from the anchored corner with y growing downwards, so -30 lifts a button off
    // the bottom edge. On the 560 wide card "Sim" covers 40 to 260 and "Não" 300 to 520.
    sistema.btnVerFretes =
        kit::PlaceButton(p, "btnVerFretes", "Sim", kGreen, {0, 1}, {40, -30}, {220, 72}, 26);
    sistema.btnCancelarFretes =
        kit::PlaceButton(p, "btnCancelarFretes", "Não", kGrey, {1, 1}, {-40, -30}, {220, 72}, 26);
    sistema.painelConfirmarFretes = pergunta;

    // [SECTION] The offer list
    GameObject* lista =
        kit::PlaceCard(r, "PainelSelecionarFrete", {0.5f, 0.5f}, {0, 0}, {900, 600});
    Transform* l = &lista->transform();
    kit::PlaceLabel(l, "Titulo", "Fretes disponíveis", 34, {30, 20}, {500, 56},
                    TextAnchor::MiddleLeft, palette::kAccent)
        ->bold = true;
    // CreateScrollView returns the view and passes back, through this pointer, the transform that
    // holds the rows.
    Transform* content = nullptr;
    ScrollRect* scroll = CreateScrollView(l, "ListaFretes", &content);
    // The list keeps clear of the title, which ends at 20 + 56 = 76 of the 90 left above, and of
    // the bottom buttons, which reach 24 + 68 = 92 of the 110 left below.
    Rect(*scroll)->SetStretch(24, 90, 24, 110);
    // Paths that go through "ContentFretes" depend on this rename.
    content->gameObject().name = "ContentFretes";
    sistema.contentFretes = content;
    sistema.botaoFreteModelo = MakeOfferButtonTemplate();
    sistema.btnAtualizarFretes = kit::PlaceButton(l, "btnAtualizarFretes", "Atualizar",
                                                  palette::kBlue, {0, 1}, {24, -24}, {240, 68}, 26);
    Button* fecharLista =
        kit::PlaceButton(l, "Fechar", "Fechar", kGrey, {1, 1}, {-24, -24}, {200, 68}, 26);
    // The panel is read from the field at click time, so binding before painelSelecionarFrete is
    // assigned below is fine. It also means that the button closes whatever panel the field holds
    // then.
    BindClick(fecharLista, &sistema,
              [](SistemaFrete& s) { s.painelSelecionarFrete->SetActive(false); });
    sistema.painelSelecionarFrete = lista;

    // [SECTION] No offers
    GameObject* sem = kit::PlaceCard(r, "PainelSemFrete", {0.5f, 0.5f}, {0, 0}, {640, 240});
    Transform* s = &sem->transform();
    sistema.textoErro =
        kit::PlaceLabel(s, "textoErro", "", 28, {30, 30}, {580, 100}, TextAnchor::MiddleCenter);
    Button* fecharSem =
        kit::PlaceButton(s, "Fechar", "Fechar", kGrey, {0.5f, 1}, {0, -28}, {220, 68}, 26);
    BindClick(fecharSem, &sistema, [](SistemaFrete& x) { x.painelSemFrete->SetActive(false); });
    sistema.painelSemFrete = sem;

    // [SECTION] The current job, small, at the top centre (the HUD keeps the corners)
    GameObject* trabalho =
        kit::PlaceCard(r, "PainelTrabalhoAtual", {0.5f, 0}, {0, 86}, {540, 112}, 14);
    Transform* t = &trabalho->transform();
    GameObject* icone = CreatePanel(t, "iconeCargaAtual", Color::White(), 8);
    Rect(*icone)->SetAnchored({0, 0}, {12, 24}, {64, 64}, {0, 0});
    sistema.iconeCargaAtual = icone->GetComponent<Image>();
    // The three labels run from 88 to 408, which is exactly where the save button begins (540 - 12
    // - 120 = 408). Widening the labels or the button means enlarging the card too.
    sistema.textoTrabalhoAtual =
        kit::PlaceLabel(t, "textoTrabalhoAtual", "", 18, {88, 8}, {320, 24}, TextAnchor::MiddleLeft,
                        palette::kMuted);
    sistema.textoDestinoAtual =
        kit::PlaceLabel(t, "textoDestinoAtual", "", 22, {88, 36}, {320, 30});
    sistema.textoValorAtual = kit::PlaceLabel(t, "textoValorAtual", "", 24, {88, 70}, {320, 32},
                                              TextAnchor::MiddleLeft, palette::kAccent);
    // Saving the running job (SalvarFrete, bound by the freight system when it starts).
    sistema.btnSalvarFrete = kit::PlaceButton(t, "btnSalvarFrete", "Salvar", palette::kBlue,
                                              {1, 0.5f}, {-12, 0}, {120, 56}, 22);
    sistema.painelTrabalhoAtual = trabalho;

    // [SECTION] Delivery
    GameObject* entrega = kit::PlaceCard(r, "PainelEntrega", {0.5f, 0.5f}, {0, 0}, {600, 300});
    Transform* e = &entrega->transform();
    kit::PlaceLabel(e, "Titulo", "Entrega concluída!", 34, {30, 24}, {540, 56},
                    TextAnchor::MiddleCenter, palette::kAccent)
        ->bold = true;
    sistema.textoRecompensa = kit::PlaceLabel(e, "textoRecompensa", "", 32, {30, 90}, {540, 60},
                                              TextAnchor::MiddleCenter);
    Button* coletar =
        kit::PlaceButton(e, "FinalizarFrete", "Coletar", kGreen, {0, 1}, {30, -30}, {240, 76}, 26);
    Button* dobrar = kit::PlaceButton(e, "btnDobrarValor", "Dobrar com anúncio", palette::kBlue,
                                      {1, 1}, {-30, -30}, {290, 76}, 26);
    // Both delivery buttons go through SistemaFrete's methods instead of hiding the card here, so
    // closing the delivery panel is left to that system.
    BindClick(coletar, &sistema, [](SistemaFrete& x) { x.FinalizarFrete(); });
    BindClick(dobrar, &sistema, [](SistemaFrete& x) { x.DobrarRecompensaAds(); });
    sistema.btnDobrarValor = dobrar;
    sistema.painelEntrega = entrega;

    // Only the cards are switched off; the "Fretes" root is left alone, so activating one card is
    // enough to show it. A new card has to join this list, or it stays as PlaceCard made it.
    for (GameObject* panel : {pergunta, lista, sem, trabalho, entrega}) panel->SetActive(false);
}

}  // namespace boleia::content
