// SistemaFrete offers: pricing, which cargo a vehicle carries, which depots get offers, the
// three messages and the random page of distinct offers.
#include <gtest/gtest.h>

#include <set>

#include "core/TruckTypes.h"
#include "jobs/SistemaFrete.h"
#include "platform/format/format.h"
#include "support/test_world.h"

namespace boleia {
namespace {

using SF = SistemaFrete;
using TC = TipoCaminhao;
using Carga = SF::TipoCarga;
using Cargas = SF::TiposCargaPermitidos;

// [SECTION] Pricing

struct PriceCase {
    // The members follow the argument order of CalcularRecompensa, so a row reads as one call. The
    // expected values fit distance / 1000 × scale × weight × value: 2500 / 1000 × 100 × 20 × 0.45
    // = 2250.
    float distancia, escala, peso, valor;
    int recompensa;
};
class Pricing : public ::testing::TestWithParam<PriceCase> {};

// Both exact halves are needed to pin the rounding: 2.5 must give 2 and 3.5 must give 4. Rounding
// halves up would turn the first into 3, and truncation would turn the second into 3.
TEST_P(Pricing, SinglePrecisionInOrderThenHalvesToEven) {
    const PriceCase& c = GetParam();
    EXPECT_EQ(SF::CalcularRecompensa(c.distancia, c.escala, c.peso, c.valor), c.recompensa);
}
INSTANTIATE_TEST_SUITE_P(Table, Pricing,
                         ::testing::Values(PriceCase{2500, 100, 20, 0.45f, 2250},
                                           PriceCase{1234.5f, 100, 12, 0.45f, 667},  // 666.63
                                           PriceCase{1000, 1, 2.5f, 1, 2},           // exactly 2.5
                                           PriceCase{1000, 1, 3.5f, 1, 4},           // exactly 3.5
                                           PriceCase{0, 100, 30, 0.45f, 0},          // no minimum
                                           PriceCase{1000, 100, 1, 0.45f, 45}));

// [SECTION] Which cargo a vehicle may carry

struct CarryCase {
    // Vehicle and cargo share one enum type, so swapped values still compile. The first is the
    // vehicle's own kind, the second the kind the cargo asks for, and the relation is not
    // symmetric: Carro with CarroReboque is true, the reverse is false.
    TC veiculo, carga;
    bool pode;
};
class Carry : public ::testing::TestWithParam<CarryCase> {};

TEST_P(Carry, PodeLevarCarga) {
    // Only tipoPermitido is set; the rest of the cargo keeps its defaults, so a row's result rests
    // on the two kinds alone.
    SF::CargaInfo carga;
    carga.tipoPermitido = GetParam().carga;
    EXPECT_EQ(SF::PodeLevarCarga(GetParam().veiculo, &carga), GetParam().pode);
}
INSTANTIATE_TEST_SUITE_P(Table, Carry,
                         ::testing::Values(CarryCase{TC::Reboque, TC::Reboque, true},
                                           CarryCase{TC::Carro, TC::CarroReboque,
                                                     true},  // a car pulls a car trailer
                                           CarryCase{TC::CarroReboque, TC::CarroReboque, true},
                                           CarryCase{TC::CarroReboque, TC::Carro, false},
                                           CarryCase{TC::Cacamba, TC::Reboque, false},
                                           CarryCase{TC::Reboque, TC::CarroReboque, false},
                                           CarryCase{TC::Onibus, TC::Onibus, true}));

TEST(PodeLevarCarga, NoCargoIsNeverCarried) {
    // A null cargo is a legal argument that answers false. GerarFretes is likewise given a list
    // with a null entry further down.
    EXPECT_FALSE(SF::PodeLevarCarga(TC::Reboque, nullptr));
}

// [SECTION] Offers of a depot

// A ride system that reports a ride when told to.
class FakeCorridas : public Behaviour, public CorridaEmAndamento {
public:
    // Tests set this directly; SistemaFrete sees it only through the CorridaEmAndamento interface.
    bool emCorrida = false;
    bool EstaEmCorrida() const override { return emCorrida; }
};

// Builds one freight system with its panels and button template, then leaves depots, cargo and
// vehicle to each test. The raw pointers refer to objects created in the world of `t`, so they are
// good only while that world and those objects exist.
struct OffersFixture : ::testing::Test {
    test::TestWorld t;
    SistemaFrete* sistema = nullptr;
    Transform* content = nullptr;
    GameObject* semFrete = nullptr;
    GameObject* lista = nullptr;
    Text* erro = nullptr;

