// The "Salas" tab: MenuRelay's controls, its list and its overlay.
#include "content/online/SalasTab.h"

#include "content/kit/UiKit.h"
#include "online/MenuRelay.h"

namespace boleia {

namespace {
// Builds the room page and connects it to a MenuRelay. The widgets are created card by card and
// each one the relay works with is stored in one of its fields, so the relay never has to search
// for them by name. Room rows are not built here: the relay receives a template and the object to
// put them under. The overlay comes last because later siblings draw over earlier ones.
constexpr Color kGreen{0.1f, 0.62f, 0.28f, 1};
constexpr Color kGrey{0.3f, 0.32f, 0.36f, 1};
}  // namespace

// The lambda fills the root of a row each time the template is instantiated. The texts start
// empty, and the child names are what the code filling a row has to find them by, so renaming one
// breaks that lookup.
Prefab RoomRowTemplate() {
    return Prefab{
        "Sala", [](GameObject& root) {
            root.layer = kit::kUiLayer;
            Rect(root)->sizeDelta = {0, 76};
            auto* bg = root.AddComponent<Image>();
            bg->color = palette::kCard;
            bg->cornerRadius = 10;
            // The background takes no pointer events; the join button is the part of the row meant
            // to be pressed.
            bg->raycastTarget = false;
            Transform* r = &root.transform();
            Text* nome = CreateText(r, "TxtNome", "", 26, TextAnchor::MiddleLeft);
            // The right inset of 300 keeps long names off the rest of the row. Measured from the
            // right edge, the button covers 12 to 162 and the player count 176 to 256, which
            // leaves 44 free before the name.
            Rect(*nome)->SetStretch(18, 0, 300, 0);
            nome->bold = true;
            Text* players =
                CreateText(r, "TxtPlayers", "", 24, TextAnchor::MiddleRight, palette::kMuted);
            Rect(*players)->SetAnchored({1, 0.5f}, {-176, 0}, {80, 50}, {1, 0.5f});
            kit::PlaceButton(r, "BtnEntrar", "Entrar", kGreen, {1, 0.5f}, {-12, 0}, {150, 56}, 24);
        }};
}

GameObject* BuildSalasTab(World& world, Transform& parent, GameObject& host) {
    GameObject* page = world.CreateObject("Salas", &parent);
    Rect(*page)->SetStretch();
    Transform* p = &page->transform();
    // The relay goes on the host and not on the page, so hiding the page leaves the component
    // active. It must exist before the widgets, since they are stored in it as they are made.
    auto* relay = host.AddComponent<MenuRelay>();

    // [SECTION] Create a room, join by code
    GameObject* criar = kit::PlaceCard(p, "CartaoCriar", {0, 0}, {0, 0}, {520, 440});
    criar->GetComponent<Image>()->color = palette::kCard;
    Transform* c = &criar->transform();
    kit::PlaceLabel(c, "Titulo", "Criar uma sala", 28, {24, 12}, {470, 40}, TextAnchor::MiddleLeft,
                    palette::kAccent)
        ->bold = true;
    InputField* nome = CreateInputField(c, "inputNomeSala", "Nome da sala (opcional)");
    Rect(*nome)->SetAnchored({0, 0}, {24, 58}, {472, 60}, {0, 0});
    nome->characterLimit = 32;
    relay->inputNomeSala = nome;
    relay->toggleVisivel =
        kit::PlaceToggle(c, "toggleVisivel", "Aparece na lista de salas", {24, 128}, {472, 44});
    relay->toggleVisivel->isOn = true;
    kit::PlaceLabel(c, "TituloJogadores", "Jogadores", 24, {24, 184}, {170, 52},
                    TextAnchor::MiddleLeft, palette::kMuted);
    // The three parts sit in one line with gaps of 6: minus covers 200 to 264, the number 270 to
    // 350 and plus 356 to 420.
    relay->btnMinusPlayers =
        kit::PlaceButton(c, "btnMinusPlayers", "-", kGrey, {0, 0}, {200, 184}, {64, 52}, 32);
    relay->txtMaxPlayers = kit::PlaceLabel(c, "txtMaxPlayers", "8", 30, {270, 184}, {80, 52},
                                           TextAnchor::MiddleCenter);
    relay->btnPlusPlayers =
        kit::PlaceButton(c, "btnPlusPlayers", "+", kGrey, {0, 0}, {356, 184}, {64, 52}, 32);
    relay->btnCriar =
        kit::PlaceButton(c, "btnCriar", "Criar sala", kGreen, {0, 0}, {24, 248}, {472, 64}, 28);

    kit::PlaceLabel(c, "TituloCodigo", "Entrar com o código da sala", 24, {24, 328}, {470, 36},
                    TextAnchor::MiddleLeft, palette::kAccent);
    InputField* codigo = CreateInputField(c, "inputCodigo", "Código (6 letras)");
    Rect(*codigo)->SetAnchored({0, 0}, {24, 368}, {300, 60}, {0, 0});
    codigo->characterLimit = 16;
    relay->inputCodigo = codigo;
    relay->btnEntrarCodigo = kit::PlaceButton(c, "btnEntrarCodigo", "Entrar", palette::kBlue,
                                              {0, 0}, {336, 368}, {160, 60}, 26);

    // [SECTION] Open rooms
    GameObject* lista = kit::PlaceCard(p, "CartaoLista", {1, 0}, {0, 0}, {600, 440});
    lista->GetComponent<Image>()->color = palette::kCard;
    Transform* l = &lista->transform();
    kit::PlaceLabel(l, "Titulo", "Salas abertas", 28, {24, 12}, {330, 40}, TextAnchor::MiddleLeft,
                    palette::kAccent)
        ->bold = true;
    relay->btnAtualizar = kit::PlaceButton(l, "btnAtualizar", "Atualizar", palette::kBlue, {1, 0},
                                           {-24, 10}, {200, 48}, 24);
    Transform* content = nullptr;
    ScrollRect* scroll = CreateScrollView(l, "ListaSalas", &content);
    // The top inset of 70 clears the title, which ends at 52, and the refresh button, which ends
    // at 10 + 48 = 58.
    Rect(*scroll)->SetStretch(24, 70, 24, 20);
    content->gameObject().name = "content";
    relay->content = &content->gameObject();
    relay->modeloSala = RoomRowTemplate();

    // [SECTION] Overlay over the tab while the services answer
    GameObject* loading = CreatePanel(p, "loadingPanel", {0.05f, 0.07f, 0.10f, 0.9f}, 14);
    // Stretched over the page, it covers both cards. It is left active here, so the page starts
    // covered until something hides the panel.
    Rect(*loading)->SetStretch();
    relay->loadingPanel = loading;
    relay->loadingText =
        CreateText(&loading->transform(), "loadingText", "Conectando aos serviços online...", 32);
    return page;
}

}  // namespace boleia
