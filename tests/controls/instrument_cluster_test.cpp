// PainelInstrumentos on the driving screen: speed, gear, engine speed and fuel as the player's
// vehicle has them, and the speed-limit sign once a limit applies.
#include <gtest/gtest.h>

#include "content/scenes/DrivingHud.h"
#include "controls/PainelInstrumentos.h"
#include "platform/physics/physics.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle/vehicle_settings.h"
#include "support/test_world.h"

namespace boleia {
namespace {

TEST(InstrumentCluster, ReadsTheVehicleAndShowsTheLimitThatApplies) {
    test::TestWorld t;
    AddDrivingHud(t.world(), &CreateCanvas(t.world(), "HudCanvas")->transform());
    auto* cluster = t.world().FindObjectOfType<PainelInstrumentos>();
    ASSERT_NE(cluster, nullptr);
    ASSERT_EQ(cluster->velocimetro->gameObject().name, "Velocimetro");
    t.Step();
    EXPECT_EQ(cluster->velocimetro->text, "0 km/h") << "no vehicle yet";

    GameObject* o = t.world().CreateObject("Caminhao");
    o->tag = "Truck";
    o->AddComponent<Rigidbody>()->isKinematic = true;
    auto* truck = o->AddComponent<VehicleController>();
    VehicleSceneManager::Of(t.world()).RegisterPlayerVehicle(truck);
    t.StepSeconds(1);          // the first gear change of a new truck settles
    truck->SetEnabled(false);  // the test writes the state the cluster reads

    struct Case {
        float speed;
        bool automatic;
        int gear, direction;
        bool neutral;
        float rpm, fuel;
        int limit;
        const char *speedText, *gearText, *rpmText, *fuelText;
        bool over;
    } cases[] = {
        {71.6f, true, 3, 1, false, 1450, 380, 0, "72 km/h", "D3", "1450 rpm", "380 L", false},
        {40, false, 5, 1, false, 2000, 200, 60, "40 km/h", "5", "2000 rpm", "200 L", false},
        {8, true, -1, -1, false, 900, 20, 0, "8 km/h", "R", "900 rpm", "20 L", false},
        {0, true, 1, 1, true, 800, 0, 0, "0 km/h", "N", "800 rpm", "0 L", false},
        {92.4f, true, 6, 1, false, 1800, 400, 80, "92 km/h", "D6", "1800 rpm", "400 L", true},
        // Stopped in drive (below 3 km/h, revving against the parking brake too): the
        // selector's "D", whatever gear the box holds; a manual box and reverse read as they are.
        {0, true, 2, 1, false, 800, 380, 0, "0 km/h", "D", "800 rpm", "380 L", false},
        {0.6f, true, 1, 1, false, 800, 380, 0, "1 km/h", "D", "800 rpm", "380 L", false},
        {2.4f, true, 3, 1, false, 1500, 380, 0, "2 km/h", "D", "1500 rpm", "380 L", false},
        {4, true, 1, 1, false, 900, 380, 0, "4 km/h", "D1", "900 rpm", "380 L", false},
        {0, false, 2, 1, false, 800, 380, 0, "0 km/h", "2", "800 rpm", "380 L", false},
        {0, true, -1, -1, false, 800, 380, 0, "0 km/h", "R", "800 rpm", "380 L", false},
    };
    for (const Case& c : cases) {
        truck->speed = c.speed;
        truck->automaticGear = c.automatic;
        truck->semiAutomaticGear = false;
        truck->currentGear = c.gear;
        truck->direction = c.direction;
        truck->NGear = c.neutral;
        truck->engineRunning = true;
        truck->engineRPM = c.rpm;
        truck->fuelTank = c.fuel;
        cluster->limiteVelocidadeKmh = c.limit;
        t.Step();
        EXPECT_EQ(cluster->velocimetro->text, c.speedText);
        EXPECT_EQ(cluster->marcha->text, c.gearText)
            << c.speedText << " automatic " << truck->automaticGear << " gear "
            << truck->currentGear;
        EXPECT_EQ(cluster->rotacao->text, c.rpmText);
        EXPECT_EQ(cluster->combustivel->text, c.fuelText);
        EXPECT_NEAR(cluster->barraRotacao->fillAmount, c.rpm / truck->maxEngineRPM, 1e-4);
        EXPECT_NEAR(cluster->barraCombustivel->fillAmount, c.fuel / truck->fuelTankCapacity, 1e-4);
        EXPECT_EQ(cluster->placaLimite->activeSelf(), c.limit > 0) << c.speedText;
        if (c.limit > 0) {
            EXPECT_EQ(cluster->placaLimite->GetComponentInChildren<Text>(true)->text,
                      std::to_string(c.limit));
        }
        EXPECT_EQ(cluster->velocimetro->color == cluster->corAcimaDoLimite, c.over) << c.speedText;
    }
    VehicleSettings::Reset();
}

}  // namespace
}  // namespace boleia
