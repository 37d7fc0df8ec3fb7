// The customization panels of the Garagem and of the world's settings.
#include "content/customization/CustomizationPanels.h"

#include "content/kit/UiKit.h"
#include "content/vehicles/GameVehicles.h"
#include "customization/CharacterSkinUIManager.h"
#include "customization/CustomizationPage.h"
#include "platform/ui/ui.h"

namespace boleia::content {

namespace {
// Builds the vehicle customization page and the skin card out of UI kit parts, then hands the
// finished widgets to the components that run them. AddCustomizationPage puts an open button on
// the shop page and a hidden page over the list column. CustomizationPage receives every tab click
// there, while two manager components fill scroll lists from the row templates. AddSkinSettings
// works without such a controller: its two click handlers swap the skin card and the settings
// card. Both functions build and wire everything first and hide it last.
constexpr Color kGrey{0.3f, 0.32f, 0.36f, 1};
constexpr Color kGreen{0.1f, 0.62f, 0.28f, 1};
// Both tab columns are laid out from this width: 14 margin, 200 tab, 12 gap, 200 tab, 14 margin
// make 440.
constexpr float kWidth = 440;  // the shop list's column
}  // namespace

// The builder lambda captures nothing, so a row depends only on the root it is given. The row has
// no vehicle data yet: the name label starts empty and PaintUIManager receives the template as its
// inputTemplate.
Prefab PaintRowTemplate() {
    return Prefab{
        "LinhaPintura", [](GameObject& root) {
            root.layer = kit::kUiLayer;
            Rect(root)->sizeDelta = {0, 112};
            auto* bg = root.AddComponent<Image>();
            bg->color = palette::kCard;
            bg->cornerRadius = 10;
            // The card is only a backdrop here; pointer input belongs to the two buttons and the
            // field on it.
            bg->raycastTarget = false;
            Transform* r = &root.transform();
            kit::PlaceLabel(r, "Name", "", 22, {12, 6}, {170, 40})->bold = true;
            // Offsets run inwards from the right edge: Reset covers 12 to 126 and Apply starts at
            // 132, which leaves a gap of 6.
            kit::PlaceButton(r, "Apply", "Aplicar", kGreen, {1, 0}, {-132, 6}, {110, 40}, 20);
            kit::PlaceButton(r, "Reset", "Restaurar", kGrey, {1, 0}, {-12, 6}, {114, 40}, 20);
            InputField* input = CreateInputField(r, "Input", "Skin.png");
            // Left, top, right, bottom insets. In a row 112 high this leaves a field 50 high,
            // starting 8 below the buttons, which end at 46.
            Rect(*input)->SetStretch(12, 54, 12, 8);
            if (input->textComponent) input->textComponent->fontSize = 20;
            if (input->placeholder) input->placeholder->fontSize = 20;
        }};
}

// Unlike the paint row, the whole card is the button. Its background therefore keeps its raycast
// target, while the icon and both labels give theirs up so that they don't catch the click in
// front of it.
Prefab AccessoryRowTemplate() {
    return Prefab{"LinhaAcessorio", [](GameObject& root) {
                      root.layer = kit::kUiLayer;
                      Rect(root)->sizeDelta = {0, 72};
                      auto* bg = root.AddComponent<Image>();
                      bg->color = palette::kCard;
                      bg->cornerRadius = 10;
                      auto* button = root.AddComponent<Button>();
                      button->targetGraphic = bg;
                      Transform* r = &root.transform();
                      GameObject* icon = kit::PlacePanel(r, "Icon", palette::kAccent, 8, {0, 0.5f},
                                                         {14, 0}, {44, 44});
                      icon->GetComponent<Image>()->raycastTarget = false;
                      kit::PlaceLabel(r, "Name", "", 24, {72, 0}, {200, 72})->raycastTarget = false;
                      kit::PlaceLabel(r, "Status", "", 22, {240, 0}, {150, 72},
                                      TextAnchor::MiddleRight, palette::kAccent)
                          ->raycastTarget = false;
                  }};
}

// Everything is created under shopPage, but the open button stays outside the page itself, so it
// can still be clicked while the page is hidden. The function ends with the page and both lists
// inactive.
void AddCustomizationPage(World& world, GameObject* shopPage, const ShopPageParts& parts) {
    Transform* p = &shopPage->transform();
    Button* open = kit::PlaceButton(p, "AbrirPersonalizar", "Personalizar", {0.85f, 0.45f, 0.1f, 1},
                                    {1, 0}, {-8, 92}, {240, 60}, 24);

    // The page covers the shop list's column; the showroom stays in view beside it.
    GameObject* page = CreatePanel(p, "PaginaPersonalizar", palette::kPanel, 0);
    {
        // Anchored to the left edge over the parent's full height. The -60 in sizeDelta takes off
        // what the offset of 60 at the top adds, so a parent 1080 high gives a page 1020 high that
        // ends at the bottom edge.
        RectTransform* rt = Rect(*page);
        rt->anchorMin = {0, 0};
        rt->anchorMax = {0, 1};
        rt->pivot = {0, 0};
        rt->anchoredPosition = {0, 60};
        rt->sizeDelta = {kWidth, -60};
    }
    // The controller sits on the very page it opens and closes, so Abrir is called on it while its
    // own object is inactive.
    auto* logic = page->AddComponent<CustomizationPage>();
    logic->page = page;
    logic->shop = parts.shop;
    logic->shopCamera = parts.camera;
    logic->showroom = world.FindObjectOfType<ShowroomView>(true);
    // The shop's list goes while the page is open (the page takes its column).
    if (Transform* shopList = p->Find("ListaVeiculos"))
        logic->ocultar.push_back(&shopList->gameObject());
    // One fixed trailer, chosen here once and not by the selected vehicle.
    logic->carretaPreview = MakeGameTrailerTemplate("semi_trailer_3axle", TrailerBody::Bau);
    Transform* t = &page->transform();
    logic->textoAlvo = kit::PlaceLabel(t, "textoAlvo", "", 22, {14, 4}, {kWidth - 28, 34},
                                       TextAnchor::MiddleLeft, palette::kAccent);
    logic->textoAlvo->bold = true;
    const Vector2 tab{200, 42};
    // The handlers capture nothing: BindClick gets the controller separately and passes it to them
    // as c.
    BindClick(
        kit::PlaceButton(t, "MostrarVeiculo", "Veículo", palette::kBlue, {0, 0}, {14, 40}, tab, 21),
        logic, [](CustomizationPage& c) { c.MostrarVeiculo(); });
    BindClick(kit::PlaceButton(t, "MostrarCarreta", "Carreta", palette::kBlue, {0, 0}, {226, 40},
                               tab, 21),
              logic, [](CustomizationPage& c) { c.MostrarCarreta(); });
    BindClick(kit::PlaceButton(t, "MostrarPintura", "Pintura", kGrey, {0, 0}, {14, 88}, tab, 21),
              logic, [](CustomizationPage& c) { c.MostrarPintura(); });
    BindClick(
        kit::PlaceButton(t, "MostrarAcessorios", "Acessórios", kGrey, {0, 0}, {226, 88}, tab, 21),
        logic, [](CustomizationPage& c) { c.MostrarAcessorios(); });

    // Makes one list panel and returns its holder, which is shown or hidden as a whole, and the
    // scroll content, where the rows go. The lambda captures locals by reference and must not
    // outlive this function.
    auto list = [&](const char* name) {
        GameObject* holder = world.CreateObject(name, t);
        holder->layer = kit::kUiLayer;
        // The tabs end at 88 + 42 = 130 and the close button takes the lowest 56, so insets of 138
        // and 64 keep 8 clear on both sides.
        Rect(*holder)->SetStretch(0, 138, 0, 64);
        Transform* content = nullptr;
        ScrollRect* scroll = CreateScrollView(&holder->transform(), "Lista", &content);
        Rect(*scroll)->SetStretch(12, 0, 12, 0);
        content->gameObject().name = "container";
        return std::pair{holder, content};
    };
    auto [paintHolder, paintContent] = list("PainelPintura");
    // The manager goes on the holder and not on the scroll content, so switching the panel off
    // covers the list and its logic together.
    auto* paint = paintHolder->AddComponent<PaintUIManager>();
    paint->inputTemplate = PaintRowTemplate();
    paint->container = paintContent;
    logic->paintPanel = paint;
    auto [accHolder, accContent] = list("PainelAcessorios");
    auto* acc = accHolder->AddComponent<CustomizerUIManager>();
    acc->itemTemplate = AccessoryRowTemplate();
    acc->container = accContent;
    logic->acessoriosPanel = acc;

    Button* close = kit::PlaceButton(t, "FecharPersonalizar", "Fechar", kGrey, {0, 1}, {14, -8},
                                     {kWidth - 28, 48}, 22);
    BindClick(close, logic, [](CustomizationPage& c) { c.Fechar(); });
    BindClick(open, logic, [](CustomizationPage& c) { c.Abrir(); });
    // The lists are switched off as well as the page; otherwise both would appear on top of each
    // other, in the same rectangle, as soon as the page became active.
    paintHolder->SetActive(false);
    accHolder->SetActive(false);
    page->SetActive(false);
}

// The card's parent matters here: the skin card is placed beside the settings card, because
// opening it hides the settings card and a child would vanish too.
void AddSkinSettings(Transform* card) {
    Transform* settings = card->parent();
    Button* open = CreateButton(card, "AbrirSkin", "Skin do motorista");
    // The climate toggle in this column spans 376 to 440, so 456 leaves 16 between them. Moving
    // either means checking the other.
    Rect(*open)->SetAnchored({1, 0}, {-32, 456}, {292, 64}, {1, 0});  // under the clock toggle

    GameObject* skin = kit::PlaceCard(settings ? settings : card, "CartaoSkin", {0.5f, 0.5f},
                                      {0, 0}, {760, 330}, 22);
    Transform* s = &skin->transform();
    auto* ui = skin->AddComponent<CharacterSkinUIManager>();
    Text* title = kit::PlaceLabel(s, "Titulo", "Skin do motorista", 32, {28, 18}, {600, 48},
                                  TextAnchor::MiddleLeft, palette::kAccent);
    title->bold = true;
    kit::PlaceLabel(s, "Ajuda", "Endereço de uma imagem PNG ou JPEG (http ou https)", 20, {28, 70},
                    {700, 32}, TextAnchor::MiddleLeft, palette::kMuted);
    InputField* input = CreateInputField(s, "input", "https://…/skin.png");
    Rect(*input)->SetAnchored({0, 0}, {28, 112}, {704, 60}, {0, 0});
    ui->input = input;
    ui->applyBtn =
        kit::PlaceButton(s, "applyBtn", "Aplicar", kGreen, {0, 1}, {28, -28}, {220, 68}, 24);
    ui->resetBtn =
        kit::PlaceButton(s, "resetBtn", "Restaurar", kGrey, {0, 1}, {268, -28}, {220, 68}, 24);
    Button* close =
        kit::PlaceButton(s, "FecharSkin", "Fechar", kGrey, {1, 1}, {-28, -28}, {200, 68}, 24);
    // The skin card takes the settings card's place while it is open.
    auto show = [skin = Ref<GameObject>(skin),
                 settingsCard = Ref<GameObject>(&card->gameObject())](bool open) {
        // Both cards are looked up through their Ref on each click, and one that no longer
        // resolves is skipped. The two states are always set as opposites.
        if (GameObject* g = skin.get()) g->SetActive(open);
        if (GameObject* c = settingsCard.get()) c->SetActive(!open);
    };
    // Each handler keeps its own copy of show, since the local one ends with this function.
    open->onClick.Subscribe(skin, [show] { show(true); });
    close->onClick.Subscribe(skin, [show] { show(false); });
    // Hidden directly and not with show(false), which would also switch the settings card on.
    skin->SetActive(false);
}

}  // namespace boleia::content
