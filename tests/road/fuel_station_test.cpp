// Fuel stations: the engine-off warning, the price of the first active pump zone, the total
// fixed at the panel, the 40 litres a second fill with its debit, the frozen vehicle, leaving
// during the "Tanque Cheio!" wait, and the empty-tank panel at exactly 0 litres. Real physics:
// the tractor unit on flat ground, moved into the pump zone.
#include <gtest/gtest.h>

#include "ads/AdManager.h"
#include "content/vehicles/VehicleTemplates.h"
#include "core/GameNames.h"
#include "economy/DinheiroManager.h"
#include "platform/format/format.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle/vehicle_settings.h"
#include "road/PostoSystem.h"
#include "support/test_world.h"

namespace boleia {
namespace {

// Sets up flat ground, a money ledger, a station with three priced pump zones and its panel, and a
// tractor unit standing outside the zones. A test first sets the engine, fuel and balance, then
// DriveIn moves the truck into the third zone and a few steps let the station open its panel. The
// buttons stop the engine or start the fill, and the total's text tells how far the fill has come.
// Serving a stopped truck freezes it and hides the HUD, so several tests check that both are
// released again.
class FuelStation : public ::testing::Test {
protected:
    FuelStation() : tw(0.02f) {
        // The expected texts use Brazilian number format, such as "R$ 1.372,50". The culture
        // outlives the test, so the destructor sets it back to invariant.
        SetCurrentCulture(Culture::FromName("pt-BR"));
        // State kept by the class and not by the world would carry over from an earlier test.
        AdManager::ResetClassState();
        VehicleSettings::Reset();
        names::ApplyToEngine();
        World& w = tw.world();
        w.MakeCurrent();
        GameObject* ground = w.CreateObject("Ground");
        auto* box = ground->AddComponent<BoxCollider>();
        box->size = Vector3(500, 2, 500);
        // The box is 2 m high and centred at y -1, which puts its top at y 0.
        box->center = Vector3(0, -1, 0);
        ledger = w.CreateObject("Dinheiro")->AddComponent<DinheiroManager>();
        Transform* canvas = &CreateCanvas(w, "Hud")->transform();
        hud = CreatePanel(canvas, "ControlesMoveis", Color::White());

        posto = w.CreateObject("Posto")->AddComponent<PostoSystem>();
        // Three pump zones: the first one switched off, the truck stops at the third.
        const float prices[] = {6.99f, 5.49f, 5.99f};
        for (int i = 0; i < 3; ++i) {
            GameObject* zone = w.CreateObject("Bomba" + std::to_string(i));
            // The zones stand at x 0, 30 and 60 and are 6 m wide, so they don't overlap. The third
            // covers x 57 to 63 and z 33 to 47.
            zone->transform().SetPosition({float(i) * 30, 0, 40});
            auto* trigger = zone->AddComponent<BoxCollider>();
            trigger->isTrigger = true;
            trigger->size = {6, 5, 14};
            trigger->center = {0, 2.5f, 0};
            posto->postos.push_back({prices[i], zone});
        }
        // The first active zone is now the second one at 5.49, while the truck stops at the third
        // at 5.99. Different prices show which zone a displayed price came from.
        posto->postos[0].ponto->SetActive(false);
        GameObject* panel = CreatePanel(canvas, "PainelPosto", Color::White());
        Transform* p = &panel->transform();
        posto->canvas = panel;
        posto->lValorOut = CreateText(p, "lValorOut", "");
        posto->totalValorOut = CreateText(p, "totalValorOut", "");
        posto->btnOut = CreateButton(p, "Abastecer", "Abastecer");
        posto->closeBtn = CreateButton(p, "Close", "Fechar");
        posto->turnOffEngine = CreateButton(p, "TurnOffEngine", "Desligar");
        posto->truckCanvas = hud;
        posto->emergencyFuel = CreatePanel(canvas, "EmergencyFuel", Color::White());
        posto->emergencyFuel->SetActive(false);
        panel->SetActive(false);

        auto def = content::FindVehicleDefinition("tractor_unit");
        // In line with the third zone but short of it, and slightly above the ground; the second
        // of stepping below lets it settle.
        GameObject* o =
            w.Instantiate(content::MakeVehiclePrefab(*def), {60, 0.2f, 0}, QuaternionIdentity());
        o->tag = "Truck";
        truck = o->GetComponent<VehicleController>();
        tw.StepSeconds(1);
        // With 400 litres of capacity, a test's missing litres are simply 400 minus the level it
        // sets.
        truck->fuelTankCapacity = 400;
        truck->useFuel = false;  // the level changes only at the pump here
    }
    ~FuelStation() override { SetCurrentCulture(Culture::Invariant()); }

