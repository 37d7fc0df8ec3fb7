// SistemaCorridas: the pay and the offer's texts, the least distance between points, boarding
// only when slow and close, the seat, the payment and the next search, the vehicle kinds and
// the exclusion with freight.
#include <gtest/gtest.h>

#include "content/freight/RidePanels.h"
#include "content/freight/RideWorld.h"
#include "economy/DinheiroManager.h"
#include "jobs/PassengerPose.h"
#include "jobs/SistemaCorridas.h"
#include "platform/format/culture.h"
#include "platform/physics/physics.h"
#include "support/test_world.h"

namespace boleia {
namespace {

using SC = SistemaCorridas;

// Takes the ride system through its cycle in a world built by code: a search yields an offer,
// accepting it puts a figure at the pick-up, a slow and close vehicle takes the passenger aboard,
// arrival asks for payment, and being paid starts the next search. The phase is held in public
// flags, which the tests read beside the panels' texts. Points and vehicles are made by helpers in
// each test, because the results depend on their exact distances.
struct RideFixture : ::testing::Test {
    test::TestWorld t{0.02f};
    SistemaCorridas* corridas = nullptr;
    SistemaFrete* frete = nullptr;
    DinheiroManager* ledger = nullptr;

    // Read while the fixture is constructed, so before SetUp changes the culture. TearDown puts it
    // back, or later tests in the same process would format numbers the Brazilian way.
    Culture before = CurrentCulture();

