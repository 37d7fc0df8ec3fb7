// The Garagem tab: showroom floor and lights, showroom camera switching, list, buttons, panels.
#include "content/scenes/ShopPage.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "content/scenes/SharedPanels.h"
#include "content/vehicles/GameVehicles.h"
#include "core/Prefs.h"
#include "economy/DinheiroManager.h"
#include "economy/ShopCamera.h"
#include "economy/VehicleShop.h"
#include "economy/VehicleShopUI.h"
#include "platform/format/format.h"
#include "platform/physics/physics.h"
#include "platform/render/light.h"
#include "platform/render/mesh_builder.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/texture.h"

namespace boleia {

namespace {

// [SECTION] Behaviours of the page

// Hands the screen to the showroom camera while the Garagem page is shown, and keeps the
// page's caption and the panels' texts in step with the vehicle on display.
class ShowroomView : public Behaviour {
public:
    Ref<GameObject> page;
    Ref<Camera> showroomCamera;
    Ref<Camera> menuCamera;
    Ref<VehicleShop> shop;
    Ref<Text> caption;        // name of the vehicle on display
    Ref<Text> captionStatus;  // price or "Na garagem" / "Alugado"
    Ref<Text> textoCompra, textoSaldo, textoAluguel;

    void LateUpdate() override {
        bool shown = page && page->activeInHierarchy();
        if (Camera* c = showroomCamera.get()) c->SetEnabled(shown);
        if (Camera* c = menuCamera.get()) c->SetEnabled(!shown);
        if (GameObject* preview = shop ? shop->currentPreview.get() : nullptr;
            preview && preview != lastPreview_.get()) {
            // A showroom vehicle carries the cameras it drives with (the minimap's): they
            // would only draw pictures nobody sees.
            for (Camera* c : preview->GetComponentsInChildren<Camera>(true)) c->SetEnabled(false);
            lastPreview_ = preview;
        }
        const VehicleEntry* e = shop ? shop->Preview() : nullptr;
        if (!e || !shown) return;
        std::string price = Format("R$ {0:N0}", e->price);
        if (caption) caption->text = e->displayName;
        if (captionStatus) {
            Store& store = Prefs();
            bool rented = store.GetInt(VehicleShop::RENTED_ACTIVE, 0) == 1 &&
                          store.GetInt(VehicleShop::RENTED_INDEX, -1) == shop->previewIndex;
            captionStatus->text = VehicleShop::IsOwned(e->id) ? "Na garagem"
                                  : rented                    ? "Alugado"
                                                              : price;
        }
        if (textoCompra) textoCompra->text = "Comprar " + e->displayName + " por " + price + "?";
        if (textoSaldo) {
            float saldo = DinheiroManager::Instance ? DinheiroManager::Instance->saldo : 0.f;
            float falta = std::max(0.f, float(e->price) - saldo);
            textoSaldo->text = Format("Faltam R$ {0:N0} para o {1}.", falta, e->displayName);
        }
        if (textoAluguel)
            textoAluguel->text =
                "Assista a um anúncio para dirigir o " + e->displayName + " na próxima partida.";
    }

    BOLEIA_FIELDS(ShowroomView, page, showroomCamera, menuCamera, shop, caption, captionStatus)

private:
    Ref<GameObject> lastPreview_;
};

// [SECTION] Icons: a flat coloured side view per kind, drawn into a small picture.
struct Pixels {
    int w, h;
    std::vector<uint8_t> rgba;
    Pixels(int width, int height) : w(width), h(height), rgba(size_t(width * height * 4), 0) {}
    void Put(int x, int y, Color c) {
        if (x < 0 || y < 0 || x >= w || y >= h) return;
        uint8_t* p = &rgba[size_t((y * w + x) * 4)];
        p[0] = uint8_t(std::clamp(c.r, 0.f, 1.f) * 255);
        p[1] = uint8_t(std::clamp(c.g, 0.f, 1.f) * 255);
        p[2] = uint8_t(std::clamp(c.b, 0.f, 1.f) * 255);
        p[3] = uint8_t(std::clamp(c.a, 0.f, 1.f) * 255);
    }
    void Box(int x0, int y0, int x1, int y1, Color c) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) Put(x, y, c);
    }
    void Disc(int cx, int cy, int r, Color c) {
        for (int y = -r; y <= r; ++y)
            for (int x = -r; x <= r; ++x)
                if (x * x + y * y <= r * r) Put(cx + x, cy + y, c);
    }
    void Wheel(int cx, int cy, int r) {
        Disc(cx, cy, r, {0.08f, 0.08f, 0.09f, 1});
        Disc(cx, cy, r / 2, {0.75f, 0.76f, 0.78f, 1});
    }
};

}  // namespace

