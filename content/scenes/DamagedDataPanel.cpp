// The damaged-data notice: a card over the menu, shown by AvisoDadosDanificados.
#include "content/scenes/DamagedDataPanel.h"

#include "content/kit/UiKit.h"
#include "flow/AvisoDadosDanificados.h"

namespace boleia {

// Builds the notice as a shade over the canvas with a centred card on it. The component sits on
// the shade, which is also its painelAviso, so hiding that one object removes the card too. It is
// added before the label because the label's text comes from its mensagem.
void AddDamagedDataNotice(Transform* canvas) {
    GameObject* shade = CreatePanel(canvas, "PainelDadosDanificados", {0, 0, 0, 0.6f}, 0);
    auto* notice = shade->AddComponent<AvisoDadosDanificados>();
    GameObject* card =
        kit::PlaceCard(&shade->transform(), "Cartao", {0.5f, 0.5f}, {0, 0}, {700, 300}, 22);
    Text* text = kit::PlaceLabel(&card->transform(), "Texto", notice->mensagem, 28, {40, 40},
                                 {620, 120}, TextAnchor::MiddleCenter);
    Button* ok = kit::PlaceButton(&card->transform(), "FecharAviso", "OK", palette::kBlue,
                                  {0.5f, 1}, {0, -36}, {240, 80});
    BindClick(ok, notice, [](AvisoDadosDanificados& n) { n.FecharAviso(); });
    notice->painelAviso = shade;
    notice->textoAviso = text;
}

}  // namespace boleia
