// The shop in the menu's Garagem tab, on the real menu scene and the game's catalog: the
// showroom camera and caption (ShowroomView), the list, buying with the balance label
// following, and the prices.
#include <gtest/gtest.h>

#include "content/scenes/Scenes.h"
#include "content/scenes/ShopPage.h"
#include "content/vehicles/GameVehicles.h"
#include "economy/DinheiroManager.h"
#include "economy/DinheiroUIText.h"
#include "economy/ShowroomView.h"
#include "economy/VehicleShop.h"
#include "flow/MenuManager.h"
#include "platform/automation/ref_path.h"
#include "platform/format/format.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle/vehicle_trailer.h"
#include "support/test_world.h"
#include "truck/Engate.h"

namespace boleia {
namespace {

// Works the shop in the menu as a player would: it opens the tab, presses list rows and buttons
// found by path, steps a frame and reads the captions, panels, cameras and stored keys. Settings,
// and a starting balance where one is needed, go in before the menu is loaded. Prices are compared
// as pt-BR text, so the culture is set here and put back to en-US afterwards. One test reads the
// catalog without a menu, and the last one calls the shop directly to follow a trailer on display.
struct GaragemTab : ::testing::Test {
    test::TestWorld t;
    void SetUp() override {
        SetCurrentCulture(Culture::FromName("pt-BR"));
        t.settings().Set("ads", "simulated");
        t.settings().Set("adsLoadSeconds", "0.1");
        RegisterGameScenes(t.world());
    }
    void TearDown() override { SetCurrentCulture(Culture::FromName("en-US")); }
    void OpenGaragem() {
        t.world().LoadSceneNow("Menu");
        t.Step(2);
        t.world().FindObjectOfType<MenuManager>()->OpenMenu(1);
        t.Step(2);
    }
    GameObject* At(const std::string& path) {
        RefResult r = ResolveRef(t.world(), path);
        EXPECT_TRUE(r.ok()) << path << ": " << r.error;
        return r.object;
    }
    // Gives null both for a missing object and for one without a Button.
    Button* ButtonAt(const std::string& path) {
        GameObject* go = At(path);
        return go ? go->GetComponent<Button>() : nullptr;
    }
    Camera* CameraNamed(const char* name) {
        GameObject* go = t.world().Find(name);
        return go ? go->GetComponent<Camera>() : nullptr;
    }
};

TEST_F(GaragemTab, ShowroomCameraDrawsOnlyWhileTheTabIsShown) {
    // Loaded without OpenGaragem, because the state before the tab is opened is part of the test.
    t.world().LoadSceneNow("Menu");
    t.Step(2);
    ASSERT_NE(CameraNamed("ShowroomCamera"), nullptr);
    ASSERT_NE(CameraNamed("MenuCamera"), nullptr);
    // At each of the three stages exactly one of the two cameras is enabled; with both on, two
    // views would be drawn.
    EXPECT_FALSE(CameraNamed("ShowroomCamera")->enabled());
    EXPECT_TRUE(CameraNamed("MenuCamera")->enabled());
    auto* tabs = t.world().FindObjectOfType<MenuManager>();
    tabs->OpenMenu(1);
    t.Step();
    EXPECT_TRUE(CameraNamed("ShowroomCamera")->enabled());
    EXPECT_FALSE(CameraNamed("MenuCamera")->enabled());
    tabs->OpenMenu(2);
    t.Step();
    EXPECT_FALSE(CameraNamed("ShowroomCamera")->enabled());
    EXPECT_TRUE(CameraNamed("MenuCamera")->enabled());
}

TEST_F(GaragemTab, NewPlayerOwnsTheTractorAndSeesTheWholeCatalog) {
    OpenGaragem();
    auto* shop = t.world().FindObjectOfType<VehicleShop>();
    ASSERT_NE(shop, nullptr);
    ASSERT_TRUE(shop->catalog);
    EXPECT_EQ(shop->catalog->vehicles[0].id, kDefaultTruckId);
    EXPECT_TRUE(VehicleShop::IsOwned(kDefaultTruckId));
    EXPECT_EQ(shop->selectedIndex, 0);
    // The preview is the real vehicle, held still.
    ASSERT_TRUE(shop->currentPreview);
    auto* controller = shop->currentPreview->GetComponentInChildren<VehicleController>(true);
    ASSERT_NE(controller, nullptr);
    // The preview carries the real controller, so control has to be off or driving input would
    // reach a vehicle on display.
    EXPECT_FALSE(controller->canControl);

    GameObject* list = At("**/Garagem/ListaVeiculos/Lista");
    ASSERT_NE(list, nullptr);
    // One row per catalog entry, in catalog order. The other tests rely on this when they press #2
    // for the box truck.
    ASSERT_EQ(list->transform().childCount(), shop->catalog->count());
    GameObject* third = At("**/Lista/#2");
    ASSERT_NE(third, nullptr);
    std::vector<Text*> texts = third->GetComponentsInChildren<Text>(true);
    // Guards the two reads below, which expect the name first and the price second.
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[0]->text, "Caminhão Baú");
    EXPECT_EQ(texts[1]->text, "R$ 130.000");
    EXPECT_FALSE(At("**/Garagem/btnBuy")->activeSelf());
    EXPECT_EQ(At("**/Garagem/btnSelect/Text")->GetComponent<Text>()->text, "Selecionado");
}

TEST_F(GaragemTab, BuyingTheBoxTruckThroughTheButtonsUpdatesTheBalanceLabel) {
    // Exactly the price of the box truck, so the test also shows that a balance equal to the price
    // is enough and leaves 0.
    t.store().SetFloat(DinheiroManager::CHAVE_SALDO, 130000);
    OpenGaragem();
    // Buying takes three presses: the row puts the truck on display, btnBuy opens the question,
    // and the confirm button completes the purchase.
    ASSERT_TRUE(ButtonAt("**/Lista/#2")->Press());
    t.Step();
    ASSERT_TRUE(ButtonAt("**/Garagem/btnBuy")->Press());
    t.Step();
    ASSERT_TRUE(At("**/PainelConfirmarCompra")->activeSelf());
    EXPECT_EQ(At("**/PainelConfirmarCompra/Cartao/Texto")->GetComponent<Text>()->text,
              "Comprar Caminhão Baú por R$ 130.000?");
    ASSERT_TRUE(ButtonAt("**/PainelConfirmarCompra/Cartao/ConfirmarCompra")->Press());
    t.Step();
    EXPECT_TRUE(VehicleShop::IsOwned("caminhao_bau"));
    EXPECT_FLOAT_EQ(DinheiroManager::Instance->saldo, 0);
    EXPECT_EQ(t.world().FindObjectOfType<DinheiroUIText>()->texto->text, "R$ 0");
    // Owning a vehicle does not select it; that is a press of its own, and it is what gets stored.
    // The default of -1 below keeps a missing key from passing as an index.
    ASSERT_TRUE(ButtonAt("**/Garagem/btnSelect")->Press());
    t.Step();
    EXPECT_EQ(t.ReopenStore()->GetInt("SHOP_SELECTED_INDEX", -1), 2);
}

TEST_F(GaragemTab, AStartingBalanceBuysNothingButTheNotEnoughMoneyPanelOpens) {
    OpenGaragem();  // a new player: 20 000
    ASSERT_TRUE(ButtonAt("**/Lista/#4")->Press());
    t.Step();
    ASSERT_TRUE(ButtonAt("**/Garagem/btnBuy")->Press());
    t.Step();
    EXPECT_TRUE(At("**/PainelMoneyInsuficiente")->activeSelf());
    ASSERT_TRUE(ButtonAt("**/PainelMoneyInsuficiente/Cartao/FecharMoneyInsuficiente")->Press());
    t.Step();
    // Find passes over inactive objects, so getting nothing back means that the panel is closed.
    EXPECT_FALSE(t.world().Find("PainelMoneyInsuficiente"));
}

TEST_F(GaragemTab, TheCaptionNamesTheVehicleOnDisplayAndWhetherItIsOwnedRentedOrForSale) {
    OpenGaragem();  // a new player: 20 000, owning the tractor on display
    auto text = [&](const char* path) { return At(path)->GetComponent<Text>()->text; };
    EXPECT_EQ(text("**/Garagem/NomeVeiculo"), "Cavalo Mecânico 6x4");
    EXPECT_EQ(text("**/Garagem/StatusVeiculo"), "Na garagem");

    ASSERT_TRUE(ButtonAt("**/Lista/#2")->Press());
    t.Step();
    EXPECT_EQ(text("**/Garagem/NomeVeiculo"), "Caminhão Baú");
    EXPECT_EQ(text("**/Garagem/StatusVeiculo"), "R$ 130.000");
    // 130000 - 20000 = 110000 are missing. Both panel texts are already up to date while their
    // panels are still closed, just from putting the truck on display.
    EXPECT_EQ(text("**/PainelMoneyInsuficiente/Cartao/Texto"),
              "Faltam R$ 110.000 para o Caminhão Baú.");
    EXPECT_EQ(text("**/PainelConfirmarAluguel/Cartao/Texto"),
              "Assista a um anúncio para dirigir o Caminhão Baú na próxima partida.");

    // Rented for the next game (as the rental ad grants it): the shop says so.
    t.store().SetInt(VehicleShop::RENTED_ACTIVE, 1);
    t.store().SetInt(VehicleShop::RENTED_INDEX, 2);
    // Nothing is pressed here: the caption follows the stored rental within a frame.
    t.Step();
    EXPECT_EQ(text("**/Garagem/StatusVeiculo"), "Alugado");
    ASSERT_TRUE(ButtonAt("**/Lista/#3")->Press());
    t.Step();
    EXPECT_EQ(text("**/Garagem/StatusVeiculo"), "R$ 320.000") << "only the rented one says so";
}

TEST(GameCatalogPrices, OnlyTheDefaultTractorIsWithinANewPlayersMoney) {
    test::TestWorld t;
    std::shared_ptr<VehicleCatalogSO> catalog = content::LoadGameCatalog();
    ASSERT_TRUE(catalog);
    int tractor = catalog->IndexOf(kDefaultTruckId);
    // Checked before the casts below, where a negative index would turn into a huge one.
    ASSERT_GE(tractor, 0);
    EXPECT_EQ(catalog->vehicles[size_t(tractor)].tipo, TipoCaminhao::Reboque);
    EXPECT_EQ(catalog->vehicles[size_t(tractor)].price, 0);
    for (const VehicleEntry& e : catalog->vehicles) {
        if (e.id == kDefaultTruckId) continue;
        // Strictly more than the 20000 a new player starts with, so none of these can be the first
        // purchase.
        EXPECT_GT(e.price, 20000) << e.id;
        if (e.tipo == TipoCaminhao::Reboque) {
            EXPECT_GT(e.price, catalog->vehicles[size_t(tractor)].price) << e.id;
        }
    }
    int bau = catalog->IndexOf("caminhao_bau");
    ASSERT_GE(bau, 0);
    EXPECT_EQ(catalog->vehicles[size_t(bau)].price, 130000);
}

// The pick-up with its small trailer shows that trailer at its hitch, held still and never
// taken for a job's trailer; the trailer goes when another vehicle is put on display.
TEST_F(GaragemTab, ThePickUpIsShownWithItsTrailerBehindAndTheTrailerGoesWithIt) {
    OpenGaragem();
    auto* shop = t.world().FindObjectOfType<VehicleShop>();
    auto* view = t.world().FindObjectOfType<ShowroomView>();
    ASSERT_NE(shop, nullptr);
    ASSERT_NE(view, nullptr);
    // Found by id, so the test does not depend on the catalog's order; -1 means not found and
    // fails the checks below.
    int picape = -1, sedan = -1;
    for (int i = 0; i < shop->catalog->count(); ++i) {
        if (shop->catalog->vehicles[size_t(i)].id == "picape_carretinha") picape = i;
        if (shop->catalog->vehicles[size_t(i)].id == "sedan") sedan = i;
    }
    ASSERT_GE(picape, 0);
    ASSERT_GE(sedan, 0);
    EXPECT_FALSE(view->currentTrailer) << "the tractor on display at the start tows nothing here";

    shop->PreviewVehicle(picape);
    t.Step(30);  // half a second of physics: it must stay where it was put
    GameObject* vehicle = shop->currentPreview.get();
    GameObject* trailer = view->currentTrailer.get();
    ASSERT_NE(vehicle, nullptr);
    ASSERT_NE(trailer, nullptr);
    // As a child of the vehicle, the trailer moves with it and is destroyed with it.
    EXPECT_TRUE(trailer->transform().IsChildOf(&vehicle->transform()));
    EXPECT_NE(trailer->tag, "Trailer");
    Transform* hitch = vehicle->transform().Find("Hitch");
    Transform* kingpin = trailer->transform().Find("Kingpin");
    ASSERT_NE(hitch, nullptr);
    ASSERT_NE(kingpin, nullptr);
    EXPECT_LT(glm::distance(hitch->position(), kingpin->position()), 0.05f)
        << "the trailer's kingpin sits on the pick-up's hitch";
    // The dot product with the vehicle's forward direction gives the signed distance along its
    // length, so a value below -2 means more than two metres behind.
    Vector3 back = trailer->transform().position() - vehicle->transform().position();
    EXPECT_LT(glm::dot(back, vehicle->transform().forward()), -2.f) << "behind the pick-up";
    // 0.99 allows about 8 degrees between the two directions, so a trailer put on backwards or
    // askew fails.
    EXPECT_GT(glm::dot(trailer->transform().forward(), vehicle->transform().forward()), 0.99f);
    EXPECT_FALSE(trailer->GetComponentInChildren<Engate>(true))
        << "a showroom trailer never couples";
    // A Ref turns false once its object is destroyed, where a raw pointer would be left dangling.
    // It has to be taken before the next preview replaces the pick-up.
    Ref<GameObject> shown = trailer;

    shop->PreviewVehicle(sedan);
    t.Step(2);
    EXPECT_FALSE(shown) << "the trailer went with the pick-up";
    EXPECT_FALSE(view->currentTrailer);
    // Looks through the new vehicle's children as well, inactive ones included, so a trailer
    // handed over to the sedan would be noticed.
    EXPECT_EQ(shop->currentPreview->GetComponentInChildren<VehicleTrailer>(true), nullptr);

    shop->PreviewVehicle(picape);
    t.Step(2);
    EXPECT_TRUE(view->currentTrailer) << "and comes back with it";
}

}  // namespace
}  // namespace boleia
