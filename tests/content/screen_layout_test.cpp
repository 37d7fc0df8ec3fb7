// Every screen of the game at every window shape from 4:3 to 21:9: in each state (menu tabs,
// dialogues, the loading screen, the driving HUD with each controller, its panels), no two
// blocks on top overlap and nothing drawn leaves the window. A block is an element drawn on
// its own (a button, a card, a label with text, a control); elements that fill their parent
// (holders, a button's label) hand their children up to the parent's level. While a shade is
// up, only the shade and what is drawn after it count, as that is what the player sees.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>

#include "content/scenes/Scenes.h"
#include "controls/ControllerSelector.h"
#include "controls/VisibilidadeHud.h"
#include "flow/MenuManager.h"
#include "platform/ui/ui_system.h"
#include "platform/vehicle/vehicle_controller.h"
#include "support/test_world.h"

namespace boleia {
namespace {

struct ScreenSize {
    int width, height;
};
constexpr ScreenSize kScreens[] = {
    {1024, 768}, {1280, 720}, {1920, 1080}, {2340, 1080}, {2400, 1080}};

std::string PathOf(const Transform& t) {
    std::string path = t.gameObject().name;
    for (const Transform* up = t.parent(); up; up = up->parent())
        path = up->gameObject().name + "/" + path;
    return path;
}

bool Near(const UIRect& a, const UIRect& b) {
    return std::abs(a.x - b.x) < 0.5f && std::abs(a.y - b.y) < 0.5f && std::abs(a.w - b.w) < 0.5f &&
           std::abs(a.h - b.h) < 0.5f;
}

// Draws something of its own: a visible image, a label with text, or a control.
bool DrawsItself(GameObject& go) {
    if (auto* text = go.GetComponent<Text>(); text && !text->text.empty() && text->enabled())
        return true;
    if (auto* image = go.GetComponent<Image>(); image && image->enabled() && image->color.a > 0.01f)
        return true;
    return go.GetComponent<PointerHandler>() != nullptr && go.GetComponent<Image>() != nullptr &&
           go.GetComponent<Image>()->color.a > 0.01f;
}

bool IsShade(GameObject& go) {
    auto* rt = go.GetComponent<RectTransform>();
    auto* image = go.GetComponent<Image>();
    return rt && rt->ignoreSafeArea && image && image->raycastTarget && image->color.a > 0.01f;
}

// Marks drawn over a picture on purpose: the vehicle's arrow on the minimap.
bool IsMarker(const Transform& t) {
    return t.gameObject().name == "Seta";
}

struct Block {
    Transform* t;
    UIRect extent;  // the block and every visible descendant outside scroll views
};

void Extent(Transform& t, UIRect& out, bool& any) {
    GameObject& go = t.gameObject();
    if (!IsShownOnCanvas(t)) return;
    auto* rt = go.GetComponent<RectTransform>();
    if (rt && DrawsItself(go)) {
        UIRect r = rt->rect();
        if (!any) {
            out = r;
            any = true;
        } else {
            float x0 = std::min(out.x, r.x), y0 = std::min(out.y, r.y);
            float x1 = std::max(out.Right(), r.Right()), y1 = std::max(out.Bottom(), r.Bottom());
            out = {x0, y0, x1 - x0, y1 - y0};
        }
    }
    if (go.GetComponent<RectMask>()) return;  // a list scrolls inside its viewport
    for (Transform* child : t.children()) Extent(*child, out, any);
}

// The blocks among `children` of a parent laid out in `parentRect`, with fillers flattened.
void CollectBlocks(const std::vector<Transform*>& children, UIRect parentRect,
                   std::vector<Block>& out) {
    for (Transform* child : children) {
        GameObject& go = child->gameObject();
        auto* rt = go.GetComponent<RectTransform>();
        if (!rt || !IsShownOnCanvas(*child)) continue;
        bool slot = go.GetComponent<LayoutGroup>() != nullptr;  // keeps its room while empty
        if (!slot && (Near(rt->rect(), parentRect) || rt->ignoreSafeArea)) {
            CollectBlocks(child->children(), rt->rect(), out);
            continue;
        }
        UIRect extent = rt->rect();
        bool any = slot;
        if (!slot) Extent(*child, extent, any);
        if (any) out.push_back({child, extent});
    }
}

void CheckBlocks(const std::vector<Block>& blocks, UIRect screen, const std::string& where,
                 std::vector<std::string>& problems) {
    for (size_t i = 0; i < blocks.size(); ++i) {
        const UIRect& a = blocks[i].extent;
        UIRect inside = UIRect::Intersect(a, screen);
        if (std::abs(inside.w - a.w) > 1 || std::abs(inside.h - a.h) > 1)
            problems.push_back(where + ": " + PathOf(*blocks[i].t) + " leaves the screen");
        if (IsMarker(*blocks[i].t)) continue;
        for (size_t j = i + 1; j < blocks.size(); ++j) {
            if (IsMarker(*blocks[j].t)) continue;
            UIRect both = UIRect::Intersect(a, blocks[j].extent);
            if (both.w > 1 && both.h > 1)
                problems.push_back(where + ": " + PathOf(*blocks[i].t) + " overlaps " +
                                   PathOf(*blocks[j].t));
        }
    }
    // Inside each block, the same again: the parts of a card must not overlap either. A slider
    // is one control (its track, fill and handle overlap by design).
    for (const Block& b : blocks) {
        GameObject& go = b.t->gameObject();
        if (go.GetComponent<RectMask>() || go.GetComponent<Slider>()) continue;
        std::vector<Block> inner;
        CollectBlocks(b.t->children(), b.t->gameObject().GetComponent<RectTransform>()->rect(),
                      inner);
        CheckBlocks(inner, screen, where, problems);
    }
}

std::vector<std::string> CheckScreen(World& world, const std::string& where) {
    std::vector<std::string> problems;
    UIRect safePixels = UISystem::Of(world)->safeArea();
    for (Canvas* canvas : world.FindObjectsOfType<Canvas>()) {
        Transform& root = canvas->transform();
        UIRect screen = canvas->GetComponent<RectTransform>()->rect();
        float k = canvas->scaleFactor();
        UIRect safe = canvas->useSafeArea ? UIRect{safePixels.x / k, safePixels.y / k,
                                                   safePixels.w / k, safePixels.h / k}
                                          : screen;
        // Only the topmost shade and what is drawn after it are in view.
        const std::vector<Transform*>& all = root.children();
        size_t first = 0;
        for (size_t i = 0; i < all.size(); ++i)
            if (IsShownOnCanvas(*all[i]) && IsShade(all[i]->gameObject())) first = i;
        std::vector<Block> blocks;
        CollectBlocks({all.begin() + long(first), all.end()}, safe, blocks);
        CheckBlocks(blocks, safe, where, problems);
    }
    return problems;
}

struct State {
    const char* name;
    std::function<void(test::TestWorld&)> enter, leave;
};

// The object at "Root/rest", inactive ones included.
GameObject* FindPath(test::TestWorld& t, std::string_view path) {
    size_t slash = path.find('/');
    GameObject* root = t.world().Find(std::string(path.substr(0, slash)));
    if (!root || slash == std::string_view::npos) return root;
    Transform* found = root->transform().Find(path.substr(slash + 1));
    return found ? &found->gameObject() : nullptr;
}

void Show(test::TestWorld& t, const char* path, bool on) {
    GameObject* go = FindPath(t, path);
    ASSERT_NE(go, nullptr) << path;
    go->SetActive(on);
}
State Panel(const char* name, const char* path) {
    return {name, [path](test::TestWorld& t) { Show(t, path, true); },
            [path](test::TestWorld& t) { Show(t, path, false); }};
}

void CheckStates(test::TestWorld& t, const std::vector<State>& states) {
    UISystem* ui = UISystem::Of(t.world());
    for (const State& s : states) {
        s.enter(t);
        t.Step(2);
        for (ScreenSize size : kScreens) {
            ui->SetScreenSize(size.width, size.height);
            ui->Layout(t.world());
            std::ostringstream where;
            where << s.name << " " << size.width << "x" << size.height;
            for (const std::string& p : CheckScreen(t.world(), where.str())) ADD_FAILURE() << p;
        }
        if (s.leave) s.leave(t);
        t.Step();
    }
}

TEST(ScreenLayout, EveryMenuPageFitsEveryScreen) {
    test::TestWorld t{0.02f};
    t.store().SetInt("AGRADECIMENTO_100K", 1);
    RegisterGameScenes(t.world());
    ASSERT_TRUE(t.world().LoadSceneNow("Menu"));
    t.Step(3);
    auto tab = [](int i) {
        return [i](test::TestWorld& t) { t.world().FindObjectOfType<MenuManager>()->OpenMenu(i); };
    };
    CheckStates(t, {{"Início", tab(0), nullptr},
                    {"Garagem", tab(1), tab(0)},
                    {"Finanças", tab(2), tab(0)},
                    {"Ajustes", tab(3), tab(0)},
                    {"online",
                     [](test::TestWorld& t) {
                         Show(t, "MenuCanvas/PainelOnline", true);
                         Show(t, "MenuCanvas/PainelMenu", false);
                     },
                     [](test::TestWorld& t) {
                         Show(t, "MenuCanvas/PainelOnline", false);
                         Show(t, "MenuCanvas/PainelMenu", true);
                     }},
                    Panel("carregando", "MenuCanvas/PainelLoading"),
                    Panel("agradecimento", "MenuCanvas/PainelAgradecimento"),
                    Panel("compra", "MenuCanvas/PainelConfirmarCompra"),
                    Panel("saldo insuficiente", "MenuCanvas/PainelMoneyInsuficiente"),
                    Panel("aluguel", "MenuCanvas/PainelConfirmarAluguel")});
}

TEST(ScreenLayout, TheDrivingScreenAndItsPanelsFitEveryScreen) {
    test::TestWorld t{0.02f};
    t.world().MakeCurrent();
    RegisterGameScenes(t.world());
    ASSERT_TRUE(t.world().LoadSceneNow("OFFLINE"));
    t.Step(3);
    auto* visibility = t.world().FindObjectOfType<VisibilidadeHud>();
    ASSERT_NE(visibility, nullptr);
    auto* controls = t.world().Find("HudCanvas/ControlesMoveis")->GetComponent<CanvasGroup>();
    EXPECT_TRUE(visibility->painelAberto) << "the place picker is up at the start";
    EXPECT_FALSE(controls->visible) << "no driving controls before a vehicle exists";
    CheckStates(t, {{"locais", [](test::TestWorld&) {}, nullptr}});

    // Put the vehicle on the map: the picker closes and the controls come.
    Button* place = nullptr;
    for (auto* b : t.world().Find("HudCanvas/MenuLocais")->GetComponentsInChildren<Button>())
        if (b->gameObject().name.rfind("Local_", 0) == 0) place = b;
    ASSERT_NE(place, nullptr);
    ASSERT_TRUE(place->Press());
    ASSERT_TRUE(t.StepUntil([&] { return VehicleController::ActivePlayerVehicle(t.world()); }));
    t.Step(3);
    EXPECT_FALSE(visibility->painelAberto);
    EXPECT_TRUE(controls->visible);

    auto controller = [](int index) {
        return [index](test::TestWorld& t) {
            t.world().FindObjectOfType<ControllerSelector>()->ChangeController(index);
        };
    };
    CheckStates(t, {{"botões", controller(0), nullptr},
                    {"volante", controller(2), controller(0)},
                    {"inclinação", controller(3), controller(0)},
                    Panel("direção", "HudCanvas/PainelDirecao"),
                    Panel("pausa", "HudCanvas/MenuPausa"),
                    Panel("finanças", "HudCanvas/Financas/PainelFinancas"),
                    Panel("ajustes", "HudCanvas/PainelAjustes"),
                    Panel("fretes?", "HudCanvas/Fretes/PainelConfirmarFretes"),
                    Panel("fretes", "HudCanvas/Fretes/PainelSelecionarFrete"),
                    Panel("sem frete", "HudCanvas/Fretes/PainelSemFrete"),
                    Panel("entrega", "HudCanvas/Fretes/PainelEntrega"),
                    Panel("trabalho atual", "HudCanvas/Fretes/PainelTrabalhoAtual")});

    // The road services' panels come up over the driving controls, clear of them.
    for (const char* path :
         {"HudCanvas/ServicosRodovia/PainelPedagio_Pedagio_imigrantes",
          "HudCanvas/ServicosRodovia/PainelMulta", "HudCanvas/ServicosRodovia/PainelRadar",
          "HudCanvas/ServicosRodovia/PainelPosto_Posto_sao_paulo",
          "HudCanvas/ServicosRodovia/EmergencyFuel"})
        for (int c : {0, 2, 3})
            CheckStates(t, {{path,
                             [path, c, controller](test::TestWorld& t) {
                                 controller(c)(t);
                                 Show(t, path, true);
                             },
                             [path, controller](test::TestWorld& t) {
                                 Show(t, path, false);
                                 controller(0)(t);
                             }}});

    // An open panel hides the driving controls and raises the shade that takes the touches.
    Show(t, "HudCanvas/MenuPausa", true);
    t.Step(2);
    EXPECT_FALSE(controls->visible);
    EXPECT_TRUE(FindPath(t, "HudCanvas/BloqueioHud")->activeSelf());
}

}  // namespace
}  // namespace boleia
