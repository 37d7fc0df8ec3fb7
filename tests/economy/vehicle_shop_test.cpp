// The vehicle shop: first run, selection, purchase, rental by rewarded ad, and the list's
// buttons, on a small catalog of plain templates with the simulated ads provider.
#include "economy/VehicleShop.h"

#include <gtest/gtest.h>

#include "economy/DinheiroManager.h"
#include "economy/ShopCamera.h"
#include "economy/VehicleShopUI.h"
#include "platform/ads/ads.h"
#include "platform/format/format.h"
#include "support/test_world.h"

namespace boleia {
namespace {

// Each test starts from an empty world with five vehicles, three closed panels and a preview
// point. Tests that spend money call Ledger before MakeShop; the rest start with MakeShop alone.
class Shop : public ::testing::Test {
protected:
    test::TestWorld t;
    std::shared_ptr<VehicleCatalogSO> catalog = std::make_shared<VehicleCatalogSO>();
    GameObject *compra = nullptr, *saldo = nullptr, *aluguel = nullptr;
    Transform* point = nullptr;

    void SetUp() override {
        // Price labels depend on the current culture: pt-BR groups thousands with dots, as in "R$
        // 10.000". The culture is not part of the test world, so TearDown sets en-US again for the
        // tests that follow.
        SetCurrentCulture(Culture::FromName("pt-BR"));
        t.settings().Set("ads", "simulated");
        // The waits in the tests lean on these two times: 0.3 s is enough for a load to come back,
        // and 0.7 s is enough to pass the 0.5 s countdown.
        t.settings().Set("adsLoadSeconds", "0.1");
        t.settings().Set("adsDurationSeconds", "0.5");
        t.settings().Set("adsRewardedUnit", "aluguel-teste");
        // Index, id and price go together: i = 0 gives "v0" at 10 000 and i = 4 gives "v4" at 50
        // 000. Tests use this to go from index 2 straight to "v2" and 30 000.
        for (int i = 0; i < 5; ++i) AddEntry("v" + std::to_string(i), 10000 * (i + 1));
        compra = Panel("PainelConfirmarCompra");
        saldo = Panel("PainelMoneyInsuficiente");
        aluguel = Panel("PainelConfirmarAluguel");
        point = &t.world().CreateObject("PontoPreview")->transform();
    }
    void TearDown() override { SetCurrentCulture(Culture::FromName("en-US")); }

