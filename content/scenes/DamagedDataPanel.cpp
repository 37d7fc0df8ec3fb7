// The damaged-data notice: a card over the menu, shown by AvisoDadosDanificados.
#include "content/scenes/DamagedDataPanel.h"

#include "content/scenes/SharedPanels.h"
#include "flow/AvisoDadosDanificados.h"

namespace boleia {

void AddDamagedDataNotice(Transform* canvas) {
    GameObject* shade = CreatePanel(canvas, "PainelDadosDanificados", {0, 0, 0, 0.6f}, 0);
    auto* notice = shade->AddComponent<AvisoDadosDanificados>();
    GameObject* card = CreatePanel(&shade->transform(), "Cartao", palette::kPanel, 22);
    Rect(*card)->SetAnchored({0.5f, 0.5f}, {0, 0}, {700, 300});
    Text* text = CreateText(&card->transform(), "Texto", notice->mensagem, 28);
    Rect(*text)->SetAnchored({0.5f, 0}, {0, 40}, {620, 120}, {0.5f, 0});
    Button* ok = CreateButton(&card->transform(), "FecharAviso", "OK", palette::kBlue);
    Rect(*ok)->SetAnchored({0.5f, 1}, {0, -36}, {240, 80}, {0.5f, 1});
    BindClick(ok, notice, [](AvisoDadosDanificados& n) { n.FecharAviso(); });
    notice->painelAviso = shade;
    notice->textoAviso = text;
}

}  // namespace boleia
