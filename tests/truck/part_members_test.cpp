// Every member that the lamps, beacon, suspension and condition behaviours name is reachable by
// that name, on the real offline world with the tractor placed, a trailer coupled and the
// suspension panel open.
#include <gtest/gtest.h>

#include "content/vehicles/VehicleTemplates.h"
#include "jobs/SistemaFrete.h"
#include "replication/TruckSpawner.h"
#include "support/member_table.h"
#include "support/offline_world.h"
#include "support/test_world.h"
#include "truck/SuspensaoUIDinamica.h"

namespace boleia {
namespace {

using test::BehaviourMembers;

// The table is a function-local static: it is built on the first call and lives until the program
// ends, so the returned reference stays valid for the caller.
const std::vector<BehaviourMembers>& Table() {
    static const std::vector<BehaviourMembers> table = {
        {"Luzes",
         {"carController", "_TruckTrailer", "mesh", "on", "off", "luzReal", "lIntensity",
          "hIntensity", "lSpotAngle", "hSpotAngle", "isTrailer", "lightType", "indicatorsOn",
          "indicatorSound", "localIndicatorTimer", "indicatorClip"}},
        {"LuzesDistancia", {"luzes", "luzes[0]", "distanciaMax", "alvo"}},
        {"LightsIndicator",
         {"indicatorLeft", "indicatorRight", "indicatorHazard", "indicatorEngine",
          "indicatorLights", "indicatorOff", "indicatorOn", "HazardOn", "blinkSpeed", "lightsOff",
          "lightsLow", "lightsHigh", "EngineOn", "EngineOff", "Car", "blinkTimer", "blinkState"}},
        {"PainelEmission", {"paineis", "paineis[0]"}},
        {"Giroflex",
         {"mobileButtons", "btnGiroflex", "sireneObjeto", "giroFlex", "audioGiroflex", "delaySom",
          "estado", "sireneAtiva", "estadoLocal", "isOffline"}},
        {"MobileButtons", {"btnGiroflex"}},
        {"AxleSuspensionController",
         {"axles", "axles[0].nome", "axles[0].rodas", "axles[0].rodas[0]", "axles[0].alturaMin",
          "axles[0].alturaMax", "axles[0].alturaAtual", "axles[0].alturaAlvo",
          "axles[0].alturaOriginal", "axles[0].velocidade", "usarSom", "audioSource", "somSubir",
          "somBaixar", "saveKey", "carregado"}},
        {"AirSuspension",
         {"axis", "axis[0].wheel1", "axis[0].wheel2", "axis[0].valueMax", "axis[0].valueMin",
          "axis[0].axisName"}},
        {"SuspensaoUIDinamica",
         {"content", "content/#0/Eixo", "content/#0/BtnSobe", "content/#0/BtnDesce", "linhaEixo",
          "toggleVeiculo", "toggleTrailer", "botaoResetar", "velocidadeAjuste", "veiculoSuspension",
          "trailerSuspension", "iniciou", "holdButtons", "holdButtons[0].suspension",
          "holdButtons[0].axleIndex", "holdButtons[0].subir", "holdButtons[0].pressionado"}},
        {"VehicleCondition",
         {"car",
          "oneShotSource",
          "gearGrindSfx",
          "vidaMotor",
          "vidaFreio",
          "vidaCambio",
          "vidaGeral",
          "torqueByVida",
          "brakeByVida",
          "shiftDelayByVida",
          "baseGrindChance",
          "baseStallPerSec",
          "grindCutSeconds",
          "shiftDelayRange",
          "stallRpmThreshold",
          "autoRestartAfter",
          "difficultEngageThreshold",
          "lockoutChanceAtZeroVida",
          "lockoutChanceAtThreshold",
          "lockoutExtraDelayRange",
          "requireThrottleDropOnLockout",
          "throttleReleaseThreshold",
          "jitterClutchOnLockout",
          "clutchJitterAmplitude",
          "_prevGear",
          "_cutTorque",
          "_cutTimer",
          "_isDelayingShift",
          "_delayUntil",
          "_gearLockoutActive",
          "_lockoutUntil",
          "_waitingThrottleDrop",
          "_baseMaxEngineTorque",
          "_baseBrakeTorque",
          "_stallCooldown",
          "_tryingAutoRestart"}},
    };
    return table;
}

// Reaches the state the table needs by the same route as play: take a freight, get its trailer,
// couple it, then open the suspension panel by its button. The order matters, because each stage
// supplies objects that the next one uses.
TEST(TruckSystemsMembers, EveryNamedMemberIsReachableByItsName) {
    test::TestWorld t{0.02f};
    TruckSpawner* spawner = test::LoadOfflineWorldWithAVehicle(t);  // the tractor unit
    ASSERT_NE(spawner, nullptr);
    World& w = t.world();
    auto* sistema = w.FindObjectOfType<SistemaFrete>();
    // Opening the selection at the first freight point, for the spawned truck, is what fills
    // fretesGerados. The world must therefore have at least one such point.
    sistema->AbrirSelecaoFrete(sistema->pontosDeFrete[0], spawner->spawned.get());
    // Stops the test here if no freight was offered, since the next line reads element 0.
    ASSERT_FALSE(sistema->fretesGerados.empty());
    // Choosing a freight creates the trailer, which the assertion below confirms before anything
    // is read from it.
    sistema->SelecionarFrete(sistema->fretesGerados[0]);
    ASSERT_TRUE(sistema->trailerInstanciado);
    // Two steps, 0.04 s, let the new trailer start up before it is coupled.
    t.Step(2);
    auto* truck = spawner->spawned->GetComponent<VehicleController>();
    auto* trailer = sistema->trailerInstanciado->GetComponent<VehicleTrailer>();
    // Coupling has to come before the panel is opened: the panel offers a trailer's axles only
    // while that trailer is attached, and trailerSuspension is expected to be set further down.
    ASSERT_TRUE(content::CoupleTrailer(*truck, *trailer));
    // The button is searched for at any depth below the HUD canvas, so moving it within the HUD
    // does not break the test, but renaming it does.
    Transform* open = w.Find("HudCanvas")->transform().FindDescendant("AbrirSuspensao");
    ASSERT_NE(open, nullptr);
    // Press reports whether the click was accepted, so a button that refuses it fails here and not
    // later as a puzzling list of missing members.
    ASSERT_TRUE(open->gameObject().GetComponent<Button>()->Press());
    // The panel's rows are made at run time. Paths such as content/#0/BtnSobe and
    // holdButtons[0].subir need at least one row, so the panel gets two steps to build them.
    t.Step(2);
    auto* panel = w.FindObjectOfType<SuspensaoUIDinamica>();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->trailerSuspension) << "the coupled trailer's axles are offered";
    // Comparing with an empty list, instead of only testing for emptiness, makes gtest print the
    // paths that were not reached.
    EXPECT_EQ(test::UnreachableRefs(w, test::MemberRefs(Table())), std::vector<std::string>{});
}

}  // namespace
}  // namespace boleia