    void AddEntry(std::string id, int price, float cameraDistance = 8) {
        VehicleEntry e;
        e.displayName = "Veículo " + id;
        e.price = price;
        e.cameraDistance = cameraDistance;
        e.cameraEight = 1.5f;
        // The template adds nothing to its object, so tests recognise a preview by its name alone:
        // "Modelo_v2" shows up as "Modelo_v2(Clone)".
        e.template_ = Prefab{"Modelo_" + id, [](GameObject&) {}};
        // The id is moved last because the display name and the template name above are still
        // built from it.
        e.id = std::move(id);
        catalog->vehicles.push_back(std::move(e));
    }
    GameObject* Panel(const char* name) {
        GameObject* p = t.world().CreateObject(name);
        // Panels start closed, so a panel found open in a test was opened by the shop.
        p->SetActive(false);
        return p;
    }
    // The balance goes into the store before the manager is added, so the manager starts with it
    // as its saldo.
    DinheiroManager* Ledger(float balance) {
        t.store().SetFloat(DinheiroManager::CHAVE_SALDO, balance);
        return t.world().CreateObject("Dinheiro")->AddComponent<DinheiroManager>();
    }
    // The shop's fields are filled between BeginBuild and EndBuild and one step follows, so its
    // startup works with the catalog, default id and panels in place. When this returns, the
    // first-run grant and the first preview are already done.
    VehicleShop* MakeShop(std::string defaultId = "", ShopCamera* camera = nullptr) {
        t.world().BeginBuild();
        auto* shop = t.world().CreateObject("Loja")->AddComponent<VehicleShop>();
        shop->catalog = catalog;
        shop->defaultTruckId = std::move(defaultId);
        shop->previewPoint = point;
        shop->shopCamera = camera;
        shop->panelConfirmarCompra = compra;
        shop->panelMoneyInsuficiente = saldo;
        shop->panelConfirmarAluguel = aluguel;
        t.world().EndBuild();
        t.Step();
        return shop;
    }
    // Reads the store and not the shop, so it tells what was recorded; a missing key counts as not
    // owned.
    bool Owned(const std::string& id) { return t.store().GetInt("VEH_OWNED_" + id, 0) == 1; }
    GameObject* PreviewObject(VehicleShop& shop) { return shop.currentPreview.get(); }
    // Opens the rental panel and waits for the ad to load.
    void LoadRentAd(VehicleShop& shop) {
        // The ASSERT macros need a function returning void, and a failure leaves only this helper,
        // not the test that called it.
        shop.RentCurrentPreview();
        ASSERT_TRUE(aluguel->activeSelf());
        ASSERT_TRUE(t.StepUntil([&] { return shop.rewardedRent != nullptr; }, 120));
    }
    // Closes the ad through its own button, as a player would. The ad has to be on screen already,
    // so callers step the world between ConfirmarAluguel and this call.
    void CloseAd() {
        GameObject* fechar = t.world().Find("AnuncioSimulado/Fechar");
        ASSERT_NE(fechar, nullptr);
        ASSERT_TRUE(fechar->GetComponent<Button>()->Press());
    }
};

// [SECTION] First run and selection
TEST_F(Shop, FirstRunOwnsAndSelectsTheDefaultVehicle) {
    VehicleShop* shop = MakeShop("v2");
    EXPECT_TRUE(Owned("v2"));
    EXPECT_FALSE(Owned("v0"));
    // The default is given as an id but kept as an index: "v2" is the third entry, so both the
    // selection and the preview are 2.
    EXPECT_EQ(shop->selectedIndex, 2);
    EXPECT_EQ(shop->previewIndex, 2);
    EXPECT_EQ(t.ReopenStore()->GetInt("SHOP_SELECTED_INDEX", -1), 2);  // flushed
    EXPECT_EQ(t.ReopenStore()->GetInt("SHOP_INITIALIZED", 0), 1);
    EXPECT_TRUE(catalog->vehicles[2].selected);
    EXPECT_FALSE(catalog->vehicles[0].selected);
    ASSERT_NE(PreviewObject(*shop), nullptr);
    EXPECT_EQ(PreviewObject(*shop)->name, "Modelo_v2(Clone)");
    EXPECT_EQ(PreviewObject(*shop)->transform().parent(), point);
}

TEST_F(Shop, FirstRunWithAnUnknownOrEmptyDefaultOwnsNothingAndSelectsTheFirst) {
    for (const char* id : {"nao_existe", ""}) {
        SCOPED_TRACE(id);
        // Without this the second pass would find SHOP_INITIALIZED from the first one and would no
        // longer be a first run.
        t.store().DeleteAll();
        VehicleShop* shop = MakeShop(id);
        for (const VehicleEntry& e : catalog->vehicles) EXPECT_FALSE(Owned(e.id));
        EXPECT_EQ(shop->selectedIndex, 0);
        // The -1 default tells a stored 0 from a key that was never written.
        EXPECT_EQ(t.store().GetInt("SHOP_SELECTED_INDEX", -1), 0);
        // The old shop has to be gone before the next pass, since both would work on the same
        // catalog, store and preview point.
        t.world().Destroy(&shop->gameObject());
        t.Step();
    }
}

TEST_F(Shop, LaterRunsKeepTheStoredChoice) {
    // Setting this flag by hand makes the shop start as on a later run, so the "v2" default passed
    // below must have no effect.
    t.store().SetInt("SHOP_INITIALIZED", 1);
    t.store().SetInt("SHOP_SELECTED_INDEX", 3);
    VehicleShop* shop = MakeShop("v2");
    EXPECT_FALSE(Owned("v2"));  // only a first run grants the default vehicle
    EXPECT_EQ(shop->selectedIndex, 3);
}

TEST_F(Shop, StoredIndexOutsideTheCatalogShowsTheNearestEnd) {
    struct Case {
        int stored, shown;
    };
    // Five vehicles give the valid indexes 0 to 4, so 99 ends at 4 and -7 at 0. The selection, the
    // preview, the selected flag and the shown object must all agree on the corrected index.
    for (Case c : {Case{99, 4}, {-7, 0}}) {
        SCOPED_TRACE(c.stored);
        t.store().SetInt("SHOP_INITIALIZED", 1);
        t.store().SetInt("SHOP_SELECTED_INDEX", c.stored);
        VehicleShop* shop = MakeShop();
        EXPECT_EQ(shop->selectedIndex, c.shown);
        ASSERT_NE(shop->Selected(), nullptr);
        EXPECT_EQ(shop->Selected()->id, catalog->vehicles[size_t(c.shown)].id);
        EXPECT_EQ(shop->Preview()->id, catalog->vehicles[size_t(c.shown)].id);
        EXPECT_TRUE(catalog->vehicles[size_t(c.shown)].selected);
        EXPECT_EQ(PreviewObject(*shop)->name, "Modelo_v" + std::to_string(c.shown) + "(Clone)");
        t.world().Destroy(&shop->gameObject());
        t.Step();
    }
}

TEST_F(Shop, PreviewClampsItsIndexAndReplacesTheShownVehicle) {
    VehicleShop* shop = MakeShop("v0");
    // A Ref turns false once its object is destroyed, which lets the test ask about the first
    // preview after it has been replaced.
    Ref<GameObject> first = PreviewObject(*shop);
    struct Case {
        int asked, shown;
    };
    // With five vehicles, 3 stays 3, 12 becomes 4 and -1 becomes 0; the shown object follows the
    // corrected index, not the one asked for.
    for (Case c : {Case{3, 3}, {12, 4}, {-1, 0}}) {
        shop->PreviewVehicle(c.asked);
        EXPECT_EQ(shop->previewIndex, c.shown);
        EXPECT_EQ(PreviewObject(*shop)->name, "Modelo_v" + std::to_string(c.shown) + "(Clone)");
    }
    // The world gets a step to drop the replaced previews before the children of the point are
    // counted.
    t.Step();
    EXPECT_FALSE(first);  // the earlier previews are gone
    EXPECT_EQ(point->childCount(), 1);
    EXPECT_EQ(shop->selectedIndex, 0);  // looking is not choosing
}

TEST_F(Shop, SelectStoresThePreviewAndBackDropsAnUnconfirmedOne) {
    VehicleShop* shop = MakeShop("v0");
    shop->PreviewVehicle(3);
    shop->SelectCurrentPreview();
    EXPECT_EQ(shop->selectedIndex, 3);
    EXPECT_EQ(t.ReopenStore()->GetInt("SHOP_SELECTED_INDEX", -1), 3);
    EXPECT_TRUE(catalog->vehicles[3].selected);
    EXPECT_FALSE(catalog->vehicles[0].selected);

    shop->PreviewVehicle(1);
    // The preview goes from 1 back to 3, the choice made above, and not to the "v0" the shop began
    // with.
    shop->ResetToSavedSelection();
    EXPECT_EQ(shop->previewIndex, 3);
    EXPECT_EQ(shop->selectedIndex, 3);
}

TEST_F(Shop, DestroyingTheShopClearsEverySelectedFlag) {
    VehicleShop* shop = MakeShop("v1");
    ASSERT_TRUE(catalog->vehicles[1].selected);
    // The selected flags live in the shared catalog, which outlasts the shop because the fixture
    // holds it too. Flags left set would still be there for the next shop that uses the catalog.
    t.world().Destroy(&shop->gameObject());
    t.Step();
    for (const VehicleEntry& e : catalog->vehicles) EXPECT_FALSE(e.selected);
}

TEST_F(Shop, MissingPreviewPointShowsNothingButTheShopStillWorks) {
    // This must come before MakeShop, which copies the pointer into the shop.
    point = nullptr;
    Ledger(50000);
    VehicleShop* shop = MakeShop("v0");
    EXPECT_EQ(PreviewObject(*shop), nullptr);
    shop->PreviewVehicle(1);
    // The purchase works on the preview index and not on a shown object: 50 000 covers the 20 000
    // of "v1" although no model stands in the scene.
    shop->BuyCurrentPreview();
    shop->ConfirmarCompra();
    EXPECT_TRUE(Owned("v1"));
}

// [SECTION] Purchase
TEST_F(Shop, BuyingWithExactlyThePriceLeavesNothingAndOwnsTheVehicle) {
    // The balance equals the price of entry 2, 10 000 * (2 + 1), so this is the edge where the
    // purchase must still go through and leave 0.
    DinheiroManager* ledger = Ledger(30000);
    VehicleShop* shop = MakeShop("v0");
    shop->PreviewVehicle(2);  // 30 000
    shop->BuyCurrentPreview();
    EXPECT_TRUE(compra->activeSelf());
    EXPECT_FALSE(saldo->activeSelf());
    shop->ConfirmarCompra();
    EXPECT_FLOAT_EQ(ledger->saldo, 0);
    EXPECT_TRUE(Owned("v2"));
    EXPECT_EQ(t.ReopenStore()->GetInt("VEH_OWNED_v2", 0), 1);
    EXPECT_FALSE(compra->activeSelf());
    EXPECT_EQ(ledger->historico.front().descricao, "Compra veículo");
    EXPECT_EQ(shop->selectedIndex, 0);  // buying does not select
    // Owned now: buying again does nothing.
    shop->BuyCurrentPreview();
    EXPECT_FALSE(compra->activeSelf());
    EXPECT_FALSE(saldo->activeSelf());
}

TEST_F(Shop, NotEnoughMoneyOpensItsPanelAndDebitsNothing) {
    // One below the 30 000 asked, the nearest whole balance that must be refused.
    DinheiroManager* ledger = Ledger(29999);
    VehicleShop* shop = MakeShop("v0");
    shop->PreviewVehicle(2);
    shop->BuyCurrentPreview();
    EXPECT_TRUE(saldo->activeSelf());
    EXPECT_FALSE(compra->activeSelf());
    EXPECT_FLOAT_EQ(ledger->saldo, 29999);
    shop->FecharMoneyInsuficiente();
    EXPECT_FALSE(saldo->activeSelf());
    EXPECT_FALSE(Owned("v2"));
}

// The price is checked again on confirming, not just when the panel opens. Opening passes with 30
// 000, the toll takes 5 000, and the 25 000 left no longer covers 30 000, so nothing is debited
// and nothing is owned.
TEST_F(Shop, BalanceSpentBeforeConfirmingLeavesTheVehicleUnowned) {
    DinheiroManager* ledger = Ledger(30000);
    VehicleShop* shop = MakeShop("v0");
    shop->PreviewVehicle(2);
    shop->BuyCurrentPreview();
    ASSERT_TRUE(compra->activeSelf());
    ASSERT_TRUE(ledger->Remover(5000, "Pagamento de pedágio"));
    shop->ConfirmarCompra();
    EXPECT_FALSE(Owned("v2"));
    EXPECT_FLOAT_EQ(ledger->saldo, 25000);
    EXPECT_FALSE(compra->activeSelf());  // closes without a message
    EXPECT_FALSE(saldo->activeSelf());
}

TEST_F(Shop, CancelClosesTheConfirmation) {
    // Far more than the 20 000 of "v1", so the cancel is the only reason the vehicle stays
    // unowned.
    Ledger(90000);
    VehicleShop* shop = MakeShop("v0");
    shop->PreviewVehicle(1);
    shop->BuyCurrentPreview();
    shop->FecharConfirmacao();
    EXPECT_FALSE(compra->activeSelf());
    EXPECT_FALSE(Owned("v1"));
}

// [SECTION] Rental by rewarded ad
TEST_F(Shop, WatchingTheAdRentsTheVehicleUntilTheNextShop) {
    VehicleShop* shop = MakeShop("v0");
    shop->PreviewVehicle(3);
    LoadRentAd(*shop);
    // Confirming closes the panel and sets rewardProcessing at once, while the ad is looked for
    // one step later. The flag stays set through the ad and the delay after it, until the rental
    // is stored.
    shop->ConfirmarAluguel();
    EXPECT_TRUE(shop->rewardProcessing);
    EXPECT_FALSE(aluguel->activeSelf());
    t.Step();
    EXPECT_TRUE(ads::SimulatedAdOnScreen());
    t.StepSeconds(0.7f);  // the countdown ends: the reward is earned
    EXPECT_TRUE(Log::Contains("Reward recebido"));
    CloseAd();
    t.StepSeconds(0.2f);
    EXPECT_TRUE(shop->rewardProcessing);  // the rental comes 0.3 s after the close
    // Together with the 0.2 s above this makes 0.5 s since the close, past the 0.3 s delay.
    t.StepSeconds(0.3f);
    EXPECT_FALSE(shop->rewardProcessing);
    EXPECT_EQ(shop->selectedIndex, 3);
    auto saved = t.ReopenStore();
    // A rental is an index and an active flag in the store, next to the ordinary selection. It
    // writes no ownership key, so the vehicle still counts as not owned.
    EXPECT_EQ(saved->GetInt("SHOP_RENTED_INDEX", -1), 3);
    EXPECT_EQ(saved->GetInt("SHOP_RENTED_ACTIVE", 0), 1);
    EXPECT_EQ(saved->GetInt("SHOP_SELECTED_INDEX", -1), 3);
    EXPECT_FALSE(Owned("v3"));
    EXPECT_TRUE(catalog->vehicles[3].selected);
    EXPECT_TRUE(VehicleShop::IsRented(3));
    EXPECT_FALSE(VehicleShop::IsRented(2)) << "only the vehicle rented counts as rented";

    // Leaving and coming back: the rental is over and the first vehicle is selected.
    t.world().Destroy(&shop->gameObject());
    t.Step();
    shop = MakeShop("v0");
    EXPECT_EQ(shop->selectedIndex, 0);
    saved = t.ReopenStore();
    EXPECT_EQ(saved->GetInt("SHOP_SELECTED_INDEX", -1), 0);
    // Ending a rental writes 0 to the active flag but removes the index key. The -1 default shows
    // that the 0 was really stored.
    EXPECT_EQ(saved->GetInt("SHOP_RENTED_ACTIVE", -1), 0);
    EXPECT_FALSE(saved->HasKey("SHOP_RENTED_INDEX"));
    EXPECT_FALSE(VehicleShop::IsRented(3));
}

TEST_F(Shop, RentalResetsToTheFirstVehicleNotTheOneChosenBefore) {
    VehicleShop* shop = MakeShop("v2");
    ASSERT_EQ(shop->selectedIndex, 2);
    // The rental is written straight to the store, with no ad involved. The first shop has already
    // stored 2 as the choice, so a reset to that choice would show up as 2 instead of 0.
    t.store().SetInt("SHOP_RENTED_ACTIVE", 1);
    t.store().SetInt("SHOP_RENTED_INDEX", 4);
    t.world().Destroy(&shop->gameObject());
    t.Step();
    shop = MakeShop("v2");
    EXPECT_EQ(shop->selectedIndex, 0);
}

TEST_F(Shop, ASecondTapWhileTheAdRunsShowsNoSecondAd) {
    VehicleShop* shop = MakeShop("v0");
    shop->PreviewVehicle(1);
    LoadRentAd(*shop);
    shop->ConfirmarAluguel();
    // This call arrives while rewardProcessing is still set by the first one, and it must not show
    // the ad again.
    shop->ConfirmarAluguel();
    t.Step(2);
    // Neither the fixture nor this test creates a canvas, so every canvas found here belongs to an
    // ad.
    EXPECT_EQ(t.world().FindObjectsOfType<Canvas>().size(), 1u);  // one "AnuncioSimulado"
    CloseAd();
    t.StepSeconds(0.5f);
    EXPECT_FALSE(shop->rewardProcessing);
    EXPECT_EQ(shop->selectedIndex, 1);  // closing early still grants the rental
}

// "Assistir" tapped before the ad has loaded: the panel stays, the button says the ad is
// loading, and the ad shows as soon as it is there.
TEST_F(Shop, ConfirmingBeforeTheAdLoadsWaitsForItAndThenShowsIt) {
    VehicleShop* shop = MakeShop("v0");
    Text* label = t.world().CreateObject("Assistir")->AddComponent<Text>();
    label->text = "Assistir";
    // MakeShop leaves this label unset, so tests that read the button's text attach one
    // themselves.
    shop->textoConfirmarAluguel = label;
    shop->PreviewVehicle(1);
    shop->RentCurrentPreview();  // the load has not come back yet
    // No step has run since the load was asked for, so the ad cannot be there yet and the tap can
    // only begin a wait.
    shop->ConfirmarAluguel();
    EXPECT_TRUE(aluguel->activeSelf()) << "not closed silently";
    EXPECT_EQ(label->text, "Anúncio carregando…");
    EXPECT_TRUE(shop->aguardandoAnuncio);
    shop->ConfirmarAluguel();  // a second tap while waiting changes nothing
    ASSERT_TRUE(t.StepUntil([] { return ads::SimulatedAdOnScreen(); }, 120));
    EXPECT_FALSE(aluguel->activeSelf());
    // The waiting text is temporary: the label gets back the words it had before the tap.
    EXPECT_EQ(label->text, "Assistir");
    EXPECT_EQ(t.world().FindObjectsOfType<Canvas>().size(), 1u) << "one ad";
    CloseAd();
    t.StepSeconds(0.5f);
    EXPECT_EQ(shop->selectedIndex, 1);
    EXPECT_EQ(t.store().GetInt("SHOP_RENTED_ACTIVE", 0), 1);
}

// How a wait ends without an ad: the load fails or the player cancels. Neither rents anything
// nor leaves the rental button dead.
TEST_F(Shop, AWaitWithoutAnAdEndsWithTheButtonAsBefore) {
    struct Case {
        const char* name;
        const char* fill;  // adsFill
        bool cancel;       // Cancelar while waiting
    } cases[] = {
        {"load fails", "0", false},
        {"cancelled", "1", true},
    };
    for (const Case& c : cases) {
        // The two passes end the wait in different ways: "0" makes the load come back empty, while
        // "1" lets an ad arrive after the player has already cancelled.
        t.settings().Set("adsFill", c.fill);
        VehicleShop* shop = MakeShop("v0");
        Text* label = t.world().CreateObject("Assistir")->AddComponent<Text>();
        label->text = "Assistir";
        shop->textoConfirmarAluguel = label;
        shop->PreviewVehicle(1);
        shop->RentCurrentPreview();
        shop->ConfirmarAluguel();
        EXPECT_EQ(label->text, "Anúncio carregando…") << c.name;
        if (c.cancel) shop->FecharConfirmacaoAluguel();
        // One second is far beyond the 0.1 s load, so in the cancelled case the ad has had time to
        // arrive and must still not appear.
        t.StepSeconds(1);
        EXPECT_FALSE(ads::SimulatedAdOnScreen()) << c.name;
        EXPECT_FALSE(aluguel->activeSelf()) << c.name;
        EXPECT_EQ(label->text, "Assistir") << c.name;
        EXPECT_FALSE(shop->rewardProcessing) << c.name << ": the button is not dead";
        // The second pass is a later run on the same store, but the first one stored index 0, so 0
        // is expected both times.
        EXPECT_EQ(shop->selectedIndex, 0) << c.name;
        EXPECT_EQ(t.store().GetInt("SHOP_RENTED_ACTIVE", 0), 0) << c.name;
        t.world().Destroy(&shop->gameObject());
        t.Step();
    }
}

// With no ad held and none on its way, confirming closes the panel and nothing happens.
TEST_F(Shop, WithNoAdComingConfirmingDoesNothing) {
    t.settings().Set("adsFill", "0");
    VehicleShop* shop = MakeShop("v0");
    shop->PreviewVehicle(1);
    for (int attempt = 0; attempt < 5; ++attempt) {  // more failures than tolerated
        shop->RentCurrentPreview();
        t.StepSeconds(0.3f);
    }
    // Confirming while a load is still running would start a wait instead, so the test first makes
    // sure none is.
    ASSERT_FALSE(shop->rentAdLoading);
    shop->ConfirmarAluguel();
    EXPECT_FALSE(shop->rewardProcessing);
    EXPECT_FALSE(aluguel->activeSelf());
    t.StepSeconds(1);
    EXPECT_FALSE(ads::SimulatedAdOnScreen());
    EXPECT_EQ(shop->selectedIndex, 0);
    EXPECT_EQ(t.store().GetInt("SHOP_RENTED_ACTIVE", 0), 0);
}

TEST_F(Shop, AfterMoreFailedLoadsThanToleratedTheShopStopsAsking) {
    t.settings().Set("adsFill", "0");  // no ad ever fills
    VehicleShop* shop = MakeShop("v0");
    for (int attempt = 1; attempt <= 6; ++attempt) {
        shop->RentCurrentPreview();
        t.StepSeconds(0.3f);
        shop->FecharConfirmacaoAluguel();
        // The count follows the attempts up to 4 and then stays: attempts 5 and 6 start no load,
        // so there is no further failure to count.
        EXPECT_EQ(int(shop->falhas), std::min(attempt, 4)) << attempt;
    }
    EXPECT_EQ(shop->rewardedRent, nullptr);
}

TEST_F(Shop, TheNextAdLoadsOnceOneCloses) {
    VehicleShop* shop = MakeShop("v0");
    LoadRentAd(*shop);
    // Holding the first ad keeps its address in use, so the next ad cannot be created at the same
    // address and pass for the old one in the comparison below.
    std::shared_ptr<ads::RewardedAd> first = shop->rewardedRent;
    shop->ConfirmarAluguel();
    t.Step();
    CloseAd();
    ASSERT_TRUE(
        t.StepUntil([&] { return shop->rewardedRent && shop->rewardedRent != first; }, 120));
    EXPECT_TRUE(shop->rewardedRent->CanShowAd());
}

// [SECTION] The list and its buttons
class ShopList : public Shop {
protected:
    VehicleShopUI* ui = nullptr;
    Button *buy = nullptr, *select = nullptr, *rent = nullptr, *back = nullptr;
    Transform* content = nullptr;