std::shared_ptr<render::Texture> MakeVehicleIcon(TipoCaminhao tipo) {
    constexpr int W = 96, H = 56;
    Pixels px(W, H);
    const Color glass{0.55f, 0.78f, 0.92f, 1};
    const Color dark{0.12f, 0.13f, 0.15f, 1};
    const int ground = 46;  // wheel centres
    switch (tipo) {
        case TipoCaminhao::Reboque: {  // tractor unit: cab at the front, coupling plate behind
            Color cab{0.80f, 0.12f, 0.08f, 1};
            px.Box(14, 36, 88, 42, dark);
            px.Box(58, 12, 88, 40, cab);
            px.Box(72, 16, 86, 26, glass);
            px.Box(20, 32, 52, 36, {0.5f, 0.5f, 0.52f, 1});
            px.Wheel(24, ground, 8);
            px.Wheel(42, ground, 8);
            px.Wheel(76, ground, 8);
            break;
        }
        case TipoCaminhao::Cacamba: {  // dump truck: tipping bin behind the cab
            Color cab{0.95f, 0.62f, 0.08f, 1};
            px.Box(8, 36, 88, 42, dark);
            for (int y = 14; y < 36; ++y)
                px.Box(8 + (36 - y) / 3, y, 58 - (36 - y) / 4, y + 1, cab);
            px.Box(62, 14, 88, 40, cab);
            px.Box(74, 18, 86, 27, glass);
            px.Wheel(20, ground, 8);
            px.Wheel(38, ground, 8);
            px.Wheel(76, ground, 8);
            break;
        }
        case TipoCaminhao::Carroceria: {  // box truck
            Color box{0.92f, 0.92f, 0.9f, 1};
            Color cab{0.15f, 0.42f, 0.78f, 1};
            px.Box(6, 36, 88, 42, dark);
            px.Box(6, 6, 60, 38, box);
            px.Box(6, 26, 60, 29, {0.98f, 0.7f, 0.1f, 1});
            px.Box(62, 16, 88, 40, cab);
            px.Box(74, 20, 86, 28, glass);
            px.Wheel(20, ground, 8);
            px.Wheel(76, ground, 8);
            break;
        }
        case TipoCaminhao::Onibus: {  // coach: one long body with a row of windows
            Color body{0.1f, 0.55f, 0.35f, 1};
            px.Box(4, 8, 92, 42, body);
            for (int x = 8; x < 80; x += 12) px.Box(x, 13, x + 9, 24, glass);
            px.Box(82, 12, 91, 30, glass);
            px.Box(4, 32, 92, 34, {0.98f, 0.98f, 0.95f, 1});
            px.Wheel(20, ground, 8);
            px.Wheel(74, ground, 8);
            break;
        }
        case TipoCaminhao::Carro: {  // sedan
            Color body{0.55f, 0.15f, 0.6f, 1};
            px.Box(8, 28, 90, 42, body);
            px.Box(28, 16, 70, 29, body);
            px.Box(32, 19, 48, 28, glass);
            px.Box(51, 19, 66, 28, glass);
            px.Wheel(24, ground, 7);
            px.Wheel(74, ground, 7);
            break;
        }
        case TipoCaminhao::CarroReboque: {  // pick-up with a small trailer behind
            Color body{0.2f, 0.3f, 0.35f, 1};
            px.Box(2, 28, 34, 40, {0.6f, 0.45f, 0.25f, 1});
            px.Box(34, 36, 44, 38, dark);
            px.Box(44, 28, 94, 42, body);
            px.Box(70, 16, 90, 29, body);
            px.Box(73, 19, 88, 28, glass);
            px.Wheel(18, ground, 6);
            px.Wheel(56, ground, 7);
            px.Wheel(84, ground, 7);
            break;
        }
    }
    return render::Texture::FromRGBA(W, H, px.rgba, nullptr);
}