    // This initialiser runs when the fixture is constructed, before SetUp switches the culture, so
    // it holds the value that TearDown must put back.
    Culture before = CurrentCulture();

    void SetUp() override {
        // The expected texts depend on this culture: "250,0 km" has a decimal comma and "R$ 2.250"
        // a dot between thousands.
        SetCurrentCulture(Culture::FromName("pt-BR"));
        World& w = t.world();
        w.BeginBuild();
        sistema = w.CreateObject("SistemaFrete")->AddComponent<SistemaFrete>();
        content = &w.CreateObject("ContentFretes")->transform();
        semFrete = w.CreateObject("PainelSemFrete");
        lista = w.CreateObject("PainelSelecionarFrete");
        erro = w.CreateObject("textoErro")->AddComponent<Text>();
        sistema->contentFretes = content;
        sistema->painelSemFrete = semFrete;
        sistema->painelSelecionarFrete = lista;
        sistema->textoErro = erro;
        // The five child names are a contract with ButtonText, which finds each label by name. The
        // Button on the root is what ClickingAnOfferTakesIt presses.
        sistema->botaoFreteModelo =
            Prefab{"BotaoFrete", [](GameObject& root) {
                       root.AddComponent<Button>();
                       for (const char* n : {"Nome", "Destino", "Distancia", "Valor", "Peso"})
                           root.world().CreateObject(n, &root.transform())->AddComponent<Text>();
                   }};
        w.EndBuild();
        // Both panels start hidden, so an active panel in a test proves that the call under test
        // opened it.
        semFrete->SetActive(false);
        lista->SetActive(false);
    }
    // Restoring the culture keeps the Brazilian number formats from leaking into tests that run
    // later in the same process.
    void TearDown() override { SetCurrentCulture(before); }

