// The Garagem tab: showroom floor and lights, vehicle icons, list, buttons and dialogues, wired
// to the shop, its list and its view.
#include "content/scenes/ShopPage.h"

#include "content/kit/PixelCanvas.h"
#include "content/kit/SceneKit.h"
#include "content/kit/UiKit.h"
#include "content/vehicles/GameVehicles.h"
#include "economy/ShopCamera.h"
#include "economy/ShowroomView.h"
#include "economy/VehicleShop.h"
#include "economy/VehicleShopUI.h"
#include "platform/physics/physics.h"
#include "platform/render/mesh_builder.h"
#include "platform/render/texture.h"

namespace boleia {

namespace {

// [SECTION] Icons: a flat coloured side view per kind, drawn into a small picture.
void Wheel(kit::PixelCanvas& px, int cx, int cy, int r) {
    // A tyre and its rim centred on pixel (cx, cy), whose middle is at (cx + 0.5, cy + 0.5).
    px.FillDisc(float(cx) + 0.5f, float(cy) + 0.5f, float(r), Color{0.08f, 0.08f, 0.09f, 1});
    // The halving is done on integers: a tyre of radius 8 gets a rim of 4, and one of radius 7 a
    // rim of 3.
    px.FillDisc(float(cx) + 0.5f, float(cy) + 0.5f, float(r / 2), Color{0.75f, 0.76f, 0.78f, 1});
}

}  // namespace

// Shapes are painted back to front, each fill covering what was there: chassis, body, glass, then
// wheels. Rows count downwards and vehicles face right. A wheel of radius 8 centred on row 46 ends
// near row 54, inside the 56 rows. The size equals the icon's place in a list row, 96 x 56, so
// changing one without the other stretches the picture.
std::shared_ptr<render::Texture> MakeVehicleIcon(TipoCaminhao tipo) {
    constexpr int W = 96, H = 56;
    kit::PixelCanvas px(W, H);
    const Color glass{0.55f, 0.78f, 0.92f, 1};
    const Color dark{0.12f, 0.13f, 0.15f, 1};
    const int ground = 46;  // wheel centres
    // There is no default branch: a new kind needs a case here, or its icon comes out with nothing
    // drawn on it.
    switch (tipo) {
        case TipoCaminhao::Reboque: {  // tractor unit: cab at the front, coupling plate behind
            Color cab{0.80f, 0.12f, 0.08f, 1};
            px.FillRect(14, 36, 88, 42, dark);
            px.FillRect(58, 12, 88, 40, cab);
            px.FillRect(72, 16, 86, 26, glass);
            // The plate ends at row 36, where the chassis begins, so the two touch without a gap.
            px.FillRect(20, 32, 52, 36, Color{0.5f, 0.5f, 0.52f, 1});
            Wheel(px, 24, ground, 8);
            Wheel(px, 42, ground, 8);
            Wheel(px, 76, ground, 8);
            break;
        }
        case TipoCaminhao::Cacamba: {  // dump truck: tipping bin behind the cab
            Color cab{0.95f, 0.62f, 0.08f, 1};
            px.FillRect(8, 36, 88, 42, dark);
            // One-row strips give the bin its sloping ends. At y = 14 the strip runs from 8 + 22 /
            // 3 = 15 to 58 - 22 / 4 = 53; at y = 35 both divisions give 0 and it runs from 8 to
            // 58. The bin is therefore narrower at the top.
            for (int y = 14; y < 36; ++y)
                px.FillRect(8 + (36 - y) / 3, y, 58 - (36 - y) / 4, y + 1, cab);
            px.FillRect(62, 14, 88, 40, cab);
            px.FillRect(74, 18, 86, 27, glass);
            Wheel(px, 20, ground, 8);
            Wheel(px, 38, ground, 8);
            Wheel(px, 76, ground, 8);
            break;
        }
        case TipoCaminhao::Carroceria: {  // box truck
            Color box{0.92f, 0.92f, 0.9f, 1};
            Color cab{0.15f, 0.42f, 0.78f, 1};
            px.FillRect(6, 36, 88, 42, dark);
            px.FillRect(6, 6, 60, 38, box);
            // The stripe is painted after the box and with the same left and right edges, so it
            // crosses the whole side.
            px.FillRect(6, 26, 60, 29, Color{0.98f, 0.7f, 0.1f, 1});
            px.FillRect(62, 16, 88, 40, cab);
            px.FillRect(74, 20, 86, 28, glass);
            Wheel(px, 20, ground, 8);
            Wheel(px, 76, ground, 8);
            break;
        }
        case TipoCaminhao::Onibus: {  // coach: one long body with a row of windows
            Color body{0.1f, 0.55f, 0.35f, 1};
            px.FillRect(4, 8, 92, 42, body);
            // Six windows, starting at x = 8, 20, 32, 44, 56 and 68, each 9 wide with 3 of body
            // between them. The last one ends at 77, short of the windscreen at 82.
            for (int x = 8; x < 80; x += 12) px.FillRect(x, 13, x + 9, 24, glass);
            px.FillRect(82, 12, 91, 30, glass);
            px.FillRect(4, 32, 92, 34, Color{0.98f, 0.98f, 0.95f, 1});
            Wheel(px, 20, ground, 8);
            Wheel(px, 74, ground, 8);
            break;
        }
        case TipoCaminhao::Carro: {  // sedan
            Color body{0.55f, 0.15f, 0.6f, 1};
            px.FillRect(8, 28, 90, 42, body);
            // The cabin reaches one row into the body, which starts at 28, so no seam shows
            // between them.
            px.FillRect(28, 16, 70, 29, body);
            px.FillRect(32, 19, 48, 28, glass);
            px.FillRect(51, 19, 66, 28, glass);
            Wheel(px, 24, ground, 7);
            Wheel(px, 74, ground, 7);
            break;
        }
        case TipoCaminhao::CarroReboque: {  // pick-up with a small trailer behind
            Color body{0.2f, 0.3f, 0.35f, 1};
            // From the left: trailer up to x = 34, drawbar from 34 to 44, then the pick-up. The
            // edges meet exactly, so moving one part means moving its neighbour.
            px.FillRect(2, 28, 34, 40, Color{0.6f, 0.45f, 0.25f, 1});
            px.FillRect(34, 36, 44, 38, dark);
            px.FillRect(44, 28, 94, 42, body);
            px.FillRect(70, 16, 90, 29, body);
            px.FillRect(73, 19, 88, 28, glass);
            Wheel(px, 18, ground, 6);
            Wheel(px, 56, ground, 7);
            Wheel(px, 84, ground, 7);
            break;
        }
    }
    // No error text is requested, so a failure to make the texture is not reported from here.
    return render::Texture::FromRGBA(W, H, px.image().rgba, nullptr);
}

namespace {

// [SECTION] Showroom in 3D
// Floor, a round plinth the vehicle stands on (with a collider, so it rests there) and lamps.
Transform* BuildShowroom(GameObject* root) {
    Transform* r = &root->transform();
    // The parts below are placed relative to this root, so moving the origin moves floor, plinth,
    // lamps and preview point together.
    root->transform().localPosition = kShowroomOrigin;
    kit::AddPart(r, "Piso", MeshBuilder::Plane(600, 600, 8, 8),
                 {kit::Paint("PisoVitrine", {0.16f, 0.17f, 0.19f, 1}, 0.55f, 0.1f)}, {0, 0, 0},
                 false);
    constexpr float kPlinthHeight = 0.3f;
    // Raised by half its height, so that the plinth stands on the floor, from 0 to 0.3, instead of
    // being sunk halfway into it.
    GameObject* plinth = kit::AddPart(
        r, "Pedestal", MeshBuilder::Cylinder(9, kPlinthHeight, 64),
        {kit::Paint("Pedestal", {0.36f, 0.38f, 0.42f, 1}, 0.7f, 0.5f)}, {0, kPlinthHeight / 2, 0});
    auto* floor = plinth->AddComponent<BoxCollider>();
    // The box is as wide as the disc, twice the radius of 9, and as high as the plinth, so its top
    // matches the visible surface. A change of radius has to be repeated here.
    floor->size = {18, kPlinthHeight, 18};
    // The band is 0.15 wider in radius than the plinth, so it shows as a ring around its foot;
    // with the same radius it would be hidden inside.
    kit::AddPart(r, "Faixa", MeshBuilder::Cylinder(9.15f, 0.06f, 64),
                 {kit::Paint("FaixaPedestal", {0.98f, 0.66f, 0.10f, 1}, 0.5f, 0)}, {0, 0.03f, 0});
    const Color warm{1, 0.95f, 0.88f, 1};
    // A key light from above, two side lamps and a fill from the camera's side, so that a
    // dark paint reads as well as a light one.
    kit::AddLight(
        r, "LuzTopo", {0, 14, -4}, {75, 0, 0},
        {.type = LightType::Spot, .color = warm, .intensity = 3.0f, .range = 32, .spotAngle = 80});
    // The side lamps stand diagonally across from each other, at z = 6 and z = -6, so the light
    // reaches both the flanks and the two ends of the vehicle.
    kit::AddLight(
        r, "LuzEsquerda", {-8, 5, 6}, Vector3(0),
        {.type = LightType::Point, .color = warm, .intensity = 2.2f, .range = 20, .spotAngle = 60});
    kit::AddLight(
        r, "LuzDireita", {8, 5, -6}, Vector3(0),
        {.type = LightType::Point, .color = warm, .intensity = 2.2f, .range = 20, .spotAngle = 60});
    kit::AddLight(
        r, "LuzFrente", {0, 4, 12}, Vector3(0),
        {.type = LightType::Point, .color = {0.9f, 0.95f, 1, 1}, .intensity = 2.0f, .range = 24});

    // Set 0.05 above the plinth's top, at 0.35, so a vehicle placed here does not start inside the
    // collider.
    GameObject* point = kit::ChildAtLocal(r, "PontoPreview", {0, kPlinthHeight + 0.05f, 0});
    point->transform().SetLocalEulerAngles({0, -50, 0});  // three-quarter view at the start yaw
    return &point->transform();
}

// [SECTION] UI pieces
Prefab ListButtonTemplate() {
    // As with the finance rows, the function runs on the root of each row made from the template.
    // Name, price and icon start blank because they differ from vehicle to vehicle.
    return Prefab{"ItemVeiculo", [](GameObject& root) {
                      root.layer = kit::kUiLayer;
                      Rect(root)->sizeDelta = {0, 76};
                      auto* bg = root.AddComponent<Image>();
                      bg->cornerRadius = 10;
                      auto* button = root.AddComponent<Button>();
                      button->targetGraphic = bg;
                      GameObject* icon = CreatePanel(&root.transform(), "Icon", Color::White(), 4);
                      // The icon spans x = 10 to 106 and the texts start at 118, which leaves 12
                      // units between them. In the 76 units of height it has 10 above and 10
                      // below.
                      Rect(*icon)->SetAnchored({0, 0.5f}, {10, 0}, {96, 56}, {0, 0.5f});
                      // The icon lies over the button's background, so it ignores the pointer and
                      // leaves the press to the button.
                      icon->GetComponent<Image>()->raycastTarget = false;
                      Text* name = CreateText(&root.transform(), "Nome", "", 21,
                                              TextAnchor::MiddleLeft, Color::White());
                      name->bold = true;
                      name->wrap = false;  // a long name must not run down over the price
                      Rect(*name)->SetStretch(118, 6, 8, 36);
                      Text* price = CreateText(&root.transform(), "Preco", "", 22,
                                               TextAnchor::MiddleLeft, palette::kAccent);
                      Rect(*price)->SetStretch(118, 38, 8, 6);
                  }};
}

// Makes a hidden dialogue: a dark shade over the window with a card in its middle. The shade is
// returned, so showing or hiding it takes the card along. The body text comes back through `body`,
// which must not be null, because its words are set later.
GameObject* Dialog(Transform* canvas, const char* name, const char* title, Text** body) {
    GameObject* shade = CreatePanel(canvas, name, {0, 0, 0, 0.6f}, 0);
    kit::FillWindow(*shade);
    GameObject* card =
        kit::PlaceCard(&shade->transform(), "Cartao", {0.5f, 0.5f}, {0, 0}, {700, 340}, 22);
    Text* t = CreateText(&card->transform(), "Titulo", title, 36, TextAnchor::MiddleCenter,
                         palette::kAccent);
    t->bold = true;
    Rect(*t)->SetAnchored({0.5f, 0}, {0, 30}, {640, 52}, {0.5f, 0});
    *body = CreateText(&card->transform(), "Texto", "", 27);
    // The body ends at 96 + 110 = 206. Buttons 84 high and 30 above the bottom of the 340-unit
    // card start at 226, so a taller text box would soon run into them.
    Rect(**body)->SetAnchored({0.5f, 0}, {0, 96}, {620, 110}, {0.5f, 0});
    shade->SetActive(false);
    return shade;
}

// Finds the card by the name that `Dialog` gives it, so the two strings must stay the same. With a
// width of 280, offsets of -150 and 150 put two buttons side by side with 20 units between them; 0
// centres a single one.
Button* DialogButton(GameObject* dialog, const char* name, const char* label, float x,
                     Color color) {
    return kit::PlaceButton(dialog->transform().Find("Cartao"), name, label, color, {0.5f, 1},
                            {x, -30}, {280, 84});
}

// Green is for the buttons that go ahead with a purchase or a rental, grey for those that close or
// go back.
constexpr Color kGreen{0.1f, 0.62f, 0.28f, 1};
constexpr Color kGrey{0.3f, 0.33f, 0.38f, 1};

}  // namespace

// Builds the page in two halves, the showroom in the world and the controls on `page`, and then
// joins them. Presses on the dialogues call the shop directly; the list and the page's buttons go
// through VehicleShopUI; the view receives the cameras and the texts. The widgets are created
// before the components that point at them, so the order of the blocks matters.
ShopPageParts BuildShopPage(World& world, GameObject* page, Transform* canvas, Camera* menuCamera) {
    ShopPageParts parts;
    std::shared_ptr<VehicleCatalogSO> catalog = content::LoadGameCatalog();
    // The loop goes by reference, so the icons are stored in the catalogue that the shop receives
    // below. An entry that already has a picture keeps it, and a null catalogue skips the loop.
    if (catalog)
        for (VehicleEntry& e : catalog->vehicles)
            if (!e.icon) e.icon = MakeVehicleIcon(e.tipo);

    // The 3D side: showroom, its camera and the shop's logic, always active.
    GameObject* showroom = world.CreateObject("Showroom");
    Transform* previewPoint = BuildShowroom(showroom);

    GameObject* cameraObject = world.CreateObject("ShowroomCamera");
    auto* camera = cameraObject->AddComponent<Camera>();
    camera->fieldOfView = 45;
    camera->nearClipPlane = 0.3f;
    camera->farClipPlane = 400;
    camera->clearFlags = CameraClearFlags::Skybox;
    // Off from the start, so that it does not draw while the menu is on another page; the view
    // gets both this camera and the menu's.
    camera->SetEnabled(false);
    // The list covers the left third of the screen: frame the vehicle in the rest.
    camera->lensShift = {-0.14f, -0.08f};
    auto* shopCamera = cameraObject->AddComponent<ShopCamera>();

    auto* shop = showroom->AddComponent<VehicleShop>();
    shop->catalog = catalog;
    shop->defaultTruckId = kDefaultTruckId;
    shop->previewPoint = previewPoint;
    shop->shopCamera = shopCamera;
    parts.shop = shop;
    parts.camera = shopCamera;

    // The page: transparent over the showroom, list on the left, buttons at the bottom.
    if (Image* bg = page->GetComponent<Image>()) bg->color = Color::Clear();
    Transform* p = &page->transform();

    auto* field = CreatePanel(p, "AreaToque", Color::Clear(), 0)->AddComponent<ShopTouchField>();
    // The drag area keeps off the other controls: it starts 20 units right of the 440-unit list
    // and ends 100 above the bottom, clear of the 84-unit buttons.
    Rect(*field)->SetStretch(460, 60, 0, 100);
    shopCamera->touchField = field;

    Transform* listContent = nullptr;
    ScrollRect* scroll = CreateScrollView(p, "ListaVeiculos", &listContent);
    {  // a column of a fixed width down the page's left side, however wide the screen
        RectTransform* list = Rect(*scroll);
        list->anchorMin = {0, 0};
        list->anchorMax = {0, 1};
        list->pivot = {0, 0};
        list->anchoredPosition = {0, 60};
        // The anchors span the page's full height, so the -60 is taken from it. On a page 800 high
        // the list is 740 high, from 60 down to the bottom edge. Across, both anchors are at 0, so
        // 440 is the actual width.
        list->sizeDelta = {440, -60};
    }
    listContent->gameObject().name = "Lista";

    Text* caption = CreateText(p, "NomeVeiculo", "", 34, TextAnchor::MiddleRight, Color::White());
    caption->bold = true;
    Rect(*caption)->SetAnchored({1, 0}, {-8, 4}, {700, 44}, {1, 0});
    Text* status =
        CreateText(p, "StatusVeiculo", "", 26, TextAnchor::MiddleRight, palette::kAccent);
    // Starts at 48, exactly where the caption above it ends (4 + 44).
    Rect(*status)->SetAnchored({1, 0}, {-8, 48}, {700, 34}, {1, 0});

    // Along the page's bottom edge: buying and renting beside the list, back at the right.
    const Vector2 bottomLeft{0, 1};
    Button* buy =
        kit::PlaceButton(p, "btnBuy", "Comprar", kGreen, bottomLeft, {460, 0}, {180, 84}, 26);
    Button* rent = kit::PlaceButton(p, "btnRent", "Alugar (anúncio)", {0.55f, 0.35f, 0.85f, 1},
                                    bottomLeft, {652, 0}, {240, 84}, 26);
    // The longest caption of the row has only 240 units, so its label gets a font size of its own
    // once the button exists.
    kit::ButtonLabel(*rent)->fontSize = 23;
    // Takes the same place as buying and renting together: 180 + 12 + 240 = 432, from x = 460. The
    // three therefore cannot usefully be shown at once, and a change to one width affects the
    // others.
    Button* select = kit::PlaceButton(p, "btnSelect", "Selecionar", palette::kBlue, bottomLeft,
                                      {460, 0}, {432, 84}, 26);
    Button* back = kit::PlaceButton(p, "btnBack", "Voltar", kGrey, {1, 1}, {0, 0}, {180, 84}, 26);

    // This component lives on the page itself, while the shop and the view live on the showroom
    // object, which stays active when the page is hidden.
    auto* ui = page->AddComponent<VehicleShopUI>();
    ui->shop = shop;
    ui->content = listContent;
    ui->buttonTemplate = ListButtonTemplate();
    ui->btnBuy = buy;
    ui->btnSelect = select;
    ui->btnRent = rent;
    ui->btnBack = back;
    parts.ui = ui;

    // The dialogues, over everything on the menu's canvas.
    Text *textoCompra = nullptr, *textoSaldo = nullptr, *textoAluguel = nullptr;
    // Each call also fills in its text pointer, which the view needs further down, so the
    // dialogues have to be built before the view is wired.
    GameObject* compra = Dialog(canvas, "PainelConfirmarCompra", "Confirmar compra", &textoCompra);
    BindClick(DialogButton(compra, "ConfirmarCompra", "Confirmar", -150, kGreen), shop,
              [](VehicleShop& s) { s.ConfirmarCompra(); });
    BindClick(DialogButton(compra, "FecharConfirmacao", "Cancelar", 150, kGrey), shop,
              [](VehicleShop& s) { s.FecharConfirmacao(); });
    GameObject* saldo =
        Dialog(canvas, "PainelMoneyInsuficiente", "Saldo insuficiente", &textoSaldo);
    BindClick(DialogButton(saldo, "FecharMoneyInsuficiente", "Fechar", 0, kGrey), shop,
              [](VehicleShop& s) { s.FecharMoneyInsuficiente(); });
    GameObject* aluguel =
        Dialog(canvas, "PainelConfirmarAluguel", "Alugar com anúncio", &textoAluguel);
    // Kept in a variable because the shop also receives this button's label, and can then change
    // the wording on it.
    Button* assistir = DialogButton(aluguel, "ConfirmarAluguel", "Assistir", -150, kGreen);
    BindClick(assistir, shop, [](VehicleShop& s) { s.ConfirmarAluguel(); });
    shop->textoConfirmarAluguel = kit::ButtonLabel(*assistir);
    BindClick(DialogButton(aluguel, "FecharConfirmacaoAluguel", "Cancelar", 150, kGrey), shop,
              [](VehicleShop& s) { s.FecharConfirmacaoAluguel(); });
    // The shop holds the panels and the view holds the texts inside them, so a new dialogue has to
    // be registered with both.
    shop->panelConfirmarCompra = compra;
    shop->panelMoneyInsuficiente = saldo;
    shop->panelConfirmarAluguel = aluguel;

    // On the showroom object and not on the page, so deactivating the page does not deactivate the
    // component that holds it and both cameras.
    auto* view = showroom->AddComponent<ShowroomView>();
    view->page = page;
    view->showroomCamera = camera;
    view->menuCamera = menuCamera;
    view->shop = shop;
    view->caption = caption;
    view->captionStatus = status;
    view->textoCompra = textoCompra;
    view->textoSaldo = textoSaldo;
    view->textoAluguel = textoAluguel;
    view->reboquePreview =
        content::MakeGameTrailerTemplate("car_trailer", content::TrailerBody::Carretinha);
    return parts;
}

}  // namespace boleia