    // Puts the standing truck into the third pump zone.
    void DriveIn() {
        Rigidbody* rb = truck->rigidbody();
        // The move is a teleport, so leftover speed is cleared or the truck could roll on from its
        // new place.
        rb->SetVelocity(Vector3(0));
        truck->transform().SetPosition({60, 0.2f, 40});
        // The overlap is noticed while physics steps, so the panel can be checked only after this.
        tw.Step(3);
    }
    void DriveOut() {
        // The station may have frozen the body, so it is released before it is moved away.
        truck->rigidbody()->constraints = RigidbodyConstraints::None;
        truck->transform().SetPosition({60, 0.2f, 0});
        tw.Step(3);
    }

    test::TestWorld tw;
    DinheiroManager* ledger = nullptr;
    PostoSystem* posto = nullptr;
    VehicleController* truck = nullptr;
    GameObject* hud = nullptr;
};

TEST_F(FuelStation, FillsAtFortyLitresASecondAfterDebitingTheTotal) {
    truck->KillEngine();
    truck->fuelTank = 150;
    ledger->saldo = 5000;
    DriveIn();
    ASSERT_TRUE(posto->canvas->activeSelf());
    EXPECT_EQ(posto->lValorOut->text, "Valor por litro: R$ 5,99");  // its zone's price
    // Sets another price than the zone's own, and the total follows: (400 - 150) x 5.49 = 1372.50.
    // That total is what the button debits.
    posto->UpdateMenu(5.49f);
    EXPECT_EQ(posto->lValorOut->text, "Valor por litro: R$ 5,49");
    EXPECT_EQ(posto->totalValorOut->text, "Total: R$ 1.372,50");
    EXPECT_FALSE(hud->activeSelf());
    EXPECT_EQ(truck->rigidbody()->constraints, RigidbodyConstraints::FreezeAll);

    ASSERT_TRUE(posto->btnOut->Press());
    // The whole amount is gone right after the press, before a step has poured any fuel.
    EXPECT_FLOAT_EQ(ledger->saldo, 5000 - 1372.5f);
    EXPECT_EQ(ledger->historico[0].descricao, "Gasto");
    EXPECT_EQ(posto->totalValorOut->text, "Abastecendo...");
    int frames = 0;
    // The cap of 1000 frames, or 20 s, ends the loop if the tank never reports full.
    while (posto->totalValorOut->text != "Tanque Cheio!" && frames < 1000) {
        tw.Step();
        ++frames;
        // Two seconds in, with roughly 80 of the 250 litres poured, neither a second purchase nor
        // closing may be possible.
        if (frames == 100) {
            EXPECT_FALSE(posto->btnOut->interactable);
            EXPECT_FALSE(posto->closeBtn->interactable);
        }
    }
    // 250 litres at 40 a second: 6.25 s (it stops within half a litre of full).
    EXPECT_NEAR(frames * 0.02f, 6.25f, 0.05f);
    EXPECT_GE(truck->fuelTank, 399.5f);
    EXPECT_LE(truck->fuelTank, 400);
    EXPECT_TRUE(posto->closeBtn->interactable);
    EXPECT_FLOAT_EQ(ledger->saldo, 5000 - 1372.5f);  // debited once
    // Long enough for the wait after "Tanque Cheio!" to end, when the panel closes by itself and
    // frees the truck.
    tw.StepSeconds(2.1f);
    EXPECT_FALSE(posto->canvas->activeSelf());
    EXPECT_TRUE(hud->activeSelf());
    EXPECT_EQ(truck->rigidbody()->constraints, RigidbodyConstraints::None);
}

// Only 0.4 litre is missing, which is inside the half litre at which a fill stops, so the tank
// counts as full at the press. The charge of 0.4 x 5.49, about 2.20, is made all the same.
TEST_F(FuelStation, AlmostFullPoursNothingAndStillCharges) {
    truck->KillEngine();
    truck->fuelTank = 399.6f;
    ledger->saldo = 100;
    DriveIn();
    posto->UpdateMenu(5.49f);
    ASSERT_TRUE(posto->btnOut->Press());
    EXPECT_EQ(posto->totalValorOut->text, "Tanque Cheio!");
    EXPECT_FLOAT_EQ(truck->fuelTank, 399.6f);
    EXPECT_NEAR(ledger->saldo, 100 - 0.4f * 5.49f, 1e-3f);
}

// The 399.5 missing litres cost about 2393 at 5.99, far more than the balance of 10. The balance
// stays untouched instead of going negative, and the fill still runs: about 10 s at 40 litres a
// second, hence the 12 s.
TEST_F(FuelStation, TooLittleMoneyStillFillsTheTank) {
    truck->KillEngine();
    truck->fuelTank = 0.5f;
    ledger->saldo = 10;
    DriveIn();
    ASSERT_TRUE(posto->btnOut->Press());
    tw.StepSeconds(12);
    EXPECT_FLOAT_EQ(ledger->saldo, 10);
    EXPECT_GE(truck->fuelTank, 399.5f);
}

// KillEngine is not called here, because the vehicle comes out of the set-up with its engine
// running and this test needs it so.
TEST_F(FuelStation, EngineRunningAsksToSwitchOffThenShowsTheFirstActivePrice) {
    ASSERT_TRUE(truck->engineRunning);
    truck->fuelTank = 300;
    DriveIn();
    EXPECT_EQ(posto->lValorOut->text, "Desligue o Veículo.");
    EXPECT_EQ(posto->totalValorOut->text, "");
    EXPECT_TRUE(posto->turnOffEngine->gameObject().activeSelf());
    EXPECT_FALSE(posto->btnOut->gameObject().activeSelf());
    EXPECT_EQ(truck->rigidbody()->constraints, RigidbodyConstraints::None);  // not frozen yet
    EXPECT_FLOAT_EQ(posto->CurrentLitroPrice(), 5.49f);
    // The press stops the engine and refills the panel at once, with no step in between. The price
    // now comes from CurrentLitroPrice, so the total is (400 - 300) x 5.49 = 549.00.
    ASSERT_TRUE(posto->turnOffEngine->Press());
    EXPECT_FALSE(truck->engineRunning);
    // The first pump zone whose object is active is the second one: its price, not this one's.
    EXPECT_EQ(posto->lValorOut->text, "Valor por litro: R$ 5,49");
    EXPECT_EQ(posto->totalValorOut->text, "Total: R$ 549,00");
    EXPECT_FALSE(posto->turnOffEngine->gameObject().activeSelf());
    EXPECT_TRUE(posto->btnOut->gameObject().activeSelf());
}

TEST_F(FuelStation, LeavingDuringTheFullTankWaitClosesAtOnceAndAgainLater) {
    truck->KillEngine();
    truck->fuelTank = 390;
    DriveIn();
    ASSERT_TRUE(posto->btnOut->Press());
    // Ten missing litres take about a dozen steps, so 200 is ample.
    tw.StepUntil([&] { return posto->totalValorOut->text == "Tanque Cheio!"; }, 200);
    tw.Step();
    // The truck leaves while the delayed close is still pending, so the panel gets closed twice:
    // now by leaving, and later when the wait runs out. The second close must change nothing.
    DriveOut();
    EXPECT_FALSE(posto->canvas->activeSelf());
    EXPECT_TRUE(hud->activeSelf());
    EXPECT_EQ(truck->rigidbody()->constraints, RigidbodyConstraints::None);
    hud->SetActive(true);
    tw.StepSeconds(2.1f);  // the wait ends: closes again, releasing what is already free
    EXPECT_FALSE(posto->canvas->activeSelf());
    EXPECT_TRUE(hud->activeSelf());
    EXPECT_EQ(truck->rigidbody()->constraints, RigidbodyConstraints::None);
}

// The panel belongs to exactly 0 litres, so 0.01 must not bring it up. The set-up turned useFuel
// off, which keeps the level where the test puts it even with the engine running.
TEST_F(FuelStation, AnEmptyTankShowsTheEmergencyPanelAndARefillHidesIt) {
    truck->fuelTank = 0.01f;
    tw.Step(3);
    EXPECT_FALSE(posto->emergencyFuel->activeSelf());
    truck->fuelTank = 0;
    tw.Step(3);
    EXPECT_TRUE(posto->emergencyFuel->activeSelf());
    posto->EmergencyFuelRefilAD();  // no ad ready: nothing
    EXPECT_FLOAT_EQ(truck->fuelTank, 0);
    EXPECT_TRUE(posto->emergencyFuel->activeSelf());
    // From 0 the refill gives 100 litres and hides the panel within the call, as no step comes
    // before the checks.
    posto->EmergencyFuelRefil();
    EXPECT_FLOAT_EQ(truck->fuelTank, 100);
    EXPECT_FALSE(posto->emergencyFuel->activeSelf());
}

TEST_F(FuelStation, AStationSwitchedOffMidFillReleasesTheVehicleAndTheHud) {
    truck->KillEngine();
    truck->fuelTank = 100;
    DriveIn();
    ASSERT_TRUE(posto->btnOut->Press());
    // Ten steps pour about 8 of the 300 missing litres, so the fill is well under way but far from
    // done.
    tw.Step(10);
    ASSERT_EQ(truck->rigidbody()->constraints, RigidbodyConstraints::FreezeAll);
    ASSERT_FALSE(hud->activeSelf());
    // No step follows, so switching the object off must itself free the truck, bring back the HUD
    // and close the panel.
    posto->gameObject().SetActive(false);
    EXPECT_EQ(truck->rigidbody()->constraints, RigidbodyConstraints::None);
    EXPECT_TRUE(hud->activeSelf());
    EXPECT_FALSE(posto->canvas->activeSelf());
}

}  // namespace
}  // namespace boleia
