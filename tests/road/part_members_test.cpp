// Every member that the toll, fine, traffic-gate, fuel and speed-camera behaviours name is
// reachable by that name on the real offline world with a vehicle placed.
#include <gtest/gtest.h>

#include <set>

#include "platform/vehicle/vehicle_controller.h"
#include "road/Pedagio.h"
#include "road/PostoSystem.h"
#include "road/Radar.h"
#include "support/member_table.h"
#include "support/offline_world.h"
#include "support/test_world.h"

namespace boleia {
namespace {

using test::BehaviourMembers;

const std::vector<BehaviourMembers>& Table() {
    static const std::vector<BehaviourMembers> table = {
        {"Pedagio",
         {"cancelas", "cancelas[0].trigger", "cancelas[0].cancela", "cancelas[0].angle",
          "cancelas[0].eixoRotacao", "valorPedagio", "openSpeed", "painelPagamentoUI",
          "painelPagamentoUI/PagarPedagio", "painelPagamentoUI/valorTexto", "botaoPagamento",
          "valorTexto", "cancelasAbertas", "cancelasAbertas[0]", "cancelaAtivaIndex"}},
        {"TriggerInternoPedagio", {"index", "onEnterTrigger", "onExitTrigger", "ultimoRB"}},
        {"PedagioCloseTrigger", {"pedagio", "pedagio.valorPedagio"}},
        {"PedagioMulta", {"painelMulta"}},
        {"CancelaStrayTrigger", {"cancela", "anguloAbertura", "velocidade", "abriu"}},
        {"PostoSystem",
         {"postos",
          "postos[0].cLitro",
          "postos[0].ponto",
          "canvas",
          "canvas/lValorOut",
          "canvas/totalValorOut",
          "canvas/Abastecer",
          "canvas/Close",
          "canvas/TurnOffEngine",
          "lValorOut",
          "totalValorOut",
          "btnOut",
          "closeBtn",
          "turnOffEngine",
          "truckCanvas",
          "audioSource",
          "abastecimentoClip",
          "emergencyFuel",
          "emergencyFuel/EmergencyFuelRefilAD",
          "emergencyFuel/EmergencyFuelRefil",
          "btnEmergencyAds"}},
        {"PostoPoint", {"enter", "exit"}},
        {"Radar",
         {"velocidade", "painelMulta", "textoValorMulta", "textoVelocidadeAtual",
          "textoVelocidadeDaVia", "textoNaturezaMulta", "camRadar", "imagemTruck",
          "outroRadarProximo", "multou", "painelMulta/imagemTruck"}},
    };
    return table;
}

struct OfflineWorldWithAVehicle : ::testing::Test {
    test::TestWorld t{0.02f};

    void SetUp() override { ASSERT_NE(test::LoadOfflineWorldWithAVehicle(t), nullptr); }
};

TEST_F(OfflineWorldWithAVehicle, EveryNamedRoadServiceMemberIsReachableByItsName) {
    EXPECT_EQ(test::UnreachableRefs(t.world(), test::MemberRefs(Table())),
              std::vector<std::string>{});
}

// What the map promises: plazas with two lanes each way on the Santos and Rio roads among
// others, a fine zone on each way round, stations in every city priced from R$ 5 to R$ 7,
// cameras at 60 in the cities and 80 to 110 on the highways, some of them paired.
TEST_F(OfflineWorldWithAVehicle, TheMapCarriesThePlacedRoadServices) {
    World& w = t.world();
    std::vector<Pedagio*> plazas = w.FindObjectsOfType<Pedagio>();
    EXPECT_GE(plazas.size(), 4u);
    for (const char* road : {"imigrantes", "dutra"})
        EXPECT_NE(w.Find(std::string("Map/ServicosRodovia/Pedagios/Pedagio_") + road), nullptr)
            << road;
    for (Pedagio* p : plazas) {
        EXPECT_GE(p->cancelas.size(), 4u);
        Transform* t = &p->transform();
        for (const char* part : {"SaidaIda", "SaidaVolta", "DesvioIda/Multa", "DesvioVolta/Multa"})
            EXPECT_NE(t->Find(part), nullptr) << p->gameObject().name << "/" << part;
    }
    std::vector<PostoSystem*> stations = w.FindObjectsOfType<PostoSystem>();
    std::set<float> prices;
    for (PostoSystem* s : stations)
        for (const auto& pump : s->postos) {
            EXPECT_GE(pump.cLitro, 5);
            EXPECT_LE(pump.cLitro, 7);
            prices.insert(pump.cLitro);
        }
    EXPECT_GE(stations.size(), 10u + 5u);  // every city and the long highways
    EXPECT_GE(prices.size(), 8u);
    int city = 0, paired = 0;
    for (Radar* r : w.FindObjectsOfType<Radar>()) {
        if (r->velocidade == 60)
            ++city;
        else {
            EXPECT_GE(r->velocidade, 80);
            EXPECT_LE(r->velocidade, 110);
        }
        if (r->outroRadarProximo) ++paired;
    }
    EXPECT_EQ(city, 20);  // one each way in every city
    EXPECT_GE(paired, 2);
}

}  // namespace
}  // namespace boleia