    static Prefab ButtonTemplate() {
        return Prefab{"Item", [](GameObject& root) {
                          root.AddComponent<Image>();
                          root.AddComponent<Button>();
                          CreatePanel(&root.transform(), "Icon", Color::White());
                          // The name is created before the price, and the tests rely on that
                          // order: Texts(i)[0] is the name and Texts(i)[1] the price.
                          CreateText(&root.transform(), "Nome", "");
                          CreateText(&root.transform(), "Preco", "");
                      }};
    }
    VehicleShop* MakeShopWithList(std::string defaultId) {
        // The shop comes first because the UI is handed a pointer to it, and by then the starting
        // selection and preview that the list displays are settled.
        VehicleShop* shop = MakeShop(std::move(defaultId));
        GameObject* canvas = CreateCanvas(t.world(), "Canvas");
        content = &t.world().CreateObject("Lista", &canvas->transform())->transform();
        t.world().CreateObject("Velho", content);  // whatever stood there goes
        buy = CreateButton(&canvas->transform(), "btnBuy", "Comprar");
        select = CreateButton(&canvas->transform(), "btnSelect", "Selecionar");
        rent = CreateButton(&canvas->transform(), "btnRent", "Alugar (anúncio)");
        back = CreateButton(&canvas->transform(), "btnBack", "Voltar");
        t.world().BeginBuild();
        ui = canvas->AddComponent<VehicleShopUI>();
        ui->content = content;
        ui->buttonTemplate = ButtonTemplate();
        ui->btnBuy = buy;
        ui->btnSelect = select;
        ui->btnRent = rent;
        ui->btnBack = back;
        ui->shop = shop;
        t.world().EndBuild();
        t.Step(2);
        return shop;
    }
    std::string Label(Button* b) {
        return b->gameObject().GetComponentInChildren<Text>(true)->text;
    }
    bool Shown(Button* b) { return b->gameObject().activeSelf(); }
    Button* Item(int i) { return content->GetChild(i)->gameObject().GetComponent<Button>(); }
    std::vector<Text*> Texts(int i) {
        return content->GetChild(i)->gameObject().GetComponentsInChildren<Text>(true);
    }
};

TEST_F(ShopList, BuildsOneButtonPerEntryWithNameAndGroupedPrice) {
    // The price is changed before the list is built, so the label is made from the new value.
    // Seven digits need two separators, which a five-digit price would not test.
    catalog->vehicles[4].price = 1234567;
    MakeShopWithList("v1");
    ASSERT_EQ(content->childCount(), 5);  // the old child is gone
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        std::vector<Text*> texts = Texts(i);
        ASSERT_GE(texts.size(), 2u);
        EXPECT_EQ(texts[0]->text, catalog->vehicles[size_t(i)].displayName);
        EXPECT_EQ(content->GetChild(i)->gameObject().name, catalog->vehicles[size_t(i)].id);
    }
    EXPECT_EQ(Texts(0)[1]->text, "R$ 10.000");
    EXPECT_EQ(Texts(4)[1]->text, "R$ 1.234.567");
    // The default "v1" is also the first preview, so item 1 carries the highlight from the start.
    EXPECT_EQ(Item(1)->GetComponent<Image>()->color, ui->colorPreview);
    EXPECT_EQ(Item(0)->GetComponent<Image>()->color, ui->colorNormal);
}

TEST_F(ShopList, ClickingAnItemPreviewsItAndMovesTheHighlight) {
    VehicleShop* shop = MakeShopWithList("v0");
    // No step follows the press: the preview and both colours change within the click itself.
    ASSERT_TRUE(Item(3)->Press());
    EXPECT_EQ(shop->previewIndex, 3);
    EXPECT_EQ(Item(3)->GetComponent<Image>()->color, ui->colorPreview);
    EXPECT_EQ(Item(0)->GetComponent<Image>()->color, ui->colorNormal);
}

TEST_F(ShopList, ButtonsFollowOwnershipSelectionAndRental) {
    // Enough for the 20 000 of "v1", the only vehicle bought in this test.
    Ledger(100000);
    VehicleShop* shop = MakeShopWithList("v0");
    // The owned, selected vehicle: only a disabled "Selecionado".
    EXPECT_FALSE(Shown(buy));
    EXPECT_FALSE(Shown(rent));
    EXPECT_TRUE(Shown(select));
    EXPECT_FALSE(select->interactable);
    EXPECT_EQ(Label(select), "Selecionado");

    // Not owned: buy and rent.
    ASSERT_TRUE(Item(1)->Press());
    t.Step();
    EXPECT_TRUE(Shown(buy));
    EXPECT_TRUE(Shown(rent));
    EXPECT_FALSE(Shown(select));
    ASSERT_TRUE(buy->Press());
    EXPECT_TRUE(compra->activeSelf());
    shop->ConfirmarCompra();
    t.Step();

    // Owned but not selected: "Selecionar", which selects.
    EXPECT_FALSE(Shown(buy));
    EXPECT_TRUE(Shown(select));
    EXPECT_TRUE(select->interactable);
    EXPECT_EQ(Label(select), "Selecionar");
    EXPECT_EQ(select->onClick.SubscriberCount(), 1u);  // one handler, however many refreshes
    ASSERT_TRUE(select->Press());
    EXPECT_EQ(shop->selectedIndex, 1);
    EXPECT_EQ(Label(select), "Selecionado");
    EXPECT_FALSE(select->interactable);

    // Back drops an unconfirmed preview.
    ASSERT_TRUE(Item(4)->Press());
    // Entry 1 was selected a moment ago, so Back goes from 4 to 1 and not to the default 0.
    ASSERT_TRUE(back->Press());
    EXPECT_EQ(shop->previewIndex, 1);

    // Rented here and selected: "Alugado".
    ASSERT_TRUE(Item(2)->Press());
    ASSERT_TRUE(rent->Press());
    EXPECT_TRUE(aluguel->activeSelf());
    ASSERT_TRUE(t.StepUntil([&] { return shop->rewardedRent != nullptr; }, 120));
    shop->ConfirmarAluguel();
    t.Step();
    CloseAd();
    // Past the 0.3 s between the close and the rental, so the buttons already show the rented
    // state.
    t.StepSeconds(0.5f);
    EXPECT_FALSE(Shown(buy));
    EXPECT_FALSE(Shown(rent));
    EXPECT_TRUE(Shown(select));
    EXPECT_EQ(Label(select), "Alugado");
    EXPECT_FALSE(select->interactable);
    EXPECT_EQ(buy->onClick.SubscriberCount(), 1u);
}

}  // namespace
}  // namespace boleia