namespace {

// [SECTION] Showroom in 3D
std::shared_ptr<Material> Paint(const char* name, Color color, float smoothness, float metallic) {
    auto m = Material::Create("Standard");
    m->name = name;
    m->SetColor(color);
    m->SetFloat("_Smoothness", smoothness);
    m->SetFloat("_Metallic", metallic);
    return m;
}

GameObject* Solid(World& world, Transform* parent, const char* name, std::shared_ptr<Mesh> mesh,
                  std::shared_ptr<Material> material, Vector3 position) {
    GameObject* go = world.CreateObject(name, parent);
    go->transform().localPosition = position;
    go->AddComponent<MeshFilter>()->mesh = std::move(mesh);
    go->AddComponent<MeshRenderer>()->sharedMaterials = {std::move(material)};
    return go;
}

void AddLamp(World& world, Transform* parent, const char* name, LightType type, Vector3 position,
             Vector3 euler, float intensity, float range, float angle = 60) {
    GameObject* go = world.CreateObject(name, parent);
    go->transform().localPosition = position;
    go->transform().SetLocalEulerAngles(euler);
    auto* light = go->AddComponent<Light>();
    light->type = type;
    light->color = {1, 0.95f, 0.88f, 1};
    light->intensity = intensity;
    light->range = range;
    light->spotAngle = angle;
}

// Floor, a round plinth the vehicle stands on (with a collider, so it rests there) and lamps.
Transform* BuildShowroom(World& world, GameObject* root) {
    Transform* r = &root->transform();
    root->transform().localPosition = kShowroomOrigin;
    Solid(world, r, "Piso", MeshBuilder::Plane(600, 600, 8, 8),
          Paint("PisoVitrine", {0.16f, 0.17f, 0.19f, 1}, 0.55f, 0.1f), {0, 0, 0})
        ->GetComponent<MeshRenderer>()
        ->castShadows = false;
    constexpr float kPlinthHeight = 0.3f;
    GameObject* plinth =
        Solid(world, r, "Pedestal", MeshBuilder::Cylinder(9, kPlinthHeight, 64),
              Paint("Pedestal", {0.36f, 0.38f, 0.42f, 1}, 0.7f, 0.5f), {0, kPlinthHeight / 2, 0});
    auto* floor = plinth->AddComponent<BoxCollider>();
    floor->size = {18, kPlinthHeight, 18};
    Solid(world, r, "Faixa", MeshBuilder::Cylinder(9.15f, 0.06f, 64),
          Paint("FaixaPedestal", {0.98f, 0.66f, 0.10f, 1}, 0.5f, 0), {0, 0.03f, 0});
    AddLamp(world, r, "LuzTopo", LightType::Spot, {0, 14, -4}, {75, 0, 0}, 2.2f, 30, 70);
    AddLamp(world, r, "LuzEsquerda", LightType::Point, {-8, 5, 6}, {0, 0, 0}, 1.4f, 18);
    AddLamp(world, r, "LuzDireita", LightType::Point, {8, 5, -6}, {0, 0, 0}, 1.4f, 18);

    GameObject* point = world.CreateObject("PontoPreview", r);
    point->transform().localPosition = {0, kPlinthHeight + 0.05f, 0};
    point->transform().SetLocalEulerAngles({0, -50, 0});  // three-quarter view at the start yaw
    return &point->transform();
}

// [SECTION] UI pieces
Button* PlaceButton(Transform* parent, const char* name, std::string label, Vector2 pos,
                    Vector2 size, Color color) {
    Button* b = CreateButton(parent, name, std::move(label), color, 26);
    Rect(*b)->SetAnchored({0, 0}, pos, size, {0, 0});
    return b;
}

Prefab ListButtonTemplate() {
    return Prefab{"ItemVeiculo", [](GameObject& root) {
                      root.layer = 5;
                      Rect(root)->sizeDelta = {0, 76};
                      auto* bg = root.AddComponent<Image>();
                      bg->cornerRadius = 10;
                      auto* button = root.AddComponent<Button>();
                      button->targetGraphic = bg;
                      GameObject* icon = CreatePanel(&root.transform(), "Icon", Color::White(), 4);
                      Rect(*icon)->SetAnchored({0, 0.5f}, {10, 0}, {96, 56}, {0, 0.5f});
                      icon->GetComponent<Image>()->raycastTarget = false;
                      Text* name = CreateText(&root.transform(), "Nome", "", 21,
                                              TextAnchor::MiddleLeft, Color::White());
                      name->bold = true;
                      Rect(*name)->SetStretch(118, 6, 8, 36);
                      Text* price = CreateText(&root.transform(), "Preco", "", 22,
                                               TextAnchor::MiddleLeft, palette::kAccent);
                      Rect(*price)->SetStretch(118, 38, 8, 6);
                  }};
}

GameObject* Dialog(Transform* canvas, const char* name, const char* title, Text** body) {
    GameObject* shade = CreatePanel(canvas, name, {0, 0, 0, 0.6f}, 0);
    GameObject* card = CreatePanel(&shade->transform(), "Cartao", palette::kPanel, 22);
    Rect(*card)->SetAnchored({0.5f, 0.5f}, {0, 0}, {700, 340});
    Text* t = CreateText(&card->transform(), "Titulo", title, 36, TextAnchor::MiddleCenter,
                         palette::kAccent);
    t->bold = true;
    Rect(*t)->SetAnchored({0.5f, 0}, {0, 30}, {640, 52}, {0.5f, 0});
    *body = CreateText(&card->transform(), "Texto", "", 27);
    Rect(**body)->SetAnchored({0.5f, 0}, {0, 96}, {620, 110}, {0.5f, 0});
    shade->SetActive(false);
    return shade;
}

Button* DialogButton(GameObject* dialog, const char* name, const char* label, float x,
                     Color color) {
    Transform* card = dialog->transform().Find("Cartao");
    Button* b = CreateButton(card, name, label, color);
    Rect(*b)->SetAnchored({0.5f, 1}, {x, -30}, {280, 84}, {0.5f, 1});
    return b;
}

constexpr Color kGreen{0.1f, 0.62f, 0.28f, 1};
constexpr Color kGrey{0.3f, 0.33f, 0.38f, 1};

}  // namespace

