// Every member that the freight, GPS, coupling and spawning behaviours name is reachable by
// that name, on the real offline world with a vehicle placed and a trailer job taken: fields,
// panels, buttons, texts, list elements and records.
#include <gtest/gtest.h>

#include "jobs/CopiarMiniMap.h"
#include "jobs/SistemaFrete.h"
#include "platform/vehicle/vehicle_controller.h"
#include "replication/TruckSpawner.h"
#include "support/member_table.h"
#include "support/offline_world.h"
#include "support/test_world.h"
#include "truck/TrailerFake.h"

namespace boleia {
namespace {

using test::BehaviourMembers;

// Checks by textual path that members can be looked up on live behaviours. The table pairs a class
// name with paths, the fixture brings a world to the state in which those paths lead somewhere,
// and the test helpers flatten the table and return a message for each path that fails. Paths with
// an index, such as fretesGerados[0], need a filled list, so the fixture takes a job before the
// lookup. A second test feeds in wrong names, so that an empty result in the first can't come from
// a check that reports nothing.
const std::vector<BehaviourMembers>& Table() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for the caller.
    static const std::vector<BehaviourMembers> table = {
        {"SistemaFrete",
         {
             // Offers
             "pontosDeFrete",
             "pontosDeFrete[0].nome",
             "pontosDeFrete[0].cidade",
             "pontosDeFrete[0].pontoStart",
             "pontosDeFrete[0].pontoFinish",
             "pontosDeFrete[0].pontoSpawnTrailer",
             "pontosDeFrete[0].tiposPermitidos",
             "pontosDeFrete[0].Envia",
             "pontosDeFrete[0].Recebe",
             "pontosDeFrete[0].conexoesProibidas",
             "cargas",
             "cargas[0].nome",
             "cargas[0].icone",
             "cargas[0].peso",
             "cargas[0].tipoPermitido",
             "cargas[0].tipoCarga",
             "cargas[0].modeloReboque",
             "cargas[0].nomeObjetoInterno",
             "valorPorToneladaPorKm",
             "escalaMapa",
             "fretesPorPagina",
             "fretesGerados",
             "fretesGerados[0].carga.nome",
             "fretesGerados[0].destino.pontoFinish",
             "fretesGerados[0].recompensa",
             "fretesGerados[0].distancia",
             "tipoDoCaminhao",
             "origemAtual.nome",
             "contentFretes",
             "contentFretes/#0/Nome",
             "contentFretes/#0/Destino",
             "contentFretes/#0/Distancia",
             "contentFretes/#0/Valor",
             "contentFretes/#0/Peso",
             "contentFretes/#0/Icone",
             "botaoFreteModelo",
             "painelSelecionarFrete",
             "painelSemFrete",
             "textoErro",
             // Job
             "modoOnline",
             "sistemaCorridas",
             "gpsMiniMap",
             "dinheiroManager",
             "modeloIconeOrigem",
             "modeloIconeDestino",
             "velocidadeParaAbrir",
             "emFrete",
             "freteAtual.carga",
             "freteAtual.destino.nome",
             "freteAtual.recompensa",
             "freteAtual.distancia",
             "iconeDestinoAtual",
             "trailerInstanciado",
             "cargaAtual",
             "trailerPorCliente",
             "esperandoAbrirPainel",
             "rbTruckAtual",
             "pontoTemp",
             "caminhaoTemp",
             "origemPergunta",
             "caminhaoPergunta",
             "painelConfirmarFretes",
             "btnVerFretes",
             "btnCancelarFretes",
             "btnAtualizarFretes",
             "painelTrabalhoAtual",
             "textoTrabalhoAtual",
             "textoDestinoAtual",
             "textoValorAtual",
             "iconeCargaAtual",
             "painelEntrega",
             "textoRecompensa",
             "btnDobrarValor",
             "painelEntrega/FinalizarFrete",  // the collect button, named after its operation
             "btnSalvarFrete",
             "painelCarregarFrete",
             "btnCarregarFrete",
         }},
        {"SistemaCorridas",
         {"npcsHomens",
          "npcsMulheres",
          "nomesHomens",
          "nomesMulheres",
          "iconeColetaModelo",
          "iconeDestinoModelo",
          "playerTruck",
          "gpsMiniMap",
          "dinheiroManager",
          "pontosCorrida",
          "pontosCorrida[0].nome",
          "pontosCorrida[0].pontoColeta",
          "pontosCorrida[0].pontoSpawnNPC",
          "sistemaFrete",
          "raioBusca",
          "valorPorKm",
          "escalaMapa",
          "distanciaPickup",
          "distanciaDropoff",
          "distanciaMinimaEntrePontos",
          "velocidadeMaximaParaEntrar",
          "tempoMinBuscarCorrida",
          "tempoMaxBuscarCorrida",
          "distanciaParaRebuscar",
          "painelCorridas",
          "painelCorridas/FecharPainelCorridas",
          "painelBuscandoCorrida",
          "textoBuscandoCorrida",
          "painelOfertaCorrida",
          "textoNomePassageiroOferta",
          "textoColetaOferta",
          "textoDestinoOferta",
          "textoValorOferta",
          "textoDeslocamentoOferta",
          "textoDistanciaCorridaOferta",
          "textoDistanciaTotalOferta",
          "btnAceitar",
          "btnRecusar",
          "painelTrabalhoAtual",
          "textoDestinoAtual",
          "textoValorAtual",
          "textoStatusAtual",
          "painelFinalizarViagem",
          "textoFinalizarValor",
          "btnReceberPagamento",
          "painelVeiculoIncompativel",
          "textoVeiculoIncompativel",
          "corridaOfertada",
          "corridaAtual",
          "indoBuscarPassageiro",
          "comPassageiro",
          "aguardandoPagamento",
          "buscandoNovaCorrida",
          "tempoParaNovaBusca",
          "posicaoInicioBusca",
          "npcAtual",
          "iconeColetaAtual",
          "iconeDestinoAtual"}},
        {"SeasonSystem",
         {"skySource", "currentSeason", "currentTemperature", "currentRegion", "lastUpdatedPeriod",
          "cidades[0].regiao"}},
        {"LeituraClima", {"estacoes", "ceu", "texto", "mostrar"}},
        {"TriggerFrete", {"sistema", "ehDestino", "ponto.nome"}},
        {"SetMiniMap", {"truck", "Rota"}},
        {"MiniMapRoute", {"start", "destination"}},
        {"MiniMapRenderer", {"cameraToShow"}},
        {"CopiarMiniMap", {"destino"}},
        {"MapIconAnimation",
         {"altura", "velocidadeFlutuacao", "velocidadeRotacao", "intensidadePulso",
          "velocidadePulso", "posInicial", "escalaInicial"}},
        {"Engate", {"isTrailer", "cjTrailer", "truckTrailer", "vehicleCamera"}},
        {"TrailerFake", {"rodas", "rodas[0]", "raioRoda", "velocidadeAtual", "ultimaPosicao"}},
        {"TruckSpawner",
         {"catalog", "spawnPoints", "spawnPoints[0].nome", "spawnPoints[0].local",
          "spawnPoints[0].botao", "esse", "painelLocais"}},
        {"OnSpawnTruck",
         {"idTruck", "carController", "minimapCamera", "useEngineBrake", "fuel", "minimapRenderer",
          "setMiniMap", "vehicleCameraController", "sistemaFrete", "enterExit", "mobileButtons"}},
    };
    return table;
}

// Leaves the world in the middle of a trailer job. Each ASSERT in SetUp guards the pointer or list
// element used after it; when one fails, SetUp returns at once and gtest skips the test body, so
// the tests don't run on a half-built world.
struct OfflineWorldWithAJob : ::testing::Test {
    // gtest makes a new fixture object for each test, so each gets its own world and the job taken
    // in one doesn't reach the other.
    test::TestWorld t{0.02f};

