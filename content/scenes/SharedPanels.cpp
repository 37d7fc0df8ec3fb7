// Shared scene pieces: ledger, balance label, finance panel and its row template.
#include "content/scenes/SharedPanels.h"

#include "economy/DinheiroGravadores.h"
#include "economy/DinheiroManager.h"
#include "economy/DinheiroUIText.h"
#include "platform/store/settings.h"

namespace boleia {

// Builds the money-related pieces that scenes put on their canvases, and wires each one by giving
// its component the widgets it works on. The ledger goes on an object of its own and is not passed
// to the balance label or the finance panel, so neither is tied to it here. The finance panel
// combines a scrolling list, the row template that the list's component receives as its model and,
// on request, a box for a creator code. Texts that depend on the balance or the movements start
// empty or with a placeholder.
void AddMoneyLedger(World& world) {
    GameObject* go = world.CreateObject("DinheiroManager");
    go->AddComponent<DinheiroManager>();
}

// The label component sits on the pill and writes to the text through `texto`. The picture ignores
// the pointer, so the pill does not take presses meant for what lies under it.
GameObject* AddBalanceLabel(Transform* canvas) {
    GameObject* pill = CreatePanel(canvas, "Saldo", {0.02f, 0.35f, 0.16f, 0.95f}, 24);
    Rect(*pill)->SetAnchored({1, 0}, {-24, 20}, {300, 56}, {1, 0});
    pill->GetComponent<Image>()->raycastTarget = false;
    Text* text = CreateText(&pill->transform(), "Valor", "R$ 0", 30);
    text->bold = true;
    auto* label = pill->AddComponent<DinheiroUIText>();
    label->texto = text;
    return pill;
}

// The Prefab holds a name and a function that dresses an empty root, so nothing is created until a
// row is made from it.
Prefab FinanceRowTemplate() {
    return Prefab{
        "LinhaFinancas", [](GameObject& root) {
            root.layer = kit::kUiLayer;
            RectTransform* rt = Rect(root);
            rt->sizeDelta = {0, 92};
            auto* bg = root.AddComponent<Image>();
            bg->color = palette::kCard;
            bg->cornerRadius = 10;
            bg->raycastTarget = false;
            Text* d = CreateText(&root.transform(), "Descricao", "", 26, TextAnchor::UpperLeft);
            // Description and date stack in the 92 units of height: the first runs from 12 to 92 -
            // 44 = 48, and the date from 48 to 92 - 12 = 80.
            Rect(*d)->SetStretch(18, 12, 260, 44);
            d->bold = true;
            Text* date = CreateText(&root.transform(), "Data", "", 20, TextAnchor::LowerLeft,
                                    palette::kMuted);
            Rect(*date)->SetStretch(18, 48, 260, 12);
            Text* v = CreateText(&root.transform(), "Valor", "", 26, TextAnchor::MiddleRight);
            Rect(*v)->SetStretch(300, 0, 18, 0);
            v->bold = true;
        }};
}

// `root` is both the panel's object and the value of `painelFinancas`, so the component refers to
// the very object it sits on.
UIFinancas* AddFinancePanel(Transform* parent, bool withCreatorCode) {
    World& world = parent->world();
    GameObject* root = CreatePanel(parent, "PainelFinancas", palette::kPanel, 18);
    auto* panel = root->AddComponent<UIFinancas>();
    panel->painelFinancas = root;

    Text* saldo = CreateText(&root->transform(), "TextoSaldo", "", 36, TextAnchor::MiddleLeft,
                             palette::kAccent);
    saldo->bold = true;
    Rect(*saldo)->SetAnchored({0, 0}, {32, 24}, {700, 56}, {0, 0});
    panel->textoSaldo = saldo;

    Text* title = CreateText(&root->transform(), "TituloLancamentos", "", 26,
                             TextAnchor::MiddleLeft, palette::kMuted);
    Rect(*title)->SetAnchored({0, 0}, {32, 84}, {700, 40}, {0, 0});
    panel->textoTituloLancamentos = title;

    Transform* content = nullptr;
    ScrollRect* scroll = CreateScrollView(&root->transform(), "Lista", &content);
    // With the creator box, the list stops 420 units short of the right edge: 24 of margin, 372 of
    // box and 24 of gap. Widening the box means raising this number too.
    Rect(*scroll)->SetStretch(24, 132, withCreatorCode ? 420 : 24, 24);
    panel->content = content;
    panel->botaoFinancasModelo = FinanceRowTemplate();

    // A child of the scroll view and not of `content`, so this message is not one of the rows and
    // does not scroll with them.
    Text* none = CreateText(&scroll->transform(), "SemLancamentos", "", 26,
                            TextAnchor::MiddleCenter, palette::kMuted);
    panel->textoSemLancamentos = none;

    if (withCreatorCode) {
        GameObject* box = CreatePanel(&root->transform(), "CodigoCriador", palette::kCard, 14);
        Rect(*box)->SetAnchored({1, 0}, {-24, 132}, {372, 250}, {1, 0});
        Text* hint = CreateText(&box->transform(), "Titulo", "Código de criador", 26,
                                TextAnchor::MiddleLeft);
        hint->bold = true;
        Rect(*hint)->SetAnchored({0, 0}, {20, 16}, {330, 40}, {0, 0});
        InputField* field = CreateInputField(&box->transform(), "Field", "Digite o código");
        Rect(*field)->SetAnchored({0, 0}, {20, 70}, {332, 68}, {0, 0});
        Button* confirm = CreateButton(&box->transform(), "MoneyDev", "Resgatar");
        Rect(*confirm)->SetAnchored({0, 0}, {20, 158}, {332, 68}, {0, 0});
        auto* code = box->AddComponent<DinheiroGravadores>();
        code->Field = field;
        // A world may have no settings store, hence the null test; without one, or without the
        // entry, the default constant applies.
        code->Key = world.settings ? world.settings->Get("creatorCode", kDefaultCreatorCode)
                                   : std::string(kDefaultCreatorCode);
        code->Valor = 25000;
        BindClick(confirm, code, [](DinheiroGravadores& c) { c.MoneyDev(); });
    }
    return panel;
}

}  // namespace boleia