ShopPageParts BuildShopPage(World& world, GameObject* page, Transform* canvas, Camera* menuCamera) {
    ShopPageParts parts;
    std::shared_ptr<VehicleCatalogSO> catalog = content::LoadGameCatalog();
    if (catalog)
        for (VehicleEntry& e : catalog->vehicles)
            if (!e.icon) e.icon = MakeVehicleIcon(e.tipo);

    // The 3D side: showroom, its camera and the shop's logic, always active.
    GameObject* showroom = world.CreateObject("Showroom");
    Transform* previewPoint = BuildShowroom(world, showroom);

    GameObject* cameraObject = world.CreateObject("ShowroomCamera");
    auto* camera = cameraObject->AddComponent<Camera>();
    camera->fieldOfView = 45;
    camera->nearClipPlane = 0.3f;
    camera->farClipPlane = 400;
    camera->clearFlags = CameraClearFlags::Skybox;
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
    Rect(*field)->SetStretch(420, 60, 0, 100);
    shopCamera->touchField = field;

    Transform* listContent = nullptr;
    ScrollRect* scroll = CreateScrollView(p, "ListaVeiculos", &listContent);
    Rect(*scroll)->SetStretch(0, 60, 800, 0);
    listContent->gameObject().name = "Lista";

    Text* caption = CreateText(p, "NomeVeiculo", "", 34, TextAnchor::MiddleRight, Color::White());
    caption->bold = true;
    Rect(*caption)->SetAnchored({1, 0}, {-8, 4}, {700, 44}, {1, 0});
    Text* status =
        CreateText(p, "StatusVeiculo", "", 26, TextAnchor::MiddleRight, palette::kAccent);
    Rect(*status)->SetAnchored({1, 0}, {-8, 48}, {700, 34}, {1, 0});

    const float y = 470 - 84;
    Button* buy = PlaceButton(p, "btnBuy", "Comprar", {420, y}, {180, 84}, kGreen);
    Button* rent = PlaceButton(p, "btnRent", "Alugar (anúncio)", {612, y}, {240, 84},
                               {0.55f, 0.35f, 0.85f, 1});
    rent->gameObject().GetComponentInChildren<Text>(true)->fontSize = 23;
    Button* select = PlaceButton(p, "btnSelect", "Selecionar", {420, y}, {432, 84}, palette::kBlue);
    Button* back = PlaceButton(p, "btnBack", "Voltar", {1020, y}, {180, 84}, kGrey);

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
    Button* assistir = DialogButton(aluguel, "ConfirmarAluguel", "Assistir", -150, kGreen);
    BindClick(assistir, shop, [](VehicleShop& s) { s.ConfirmarAluguel(); });
    shop->textoConfirmarAluguel =
        assistir->transform().GetChild(0)->gameObject().GetComponent<Text>();
    BindClick(DialogButton(aluguel, "FecharConfirmacaoAluguel", "Cancelar", 150, kGrey), shop,
              [](VehicleShop& s) { s.FecharConfirmacaoAluguel(); });
    shop->panelConfirmarCompra = compra;
    shop->panelMoneyInsuficiente = saldo;
    shop->panelConfirmarAluguel = aluguel;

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
    return parts;
}

}  // namespace boleia