    void SetUp() override {
        TruckSpawner* spawner = test::LoadOfflineWorldWithAVehicle(t);  // a trailer job's truck
        ASSERT_NE(spawner, nullptr);
        World& w = t.world();
        // Looked up by type, so the fixture doesn't depend on where the world's builders put the
        // object or what they called it.
        auto* sistema = w.FindObjectOfType<SistemaFrete>();
        ASSERT_NE(sistema, nullptr);
        // Opens the selection at the first freight point for the spawned vehicle. This has to come
        // before fretesGerados is read: the next check expects the offers to be there as soon as
        // the call returns.
        sistema->AbrirSelecaoFrete(sistema->pontosDeFrete[0], spawner->spawned.get());
        ASSERT_FALSE(sistema->fretesGerados.empty());
        // Index 0 is valid only because of the check above. Table paths such as
        // freteAtual.destino.nome run through the job that starts here, and the trailer must exist
        // as soon as the call returns.
        sistema->SelecionarFrete(sistema->fretesGerados[0]);
        ASSERT_TRUE(sistema->trailerInstanciado);
        t.Step(2);

        // Not placed by the world's builders: a larger map screen and a visual-only trailer.
        GameObject* map = w.CreateObject("MapaGrande");
        // The Image sits on the same object as the component that points to it, which is enough
        // for destino to lead to something.
        map->AddComponent<CopiarMiniMap>()->destino = map->AddComponent<Image>();
        GameObject* fake = w.CreateObject("ReboqueFalso");
        // One wheel, parented to the trailer, is enough for both rodas and rodas[0] to resolve;
        // with an empty list the indexed path would have no element to reach.
        fake->AddComponent<TrailerFake>()->rodas = {
            &w.CreateObject("Roda", &fake->transform())->transform()};
        t.Step();
    }
};

// A new table entry needs more than a correct name. Its list must have an element, its reference
// must be set and its class must be live in the fixture's world, so extend SetUp together with the
// table when the new path isn't covered yet.
TEST_F(OfflineWorldWithAJob, EveryNamedMemberIsReachableByItsName) {
    // Each class and path pair becomes one reference: the SetMiniMap row gives SetMiniMap.truck
    // and SetMiniMap.Rota. Comparing with an empty list rather than a count makes a failure print
    // the paths and their reasons.
    EXPECT_EQ(test::UnreachableRefs(t.world(), test::MemberRefs(Table())),
              std::vector<std::string>{});
}

TEST_F(OfflineWorldWithAJob, AnUnreachableMemberIsReportedWithItsReason) {
    // Mixes one good name with two bad ones. emFrete exists and so must be left out of the result,
    // which shows that a failing neighbour doesn't spoil a valid path.
    std::vector<std::string> missing = test::UnreachableRefs(
        t.world(), test::MemberRefs({{"SistemaFrete", {"emFrete", "semEsseCampo"}},
                                     {"SemEssaClasse", {"campo"}}}));
    // The comparison is exact, so the order of the table and the wording of both messages matter.
    // For a class with no live object the message names the class alone, since there is nothing on
    // which to look for the field.
    EXPECT_EQ(missing, (std::vector<std::string>{
                           "SistemaFrete.semEsseCampo: no field 'semEsseCampo' in SistemaFrete",
                           "SemEssaClasse.campo: no live SemEssaClasse"}));
}

}  // namespace
}  // namespace boleia