    void TearDown() override { SetCurrentCulture(before); }
    void SetUp() override {
        SetCurrentCulture(Culture::FromName("pt-BR"));
        World& w = t.world();
        w.MakeCurrent();
        w.BeginBuild();
        ledger = w.CreateObject("Dinheiro")->AddComponent<DinheiroManager>();
        GameObject* canvas = CreateCanvas(w, "Hud");
        frete = w.CreateObject("SistemaFrete")->AddComponent<SistemaFrete>();
        corridas = w.CreateObject("Corridas")->AddComponent<SistemaCorridas>();
        // The link goes both ways: rides read emFrete to refuse work during a freight job, and the
        // freight side answers EmCorridaUber from the ride system.
        corridas->sistemaFrete = frete;
        frete->sistemaCorridas = corridas;
        content::AddRidePanels(*corridas, &canvas->transform());
        corridas->npcsMulheres = content::MakeWomenFigures();
        corridas->npcsHomens = content::MakeMenFigures();
        w.EndBuild();
        t.Step(2);
    }
    // Makes a point and adds it to the list that offers draw from. The figure's spot lies 3 units
    // along x from the pick-up, so a test can tell which of the two positions was used. The
    // returned pointer is the one in the list, so an offer's coleta can be compared with it
    // directly.
    std::shared_ptr<SC::PontoCorrida> Ponto(const std::string& nome, Vector3 at) {
        auto p = std::make_shared<SC::PontoCorrida>();
        p->nome = nome;
        Transform* c = &t.world().CreateObject(nome)->transform();
        c->SetPosition(at);
        Transform* n = &t.world().CreateObject(nome + "NPC")->transform();
        n->SetPosition(at + Vector3(3, 0, 0));
        p->pontoColeta = c;
        p->pontoSpawnNPC = n;
        corridas->pontosCorrida.push_back(p);
        return p;
    }
    // Makes the parts that the ride tests rely on: the tag, a body that carries the speed, the
    // kind of vehicle and a seat. Gravity is off because there is no ground, and a falling car
    // would spoil the distances. No test hands the car to the ride system, which has to find it.
    GameObject* Car(Vector3 at, TipoCaminhao tipo = TipoCaminhao::Carro) {
        World& w = t.world();
        w.BeginBuild();
        GameObject* car = w.CreateObject("sedan(Clone)");
        car->tag = "Truck";
        car->transform().SetPosition(at);
        auto* rb = car->AddComponent<Rigidbody>();
        rb->useGravity = false;
        car->AddComponent<TipoCaminhaoInfo>()->tipo = tipo;
        GameObject* seat = w.CreateObject("PassengerPivot", &car->transform());
        seat->transform().localPosition = {0.4f, 0.5f, 0.2f};
        seat->SetActive(false);  // found also when inactive
        w.EndBuild();
        return car;
    }
    // A missing text gives a placeholder, so the comparison fails with a readable message instead
    // of reading through null. The type is qualified because this method's name hides it.
    std::string Text(const Ref<boleia::Text>& t) const { return t ? t->text : "<none>"; }
};

// [SECTION] The pay and the offer panel

TEST(SistemaCorridasPay, IsTheWholeWayInSinglePrecisionWithHalvesToEven) {
    // Pay is the summed units / 1000 x 100 x 2, rounded to a whole number: 1500 + 3000 gives 4.5 x
    // 200 = 900. The small cases land on halves: 2.5 units give 0.5 and round to 0, 7.5 give 1.5
    // and round to 2, 12.5 give 2.5 and round to 2, and 17.5 give 3.5 and round to 4.
    struct Case {
        float ate, corrida;
        int pay;
    } cases[] = {{1500, 3000, 900}, {0, 1000, 200}, {2.5f, 0, 0}, {7.5f, 0, 2},
                 {12.5f, 0, 2},     {17.5f, 0, 4},  {0, 0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(SC::CalcularRecompensa(c.ate, c.corrida, 100, 2), c.pay)
            << c.ate << " + " << c.corrida;
}

// Shown km = units / 1000 x escalaMapa (100): 1500 units are 150.0 km, and 150 units 15.0 km.
TEST_F(RideFixture, TheOfferShowsItsPayAndKilometres) {
    // The last case shows that the two formats differ: pay takes a thousands dot (2.200),
    // kilometres don't (1100,0).
    struct Case {
        float ate, corrida;
        const char *pay, *ateKm, *corridaKm, *totalKm;
    } cases[] = {
        {1500, 3000, "R$ 900", "150,0 km até coleta", "300,0 km corrida", "450,0 km total"},
        {150, 300, "R$ 90", "15,0 km até coleta", "30,0 km corrida", "45,0 km total"},
        {6000, 5000, "R$ 2.200", "600,0 km até coleta", "500,0 km corrida", "1100,0 km total"},
    };
    Car({0, 0, 0});
    for (const Case& c : cases) {
        // Points from the case before would otherwise join the draw and could become the pick-up
        // or destination.
        corridas->pontosCorrida.clear();
        auto coleta = Ponto("Padaria", {c.ate, 0, 0});
        Ponto("Hospital", {c.ate, 0, c.corrida});
        // The destination lies at a right angle beyond the pick-up. In the first case it is about
        // 3354 units from the car against a radius of 1501, so Padaria is the sole possible
        // pick-up and the result is predictable.
        corridas->raioBusca = c.ate + 1;  // the destination is out of reach as a pick-up
        std::shared_ptr<SC::Corrida> oferta = corridas->GerarNovaOferta();
        ASSERT_TRUE(oferta);
        ASSERT_EQ(oferta->coleta, coleta);
        corridas->FinalizarBuscaComOferta(oferta);
        EXPECT_TRUE(corridas->painelOfertaCorrida->activeSelf());
        EXPECT_EQ(Text(corridas->textoValorOferta), c.pay);
        EXPECT_EQ(Text(corridas->textoColetaOferta), "Em: Padaria");
        EXPECT_EQ(Text(corridas->textoDestinoOferta), "Destino: Hospital");
        EXPECT_EQ(Text(corridas->textoDeslocamentoOferta), c.ateKm);
        EXPECT_EQ(Text(corridas->textoDistanciaCorridaOferta), c.corridaKm);
        EXPECT_EQ(Text(corridas->textoDistanciaTotalOferta), c.totalKm);
    }
}

TEST_F(RideFixture, PointsCloserThanTheMinimumNeverMakeAnOffer) {
    Ponto("A", {0, 0, 10});
    Ponto("B", {0, 0, 100});  // 90 apart
    Car({0, 0, 0});
    // Many tries, so that a choice left to chance can't pass by luck.
    for (int i = 0; i < 100; ++i) ASSERT_EQ(corridas->GerarNovaOferta(), nullptr);
    corridas->IniciarBuscaNovaCorrida();
    // Longer than two of the longest waits (8 s each), so the search must have started over after
    // finding nothing.
    t.StepSeconds(20);
    EXPECT_TRUE(corridas->buscandoNovaCorrida);
    EXPECT_EQ(Text(corridas->textoBuscandoCorrida),
              "Nenhuma corrida encontrada. Continuando busca...");
}

TEST_F(RideFixture, TheSearchWaitsFourToEightSecondsThenOffers) {
    Ponto("A", {0, 0, 10});
    Ponto("B", {0, 0, 500});
    Car({0, 0, 0});
    corridas->AbrirPainelCorridas();
    EXPECT_TRUE(corridas->buscandoNovaCorrida);
    EXPECT_GE(corridas->tempoParaNovaBusca, 4);
    EXPECT_LE(corridas->tempoParaNovaBusca, 8);
    EXPECT_EQ(Text(corridas->textoBuscandoCorrida), "Procurando passageiro próximo...");
    // 3.9 s is short of the shortest wait and the 8.1 s reached below is past the longest, so both
    // checks hold whichever delay was drawn.
    t.StepSeconds(3.9f);
    EXPECT_TRUE(corridas->buscandoNovaCorrida);
    t.StepSeconds(4.2f);
    EXPECT_FALSE(corridas->buscandoNovaCorrida);
    ASSERT_TRUE(corridas->corridaOfertada);
    EXPECT_TRUE(corridas->painelOfertaCorrida->activeSelf());
    EXPECT_FALSE(corridas->painelBuscandoCorrida->activeSelf());
}

// [SECTION] Who may take rides

TEST_F(RideFixture, OnlyCarsMayTakeRidesAndNeverDuringAFreightJob) {
    struct Case {
        TipoCaminhao tipo;
        bool emFrete;
        const char* motivo;  // null: rides open
    } cases[] = {{TipoCaminhao::Carro, false, nullptr},
                 {TipoCaminhao::CarroReboque, false, nullptr},
                 {TipoCaminhao::Reboque, false, "Veículo incompatível para corridas."},
                 {TipoCaminhao::Onibus, false, "Veículo incompatível para corridas."},
                 {TipoCaminhao::Carro, true, "Finalize o frete atual para pegar corridas."}};
    for (const Case& c : cases) {
        GameObject* car = Car({0, 0, 0}, c.tipo);
        frete->emFrete = c.emFrete;
        // The same ride system serves all the cases, so the previous vehicle and any running
        // search are cleared first; otherwise a refused case could still show the search of the
        // one before.
        corridas->playerTruck.reset();
        corridas->buscandoNovaCorrida = false;
        corridas->AbrirPainelCorridas();
        EXPECT_EQ(corridas->painelVeiculoIncompativel->activeSelf(), c.motivo != nullptr)
            << int(c.tipo);
        if (c.motivo) {
            EXPECT_EQ(Text(corridas->textoVeiculoIncompativel), c.motivo);
        }
        EXPECT_EQ(corridas->buscandoNovaCorrida, c.motivo == nullptr) << int(c.tipo);
        // Removed before the next case, so that the search for a vehicle can't find the old one.
        t.world().Destroy(car);
        t.Step();
    }
}

TEST_F(RideFixture, AnOfferFoundDuringAFreightJobCannotBeAccepted) {
    Ponto("A", {0, 0, 10});
    Ponto("B", {0, 0, 500});
    Car({0, 0, 0});
    corridas->AbrirPainelCorridas();
    frete->emFrete = true;  // the job starts while the search runs
    t.StepSeconds(9);
    ASSERT_TRUE(corridas->corridaOfertada);
    // The search isn't stopped by the freight job; the refusal comes on acceptance. It also keeps
    // the offer, since the same call succeeds once emFrete is false again.
    corridas->AceitarCorridaOfertada();
    EXPECT_FALSE(corridas->EstaEmCorrida());
    frete->emFrete = false;
    corridas->AceitarCorridaOfertada();
    EXPECT_TRUE(corridas->EstaEmCorrida());
    EXPECT_TRUE(frete->EmCorridaUber());
}

// [SECTION] The ride

TEST_F(RideFixture, BoardingNeedsHalfAUnitPerSecondWithinEightUnitsThenPays) {
    auto a = Ponto("Padaria", {0, 0, 20});
    auto b = Ponto("Hospital", {0, 0, 600});
    GameObject* car = Car({0, 0, 0});
    auto* rb = car->GetComponent<Rigidbody>();
    // The ride is filled in by hand, past the search and the pay formula, so the distances and the
    // amount of 1234 are fixed by the test.
    auto ride = std::make_shared<SC::Corrida>();
    ride->coleta = a;
    ride->destinoPonto = b;
    ride->destino = b->pontoColeta;
    ride->recompensa = 1234;
    ride->nomePassageiro = "Ana";
    corridas->AceitarCorrida(ride);
    ASSERT_TRUE(corridas->npcAtual);
    // rfind with position 0 is a prefix check, so the object's name may go on after the
    // passenger's.
    EXPECT_EQ(corridas->npcAtual->name.rfind("Ana", 0), 0u);  // the figure named after her
    EXPECT_FALSE(corridas->npcAtual->GetComponent<PassengerPose>()->Sitting);
    EXPECT_EQ(corridas->npcAtual->transform().position(), a->pontoSpawnNPC->position());
    EXPECT_EQ(Text(corridas->textoStatusAtual), "Buscando Ana");
    EXPECT_EQ(Text(corridas->textoValorAtual), "R$ 1.234");

    car->transform().SetPosition({0, 0, 12.5f});  // 7.5 from the point
    rb->SetVelocity({0, 0, 0.6f});
    t.Step();
    EXPECT_TRUE(corridas->indoBuscarPassageiro);  // too fast
    // The limit is inclusive: exactly 0.5 boards. Only the speed is set anew between the two
    // steps, so it alone explains the change.
    rb->SetVelocity({0, 0, 0.5f});
    t.Step();
    EXPECT_TRUE(corridas->comPassageiro);
    GameObject* figure = corridas->npcAtual.get();
    EXPECT_TRUE(figure->GetComponent<PassengerPose>()->Sitting);
    EXPECT_EQ(figure->transform().parent()->gameObject().name, "PassengerPivot");
    EXPECT_EQ(Text(corridas->textoStatusAtual), "Levando Ana");
    EXPECT_EQ(Text(corridas->textoDestinoAtual), "Hospital");

    // At rest, so that distance is the one thing still holding back the arrival at 591. At 593 the
    // car is 7 units away, inside the limit of 8.
    rb->SetVelocity({0, 0, 0});
    car->transform().SetPosition({0, 0, 591});  // 9 units short: not there yet
    t.Step();
    EXPECT_FALSE(corridas->aguardandoPagamento);
    car->transform().SetPosition({0, 0, 593});
    t.Step();
    EXPECT_TRUE(corridas->aguardandoPagamento);
    EXPECT_TRUE(corridas->painelFinalizarViagem->activeSelf());
    EXPECT_EQ(Text(corridas->textoFinalizarValor), "Receber R$ 1.234");
    // The payment is checked as a difference, so the test doesn't depend on the opening balance.
    const float antes = ledger->saldo;
    corridas->ReceberPagamento();
    EXPECT_FLOAT_EQ(ledger->saldo - antes, 1234);
    EXPECT_FALSE(corridas->EstaEmCorrida());
    EXPECT_TRUE(corridas->buscandoNovaCorrida);  // without any input
    EXPECT_FALSE(corridas->painelFinalizarViagem->activeSelf());
    // The flags and panel above must change within the call itself; the figure is looked at only
    // after another frame.
    t.Step();
    EXPECT_FALSE(corridas->npcAtual);
}

TEST_F(RideFixture, WithoutAFigureOfTheNameARandomOneOfTheListStands) {
    auto a = Ponto("A", {0, 0, 20});
    auto b = Ponto("B", {0, 0, 600});
    Car({0, 0, 0});
    auto ride = std::make_shared<SC::Corrida>();
    ride->coleta = a;
    ride->destinoPonto = b;
    ride->destino = b->pontoColeta;
    ride->nomePassageiro = "Beatriz";
    corridas->AceitarCorrida(ride);
    ASSERT_TRUE(corridas->npcAtual);
    EXPECT_TRUE(corridas->npcAtual->GetComponent<PassengerPose>());
    // Spawning again with the list empty must leave npcAtual null, neither keeping the earlier
    // figure nor borrowing one from npcsHomens.
    corridas->npcsMulheres.clear();  // no women's figures: the ride runs without one
    corridas->SpawnPassageiro();
    EXPECT_FALSE(corridas->npcAtual);
}

}  // namespace
}  // namespace boleia