    // A depot at `at` (its start and finish both there).
    std::shared_ptr<SF::PontoFrete> Depot(const std::string& nome, Vector3 at,
                                          Cargas envia = Cargas::Todos,
                                          Cargas recebe = Cargas::Todos) {
        // The order of Depot calls matters: a depot's position in pontosDeFrete is the index that
        // conexoesProibidas refers to. The first call gets index 0.
        auto p = std::make_shared<SF::PontoFrete>();
        p->nome = nome;
        p->cidade = "Cidade " + nome;
        Transform* point = &t.world().CreateObject("P" + nome)->transform();
        point->SetPosition(at);
        // One Transform serves as start, finish and trailer spot, so the distance between two
        // depots is simply the distance between their `at` values.
        p->pontoStart = p->pontoFinish = p->pontoSpawnTrailer = point;
        p->Envia = envia;
        p->Recebe = recebe;
        sistema->pontosDeFrete.push_back(p);
        return p;
    }
    // Appends to the system's list, so cargo order is call order. The kind defaults to grain,
    // which a depot with the default flags both sends and receives.
    std::shared_ptr<SF::CargaInfo> Cargo(const std::string& nome, float peso, TC tipo,
                                         Carga kind = Carga::Graos) {
        auto c = std::make_shared<SF::CargaInfo>();
        c->nome = nome;
        c->peso = peso;
        c->tipoPermitido = tipo;
        c->tipoCarga = kind;
        sistema->cargas.push_back(c);
        return c;
    }
    GameObject* Vehicle(std::optional<TC> tipo) {
        GameObject* v = t.world().CreateObject("Veiculo");
        // With nullopt the component is left off altogether, which is a different case from a
        // component holding a default kind.
        if (tipo) v->AddComponent<TipoCaminhaoInfo>()->tipo = *tipo;
        return v;
    }
    // Keeps the order in which the offers were generated and does not remove repeats, so a depot
    // appears once for each cargo it is offered.
    std::vector<std::string> Destinations() const {
        std::vector<std::string> out;
        for (const SF::Frete& f : sistema->fretesGerados) out.push_back(f.destino->nome);
        return out;
    }
    // The index and the child name must exist, since nothing is checked on the way to the text.
    // Callers assert the number of buttons first.
    std::string ButtonText(int i, const char* child) const {
        Transform* b = content->GetChild(i);
        return b->Find(child)->gameObject().GetComponent<Text>()->text;
    }
};

TEST_F(OffersFixture, AnOfferShowsItsCargoDestinationDistanceWeightAndPay) {
    auto a = Depot("A", {0, 0, 0});
    Depot("B", {0, 0, 2500});
    Cargo("Soja", 20, TC::Reboque);
    sistema->AbrirSelecaoFrete(a, Vehicle(TC::Reboque));
    ASSERT_EQ(sistema->fretesGerados.size(), 1u);
    // Same figures as the first pricing row, but here the scale and the value come from the
    // system's own settings: 2.5 × 100 × 20 × 0.45 = 2250.
    EXPECT_EQ(sistema->fretesGerados[0].recompensa, 2250);
    EXPECT_FLOAT_EQ(sistema->fretesGerados[0].distancia, 2500);
    ASSERT_EQ(content->childCount(), 1);
    EXPECT_EQ(content->GetChild(0)->gameObject().name, "#0");
    EXPECT_EQ(ButtonText(0, "Nome"), "Carga: Soja");
    EXPECT_EQ(ButtonText(0, "Destino"), "Destino: B (Cidade B)");
    // The label is not the raw distance: 2500 world units are shown as 250 km, ten units to the
    // kilometre.
    EXPECT_EQ(ButtonText(0, "Distancia"), "250,0 km");
    EXPECT_EQ(ButtonText(0, "Valor"), "R$ 2.250");
    EXPECT_EQ(ButtonText(0, "Peso"), "Peso: 20 t");
    EXPECT_TRUE(lista->activeSelf());
    EXPECT_EQ(sistema->origemAtual, a);
}

TEST_F(OffersFixture, CargoByDepotInListOrderSkippingItselfForbiddenAndNonReceivers) {
    // The flags are joined through int, giving a depot that sends grain and timber and nothing
    // else.
    auto a = Depot("A", {0, 0, 0}, Cargas(int(Cargas::Graos) | int(Cargas::Madeira)));
    Depot("B", {0, 0, 1000});
    Depot("C", {0, 0, 2000}, Cargas::Todos, Cargas::Madeira);  // receives timber only
    Depot("D", {0, 0, 3000});
    // Depots are indexed in creation order, A 0, B 1, C 2 and D 3, so 3 names D.
    a->conexoesProibidas = {3};  // never to D
    Cargo("Soja", 10, TC::Reboque, Carga::Graos);
    sistema->cargas.push_back(nullptr);  // an empty entry is skipped
    Cargo("Toras", 10, TC::Reboque, Carga::Madeira);
    Cargo("Carne", 10, TC::Reboque, Carga::Carne);    // A does not send meat
    Cargo("Entulho", 10, TC::Cacamba, Carga::Graos);  // not for a tractor
    // GerarFretes is called directly here, without a vehicle, so the kind has to be set by hand.
    // AbrirSelecaoFrete would take it from the vehicle.
    sistema->tipoDoCaminhao = TC::Reboque;
    sistema->GerarFretes(a);
    // Soja goes only to B, as C takes timber only and D is forbidden. Toras goes to B and C. Carne
    // is not sent by A and Entulho needs another vehicle, which leaves B, B, C.
    EXPECT_EQ(Destinations(), (std::vector<std::string>{"B", "B", "C"}));
    EXPECT_EQ(sistema->fretesGerados[0].carga->nome, "Soja");
    EXPECT_EQ(sistema->fretesGerados[2].carga->nome, "Toras");
}

TEST_F(OffersFixture, ADepotThatSendsAndReceivesTheSameKindNeverOffersToItself) {
    // The depot is alone and its flags match on both sides, so the only possible destination is
    // itself and an empty list can come only from the rule against that.
    auto a = Depot("A", {0, 0, 0});
    Cargo("Soja", 10, TC::Reboque);
    sistema->AbrirSelecaoFrete(a, Vehicle(TC::Reboque));
    EXPECT_TRUE(sistema->fretesGerados.empty());
    EXPECT_EQ(erro->text, "Nenhum frete disponível neste local.");
    EXPECT_TRUE(semFrete->activeSelf());
}

TEST_F(OffersFixture, AllConnectionsForbiddenShowsTheNoOfferMessage) {
    auto a = Depot("A", {0, 0, 0});
    Depot("B", {0, 0, 1000});
    Depot("C", {0, 0, 2000});
    // Indices 1 and 2 are B and C. A itself drops out as its own destination, so nothing remains
    // even though cargo and vehicle fit.
    a->conexoesProibidas = {1, 2};
    Cargo("Soja", 10, TC::Reboque);
    sistema->AbrirSelecaoFrete(a, Vehicle(TC::Reboque));
    EXPECT_EQ(erro->text, "Nenhum frete disponível neste local.");
    EXPECT_TRUE(semFrete->activeSelf());
    EXPECT_FALSE(lista->activeSelf());
}

TEST_F(OffersFixture, AVehicleKindTheDepotDoesNotServeGetsItsMessage) {
    auto a = Depot("A", {0, 0, 0});
    Depot("B", {0, 0, 1000});
    // The cargo suits the bus and B would receive it, so only this restriction on the depot can
    // empty the list. It has its own message, distinct from the one for a depot with no offers.
    a->tiposPermitidos = TiposPermitidos::Reboque | TiposPermitidos::Carroceria;
    Cargo("Passageiros", 3, TC::Onibus);
    sistema->AbrirSelecaoFrete(a, Vehicle(TC::Onibus));
    EXPECT_EQ(erro->text, "Nenhum frete disponível para este veículo neste local.");
    EXPECT_TRUE(semFrete->activeSelf());
    EXPECT_TRUE(sistema->fretesGerados.empty());
}

TEST_F(OffersFixture, ARunningRideBlocksTheOffers) {
    auto* corridas = t.world().CreateObject("Corridas")->AddComponent<FakeCorridas>();
    // Depots, cargo and vehicle would otherwise yield one offer, so the ride is the only thing
    // that can hold it back.
    corridas->emCorrida = true;
    sistema->sistemaCorridas = corridas;
    auto a = Depot("A", {0, 0, 0});
    Depot("B", {0, 0, 1000});
    Cargo("Soja", 10, TC::Reboque);
    EXPECT_TRUE(sistema->EmCorridaUber());
    sistema->AbrirSelecaoFrete(a, Vehicle(TC::Reboque));
    EXPECT_EQ(erro->text, "Finalize a corrida de passageiro primeiro.");
    EXPECT_TRUE(semFrete->activeSelf());
    EXPECT_EQ(content->childCount(), 0);
}

TEST_F(OffersFixture, CarAndCarTrailerKinds) {
    auto a = Depot("A", {0, 0, 0});
    Depot("B", {0, 0, 1000});
    Cargo("Ferramentas", 0.6f, TC::CarroReboque);
    sistema->AbrirSelecaoFrete(a, Vehicle(TC::Carro));
    EXPECT_EQ(sistema->fretesGerados.size(), 1u) << "a car gets car-trailer offers";
    // Only the cargo is replaced; both depots stay, so the second half differs from the first just
    // in cargo and vehicle kind.
    sistema->cargas = {};
    Cargo("Encomendas", 0.3f, TC::Carro);
    sistema->AbrirSelecaoFrete(a, Vehicle(TC::CarroReboque));
    EXPECT_TRUE(sistema->fretesGerados.empty()) << "a car with trailer gets no car cargo";
}

TEST_F(OffersFixture, AVehicleWithoutAKindIsATractorUnit) {
    auto a = Depot("A", {0, 0, 0});
    Depot("B", {0, 0, 1000});
    Cargo("Soja", 10, TC::Reboque);
    // A leftover kind from an earlier vehicle. The test shows that opening the offers overwrites
    // it with Reboque, where keeping Onibus would leave the Soja offer out.
    sistema->tipoDoCaminhao = TC::Onibus;
    sistema->AbrirSelecaoFrete(a, Vehicle(std::nullopt));
    EXPECT_EQ(sistema->tipoDoCaminhao, TC::Reboque);
    EXPECT_EQ(sistema->fretesGerados.size(), 1u);
}

// [SECTION] The random page

struct PageCase {
    // `offers` is how many are generated, `shown` how many buttons one page holds.
    int offers, shown;
};
class Page : public OffersFixture, public ::testing::WithParamInterface<PageCase> {};

TEST_P(Page, ShowsUpToAPageOfDistinctOffersAndRefreshDrawsAgain) {
    auto a = Depot("A", {0, 0, 0});
    // One cargo and one depot per offer, so the destination text identifies an offer and can be
    // used to count distinct ones.
    for (int i = 0; i < GetParam().offers; ++i)
        Depot("D" + std::to_string(i), {0, 0, 1000.f * float(i + 1)});
    Cargo("Soja", 10, TC::Reboque);
    sistema->AbrirSelecaoFrete(a, Vehicle(TC::Reboque));
    ASSERT_EQ(int(sistema->fretesGerados.size()), GetParam().offers);
    std::set<std::string> everShown;
    // One page of five leaves out two of seven offers, so several draws are needed to see them
    // all. If draws are uniform and independent, an offer misses all eight with a chance of
    // (2/7)^8, about 0.00004.
    for (int draw = 0; draw < 8; ++draw) {
        if (draw > 0) sistema->AtualizarListaFretes();
        // The count is checked straight after the refresh with no step between, so the previous
        // page's buttons must already be gone from the content by then.
        ASSERT_EQ(content->childCount(), GetParam().shown);
        std::set<std::string> page;
        for (int i = 0; i < content->childCount(); ++i) {
            EXPECT_EQ(content->GetChild(i)->gameObject().name, "#" + std::to_string(i));
            page.insert(ButtonText(i, "Destino"));
        }
        // The set drops repeats: had a page of five shown one offer twice, its size would be 4.
        EXPECT_EQ(int(page.size()), GetParam().shown) << "offers on a page are distinct";
        everShown.insert(page.begin(), page.end());
    }
    EXPECT_EQ(int(sistema->fretesGerados.size()), GetParam().offers) << "not regenerated";
    EXPECT_EQ(int(everShown.size()), GetParam().offers) << "refreshing reaches every offer";
}
// Seven offers exceed the page and are cut to five; three fall short of it and are shown as they
// are, without repeats to fill the page.
INSTANTIATE_TEST_SUITE_P(Table, Page, ::testing::Values(PageCase{7, 5}, PageCase{3, 3}));

TEST_F(OffersFixture, ClickingAnOfferTakesIt) {
    auto a = Depot("A", {0, 0, 0});
    Depot("B", {0, 0, 1234.5f});
    Cargo("Milho", 12, TC::Carroceria);
    sistema->AbrirSelecaoFrete(a, Vehicle(TC::Carroceria));
    ASSERT_EQ(content->childCount(), 1);
    ASSERT_TRUE(content->GetChild(0)->gameObject().GetComponent<Button>()->Press());
    EXPECT_TRUE(sistema->emFrete);
    ASSERT_TRUE(sistema->freteAtual);
    // 1.2345 × 100 × 12 × 0.45 = 666.63, rounded to 667, so the job taken carries the same pay as
    // the offer.
    EXPECT_EQ(sistema->freteAtual->recompensa, 667);
    EXPECT_FALSE(lista->activeSelf());
}

}  // namespace
}  // namespace boleia
