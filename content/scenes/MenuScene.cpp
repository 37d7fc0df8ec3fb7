// The menu scene: tabs (Início, Garagem, Finanças, Ajustes), mode choice, name, play, the
// online panel, the loading screen and the one-time thank-you popup.
#include "content/customization/CustomizationPanels.h"
#include "content/kit/UiKit.h"
#include "content/online/OnlineMenuPanel.h"
#include "content/scenes/DamagedDataPanel.h"
#include "content/scenes/MenuShowcase.h"
#include "content/scenes/Scenes.h"
#include "content/scenes/SettingsPanel.h"
#include "content/scenes/SharedPanels.h"
#include "content/scenes/ShopPage.h"
#include "content/scenes/TabIcons.h"
#include "core/GameNames.h"
#include "economy/AgradecimentoPopup.h"
#include "flow/CameraMenu.h"
#include "flow/MenuManager.h"
#include "flow/MenuModeSelector.h"
#include "flow/PlayerNameMenu.h"
#include "flow/ShowGameVersion.h"
#include "flow/TelaCarregamento.h"
#include "online/SessionKeeper.h"
#include "online/UniqueNetworkManager.h"
#include "platform/net/network_manager.h"
#include "platform/store/settings.h"

namespace boleia {

namespace {

// Builds the whole menu scene in one pass: BuildMenuScene creates the objects, hands their
// pointers to the behaviours on the Menu object and binds the buttons to those behaviours. Later
// canvas children lie over earlier ones, so the painted backdrop comes first, then the pages and
// tab bar, then the loading screen, popup and dialogues. The tab index ties the parts together:
// buttons, icons, labels, lens shifts and pages share one order. The 3D showcase comes near the
// end because it looks up the tagged camera and the backdrop by name, and switches the backdrop
// off.
void BuildBackdrop(Transform* canvas) {
    GameObject* sky = CreatePanel(canvas, "Fundo", palette::kBackground, 0);
    kit::FillWindow(*sky);
    sky->GetComponent<Image>()->raycastTarget = false;
    GameObject* horizon = CreatePanel(&sky->transform(), "Horizonte", {0.10f, 0.16f, 0.24f, 1}, 0);
    Rect(*horizon)->SetStretch(0, 0, 0, 360);
    horizon->GetComponent<Image>()->raycastTarget = false;
    GameObject* road = CreatePanel(&sky->transform(), "Estrada", {0.17f, 0.18f, 0.20f, 1}, 0);
    Rect(*road)->SetStretch(0, 560, 0, 0);
    road->GetComponent<Image>()->raycastTarget = false;
    for (int i = 0; i < 16; ++i) {  // lane dashes, enough for the widest screen
        GameObject* dash = CreatePanel(&road->transform(), "Faixa", palette::kAccent, 3);
        Rect(*dash)->SetAnchored({0, 0.5f}, {40 + i * 170.f, 0}, {90, 8}, {0, 0.5f});
        dash->GetComponent<Image>()->raycastTarget = false;
    }
    // The title and subtitle hang on the canvas and not on the sky panel, so they stay visible
    // when the showcase switches "Fundo" and its children off.
    Text* title =
        CreateText(canvas, "Titulo", "BOLEIA", 64, TextAnchor::MiddleLeft, palette::kAccent);
    title->bold = true;
    Rect(*title)->SetAnchored({0, 0}, {40, 18}, {500, 70}, {0, 0});
    Text* sub = CreateText(canvas, "Subtitulo", "Caminhões pelas estradas do Brasil", 24,
                           TextAnchor::MiddleLeft, {0.08f, 0.1f, 0.14f, 1});
    sub->bold = true;
    Rect(*sub)->SetAnchored({0, 0}, {44, 90}, {600, 32}, {0, 0});
}

}  // namespace

// The camera, canvas and mode selector are made early because the shop page and the online panel
// take them as arguments. Panels are wired to their behaviours first and hidden afterwards, so
// each reference is set before anything can show the panel.
void BuildMenuScene(World& world) {
    AddMoneyLedger(world);

    GameObject* camera = world.CreateObject("MenuCamera");
    // AddMenuShowcase finds the camera by this tag; without it, it would make a second camera and
    // the tabs would glide one that does not show the truck.
    camera->tag = std::string(names::kMainCamera);
    // Only a starting position: AddMenuShowcase moves this same camera to its own framing before
    // the scene is done.
    camera->transform().localPosition = {0, 2, -8};
    auto* cam = camera->AddComponent<Camera>();

    // The network object: the networked-object layer's manager and transport, kept across
    // scenes (a later menu visit's copy removes itself), and the session keeper.
    GameObject* network = world.CreateObject("NetworkManager");
    network->tag = std::string(names::kMultiplayerObj);
    network->AddComponent<net::NimbusTransport>();
    network->AddComponent<net::NetworkManager>();
    network->AddComponent<UniqueNetworkManager>();
    world.CreateObject("SessionKeeper")->AddComponent<SessionKeeper>();

    GameObject* canvasObject = kit::CreateScreenCanvas(world, "MenuCanvas");
    Transform* canvas = &canvasObject->transform();
    BuildBackdrop(canvas);

    GameObject* root = world.CreateObject("Menu");
    root->AddComponent<Menu>();
    auto* tabs = root->AddComponent<MenuManager>();
    auto* mode = root->AddComponent<MenuModeSelector>();
    auto* glide = root->AddComponent<CameraMenu>();
    auto* name = root->AddComponent<PlayerNameMenu>();
    auto* version = root->AddComponent<ShowGameVersion>();
    auto* thanks = root->AddComponent<AgradecimentoPopup>();
    glide->cameraMenu = cam;
    // Four shifts for four tabs, in tab order. Each tab hands its own index to SetShiftByIndex, so
    // the list must stay as long as the tab row.
    glide->lensShifts = {{0, 0}, {0.12f, 0}, {-0.12f, 0}, {0, 0.08f}};

    // [SECTION] Main panel: pages over the backdrop, tab bar at the bottom.
    GameObject* painelMenu = world.CreateObject("PainelMenu", canvas);
    Rect(*painelMenu)->SetStretch();
    // This panel holds both the pages and the tab bar, so the selector needs one reference for the
    // whole menu.
    mode->painelMenu = painelMenu;

    GameObject* pages = world.CreateObject("Paginas", &painelMenu->transform());
    // The insets run left, top, right, bottom. The 120 at the bottom clears the 100-unit tab bar
    // and leaves a gap of 20.
    Rect(*pages)->SetStretch(40, 130, 40, 120);

    // The bar spans the screen's width; its four tabs (1200 units in all) stay centred.
    GameObject* tabBar = CreatePanel(&painelMenu->transform(), "Tabs", palette::kPanel, 0);
    {
        // Vertical positions grow downwards here, so anchors and pivot at y = 1 hold the bar to
        // the bottom edge. With the anchors at x 0 and 1, a sizeDelta of 0 means full width.
        RectTransform* bar = Rect(*tabBar);
        bar->anchorMin = {0, 1};
        bar->anchorMax = {1, 1};
        bar->pivot = {0.5f, 1};
        bar->anchoredPosition = {0, 0};
        bar->sizeDelta = {0, 100};
    }
    const char* tabNames[] = {"Início", "Garagem", "Finanças", "Ajustes"};
    for (int i = 0; i < 4; ++i) {
        // All four buttons carry the same object name, so only the captured index tells them
        // apart. They start in the manager's inactive colour.
        Button* tab =
            CreateButton(&tabBar->transform(), "OpenMenu", tabNames[i], tabs->inactiveColor, 26);
        // Anchored to the bar's centre by the button's left edge: tab i starts at -600 + 305i and
        // is 285 wide. Tab 0 spans -600 to -315 and tab 3 spans 315 to 600, so the row is
        // symmetric with gaps of 20.
        Rect(*tab)->SetAnchored({0.5f, 0.5f}, {-600 + i * 305.f, 0}, {285, 76}, {0, 0.5f});
        Text* label = kit::ButtonLabel(*tab);
        // The left inset of 60 keeps the text clear of the icon, which spans 20 to 58.
        Rect(*label)->SetStretch(60, 0, 0, 0);
        GameObject* icon = CreatePanel(&tab->transform(), "Icone", Color::White(), 0);
        Rect(*icon)->SetAnchored({0, 0.5f}, {20, 0}, {38, 38}, {0, 0.5f});
        icon->GetComponent<Image>()->raycastTarget = false;
        icon->GetComponent<Image>()->texture = MakeTabIcon(i);
        // Three parallel lists filled in the same pass: entry i of each belongs to tab i, and must
        // match entry i of the page list set further down.
        tabs->buttons.push_back(tab->GetComponent<Image>());
        tabs->icons.push_back(icon->GetComponent<Image>());
        tabs->text.push_back(label);
        // One click has two listeners, one for the page and one for the camera. The index is
        // captured by value because the loop variable is gone by the time anyone clicks.
        BindClick(tab, tabs, [i](MenuManager& m) { m.OpenMenu(i); });
        BindClick(tab, glide, [i](CameraMenu& c) { c.SetShiftByIndex(i); });
    }

    // Page 0 — Início: mode, name, play, quit, link.
    GameObject* inicio = world.CreateObject("Inicio", &pages->transform());
    Rect(*inicio)->SetStretch();
    GameObject* modeCard =
        kit::PlaceCard(&inicio->transform(), "CartaoModo", {0, 0}, {0, 0}, {600, 470});
    kit::PlaceLabel(&modeCard->transform(), "TituloModo", "Modo de jogo", 30, {32, 20}, {536, 44});
    Button* off = kit::PlaceButton(&modeCard->transform(), "SelectOffline", "OFFLINE",
                                   palette::kBlue, {0, 0}, {32, 80}, {260, 84});
    // The pair fills the 600-wide card inside margins of 32: the first button ends at 292, this
    // one runs from 308 to 568.
    Button* on = kit::PlaceButton(&modeCard->transform(), "SelectOnline", "ONLINE", palette::kBlue,
                                  {0, 0}, {308, 80}, {260, 84});
    for (Button* b : {off, on}) {
        b->GetComponent<Image>()->color = Color::White();
        kit::ButtonLabel(*b)->text = b == off ? "OFFLINE" : "ONLINE";
    }
    mode->btnOffline = off;
    mode->btnOnline = on;
    BindClick(off, mode, [](MenuModeSelector& m) { m.SelectOffline(); });
    BindClick(on, mode, [](MenuModeSelector& m) { m.SelectOnline(); });
    // Mode buttons are painted white/green by the selector: dark labels read on both.
    mode->TextNormalColor = {0.1f, 0.12f, 0.16f, 1};
    mode->TextSelectedColor = {0.0f, 0.25f, 0.05f, 1};
    mode->normalColor = {0.86f, 0.88f, 0.92f, 1};
    mode->selectedColor = {0.35f, 0.9f, 0.45f, 1};

    kit::PlaceLabel(&modeCard->transform(), "TituloNome", "Seu nome", 26, {32, 186}, {536, 40},
                    TextAnchor::MiddleLeft, palette::kMuted);
    InputField* field = CreateInputField(&modeCard->transform(), "InputName", "Jogador");
    Rect(*field)->SetAnchored({0, 0}, {32, 230}, {536, 72}, {0, 0});
    name->inputName = field;
    Button* play = kit::PlaceButton(&modeCard->transform(), "OnPlay", "JOGAR",
                                    {0.1f, 0.62f, 0.28f, 1}, {0, 0}, {32, 340}, {536, 96});
    kit::ButtonLabel(*play)->fontSize = 40;
    // Unlike the two mode buttons, play gets no click handler here; the selector is handed the
    // button itself.
    mode->btnJogar = play;

    GameObject* extras =
        kit::PlaceCard(&inicio->transform(), "CartaoExtras", {0, 0}, {640, 0}, {560, 200});
    kit::PlaceLabel(&extras->transform(), "TituloExtras", "Boleia", 30, {32, 16}, {496, 44});
    Button* link = kit::PlaceButton(&extras->transform(), "OpenLink", "Site oficial",
                                    palette::kBlue, {0, 0}, {32, 84}, {240, 84});
    Button* quit = kit::PlaceButton(&extras->transform(), "Sair", "Sair", {0.62f, 0.16f, 0.16f, 1},
                                    {0, 0}, {288, 84}, {240, 84});
    // There may be no settings store. Get receives the same built-in address as its default, so a
    // null store and a missing "site" entry lead to the same place; change both literals together.
    std::string site = world.settings ? world.settings->Get("site", "https://boleia.com.br")
                                      : std::string("https://boleia.com.br");
    // The address is copied into the handler, since the local string ends with this function while
    // the button lives on.
    BindClick(link, tabs, [site](MenuManager& m) { m.OpenLink(site); });
    BindClick(quit, tabs, [](MenuManager& m) { m.Sair(); });

    // Page 1 — Garagem: the shop over its 3D showroom.
    GameObject* garagem = CreatePanel(&pages->transform(), "Garagem", palette::kPanel, 18);
    Rect(*garagem)->SetStretch();
    kit::PlaceLabel(&garagem->transform(), "TituloGaragem", "Garagem", 34, {8, 4}, {400, 48});
    // The inner call runs first: the shop page is built, and its result goes to the customization
    // page on the same panel. The shop also gets the canvas, where its dialogues are looked up by
    // name further down.
    content::AddCustomizationPage(world, garagem, BuildShopPage(world, garagem, canvas, cam));

    // Page 2 — Finanças.
    GameObject* financas = world.CreateObject("Financas", &pages->transform());
    Rect(*financas)->SetStretch();
    AddFinancePanel(&financas->transform(), true);

    // Page 3 — Ajustes: graphics, music and the frame-rate readout. In the menu there is no
    // mirror to switch and no menu to go back to.
    GameObject* ajustes = world.CreateObject("Ajustes", &pages->transform());
    Rect(*ajustes)->SetStretch();
    AddMusic(world);
    AddSettingsPanel(&ajustes->transform());
    // The shared settings panel is built whole and the unwanted buttons are switched off by object
    // name. The search includes inactive children. If a button is renamed in the panel, nothing
    // matches and it simply stays visible.
    for (const char* hidden : {"AtivaDesativaRetrovisor", "LoadMenu"})
        for (auto* b : ajustes->GetComponentsInChildren<Button>(true))
            if (b->gameObject().name == hidden) b->gameObject().SetActive(false);
    AddScreenshotTaker(world);

    // Page order must follow the tab names: the click on tab i calls OpenMenu(i), so "Finanças",
    // at index 2, needs its page third.
    tabs->menus = {inicio, garagem, financas, ajustes};
    tabs->startMenuIndex = 0;

    // [SECTION] Always on top of the pages: balance and version.
    AddBalanceLabel(canvas);
    Text* versionLabel =
        CreateText(canvas, "Versao", "", 20, TextAnchor::MiddleRight, {0.08f, 0.1f, 0.14f, 1});
    Rect(*versionLabel)->SetAnchored({1, 0}, {-28, 84}, {300, 28}, {1, 0});
    version->versionLabel = versionLabel;

    // [SECTION] Online panel: the three room panels, one tab each.
    BuildOnlineMenuPanel(world, canvas, *mode);

    // [SECTION] Loading screen: its first child is the label.
    // Below the label: a bar that fills over the loading pause, and a tip for the road.
    GameObject* loading = CreatePanel(canvas, "PainelLoading", palette::kBackground, 0);
    kit::FillWindow(*loading);
    loading->tag = std::string(names::kLoadingScreen);
    // Creation order sets child order, so the bar and the tip must be created after this label for
    // it to stay the first child.
    Text* loadingText = CreateText(&loading->transform(), "Texto", "Carregando...", 44);
    loadingText->bold = true;
    Rect(*loadingText)->SetAnchored({0.5f, 0.5f}, {0, -70}, {900, 60});
    GameObject* track = CreatePanel(&loading->transform(), "Barra", palette::kCard, 12);
    Rect(*track)->SetAnchored({0.5f, 0.5f}, {0, 10}, {720, 24});
    track->GetComponent<Image>()->raycastTarget = false;
    GameObject* fill = CreatePanel(&track->transform(), "Preenchimento", palette::kAccent, 12);
    fill->GetComponent<Image>()->raycastTarget = false;
    Text* tip = CreateText(&loading->transform(), "Dica", "", 26, TextAnchor::MiddleCenter,
                           palette::kMuted);
    Rect(*tip)->SetAnchored({0.5f, 0.5f}, {0, 90}, {1000, 80});
    auto* screen = loading->AddComponent<TelaCarregamento>();
    screen->barra = fill->GetComponent<Image>();
    screen->textoDica = tip;
    // Copied once, while the scene is built, so that the bar takes as long as the selector's
    // pause. A later change to fakeLoadingTime would not reach the bar.
    screen->duracao = mode->fakeLoadingTime;
    screen->dicas = {
        "Dica: pare sobre o marcador laranja de um depósito para ver os fretes.",
        "Dica: siga a linha do GPS no mapa até o destino da carga.",
        "Dica: dê ré devagar até a carreta; ela engata sozinha ao encostar.",
        "Dica: assistir a um anúncio na entrega dobra o valor do frete.",
        "Dica: na Garagem, alugue por um jogo qualquer veículo com um anúncio.",
    };
    loading->SetActive(false);
    mode->painelLoading = loading;
    mode->network = network;

    // [SECTION] Thank-you popup, once per player.
    GameObject* popupShade = CreatePanel(canvas, "PainelAgradecimento", {0, 0, 0, 0.6f}, 0);
    // The shade covers the whole window and, unlike the backdrop, keeps its raycastTarget, so
    // touches beside the card do not reach the menu below.
    kit::FillWindow(*popupShade);
    GameObject* popup = CreatePanel(&popupShade->transform(), "Cartao", palette::kPanel, 22);
    Rect(*popup)->SetAnchored({0.5f, 0.5f}, {0, 0}, {700, 380});
    Text* thanksTitle = CreateText(&popup->transform(), "Titulo", "Obrigado por jogar!", 40,
                                   TextAnchor::MiddleCenter, palette::kAccent);
    thanksTitle->bold = true;
    Rect(*thanksTitle)->SetAnchored({0.5f, 0}, {0, 40}, {640, 56}, {0.5f, 0});
    // The amount is only text here. Nothing in this function sets what the popup gives, so keep
    // the two in step.
    Text* thanksText = CreateText(&popup->transform(), "Texto",
                                  "Um presente para começar a sua frota:\nR$ 100.000", 28);
    Rect(*thanksText)->SetAnchored({0.5f, 0}, {0, 110}, {620, 100}, {0.5f, 0});
    Button* close = CreateButton(&popup->transform(), "Fechar", "Receber", {0.1f, 0.62f, 0.28f, 1});
    Rect(*close)->SetAnchored({0.5f, 1}, {0, -36}, {320, 88}, {0.5f, 1});
    // The popup gets the shade and not the card, so that hiding this one object takes both away.
    thanks->painelAgradecimento = popupShade;
    BindClick(close, thanks, [](AgradecimentoPopup& p) { p.Fechar(); });
    popupShade->SetActive(false);
    AddDamagedDataNotice(canvas);

    // The shop's dialogues go over everything; after the popup, so that the driver's
    // "**/Fechar" keeps naming the popup's button.
    for (const char* panel :
         {"PainelConfirmarCompra", "PainelMoneyInsuficiente", "PainelConfirmarAluguel"})
        if (Transform* t = canvas->Find(panel)) t->SetAsLastSibling();

    // [SECTION] The 3D truck on its turntable behind the menu; the settings switch its volume.
    AddMenuShowcase(world);
    // Has to follow AddMenuShowcase, which creates the volume. Both searches include inactive
    // objects, which matters because pages and panels may be switched off by now. If either is not
    // found, the link is left unset.
    if (auto* settings = world.FindObjectOfType<controls::Settings>(true))
        if (auto* volume = world.FindObjectOfType<PostProcessVolume>(true))
            settings->globalVolume = volume;
}

}  // namespace boleia
