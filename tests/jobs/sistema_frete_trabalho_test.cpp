// SistemaFrete jobs: the question at a depot (once per entry, only once stopped), leaving the
// marker, taking a job with a body load or a trailer, arrival, delivery and the doubled pay.
#include <gtest/gtest.h>

#include "ads/AdManager.h"
#include "content/freight/FreightPanels.h"
#include "core/Prefs.h"
#include "economy/DinheiroManager.h"
#include "jobs/SistemaFrete.h"
#include "jobs/TriggerFrete.h"
#include "platform/physics/physics.h"
#include "support/test_world.h"

namespace boleia {
namespace {

using SF = SistemaFrete;
using TC = TipoCaminhao;

// Takes the freight system through the stages of a job in a small stepped world and checks panels,
// markers, loads and the ledger on the way. The fixture builds the system, two depots and two
// cargos, one carried in the truck's body and one on a trailer, then steps until start-up has run.
// Tests either let a truck meet a depot marker or call SelecionarFrete with a hand-made offer,
// then ChegouNoDestino, then FinalizarFrete or the ad. A step lasts 0.02 s, so 300 steps are 6 s.
struct JobFixture : ::testing::Test {
    test::TestWorld t{0.02f};
    SistemaFrete* sistema = nullptr;
    DinheiroManager* ledger = nullptr;
    std::shared_ptr<SF::PontoFrete> a, b;
    std::shared_ptr<SF::CargaInfo> caixas, soja;

    void SetUp() override {
        // Ad state belongs to the class, not to an object in the world, so it would outlive the
        // test's world; clearing it here and in TearDown keeps a loaded ad from carrying over.
        AdManager::ResetClassState();
        World& w = t.world();
        w.MakeCurrent();
        w.BeginBuild();
        ledger = w.CreateObject("Dinheiro")->AddComponent<DinheiroManager>();
        GameObject* canvas = CreateCanvas(w, "Hud");
        sistema = w.CreateObject("SistemaFrete")->AddComponent<SistemaFrete>();
        content::AddFreightPanels(*sistema, &canvas->transform());
        // The sphere is left a plain collider and no TriggerFrete is added, so the start-up test
        // can tell that the system itself makes the marker a trigger and attaches the component.
        // Radius 6 decides where a truck counts as inside.
        sistema->modeloIconeOrigem = Prefab{
            "Marcador", [](GameObject& root) { root.AddComponent<SphereCollider>()->radius = 6; }};
        sistema->modeloIconeDestino = Prefab{"Destino", [](GameObject&) {}};
        a = Depot("Porto", {0, 0, 0});
        b = Depot("Usina", {0, 0, 1234.5f});
        caixas = Cargo("Caixas", 12, TC::Carroceria);
        // Must equal the name of the child that Truck() puts under Carroceria, since a body load
        // is found by name and switched on.
        caixas->nomeObjetoInterno = "CargaCaixas";
        soja = Cargo("Soja", 12, TC::Reboque);
        soja->modeloReboque =
            Prefab{"ReboqueTeste", [](GameObject& root) { root.tag = "Trailer"; }};
        w.EndBuild();
        t.Step(3);  // the start-up routine: markers and bindings
    }
    void TearDown() override { AdManager::ResetClassState(); }

    std::shared_ptr<SF::PontoFrete> Depot(const std::string& nome, Vector3 at) {
        auto p = std::make_shared<SF::PontoFrete>();
        p->nome = nome;
        p->cidade = "Santos";
        auto point = [&](const char* n, Vector3 pos, Quaternion rot = QuaternionIdentity()) {
            Transform* tr = &t.world().CreateObject(nome + n)->transform();
            tr->SetPosition(pos);
            tr->SetRotation(rot);
            return tr;
        };
        p->pontoStart = point("Start", at);
        p->pontoFinish = point("Finish", at + Vector3(0, 0, 0.f));
        // Turned by 1 radian so that a trailer spawned at the right position but without the
        // rotation is still caught.
        p->pontoSpawnTrailer =
            point("Trailer", at + Vector3(10, 0.3f, 5), glm::angleAxis(1.f, Vector3(0, 1, 0)));
        sistema->pontosDeFrete.push_back(p);
        return p;
    }
    std::shared_ptr<SF::CargaInfo> Cargo(const std::string& nome, float peso, TC tipo) {
        auto c = std::make_shared<SF::CargaInfo>();
        c->nome = nome;
        c->peso = peso;
        c->tipoPermitido = tipo;
        sistema->cargas.push_back(c);
        return c;
    }
    // A box on a body without gravity, tagged "Truck", with an (inactive) load in its body.
    GameObject* Truck(Vector3 at, TC tipo, bool withLoad = true) {
        World& w = t.world();
        w.BeginBuild();
        GameObject* truck = w.CreateObject("Caminhao");
        truck->tag = "Truck";
        truck->transform().SetPosition(at);
        auto* rb = truck->AddComponent<Rigidbody>();
        rb->useGravity = false;
        rb->mass = 1000;
        // The box hangs on a child while body, tag and type sit on the root. Its half length is
        // 3.5 m, so with a marker radius of 6 the truck touches the sphere while its centre is
        // within 9.5 m along z.
        GameObject* colliders = w.CreateObject("Colliders", &truck->transform());
        colliders->AddComponent<BoxCollider>()->size = {2.5f, 3, 7};
        truck->AddComponent<TipoCaminhaoInfo>()->tipo = tipo;
        GameObject* body = w.CreateObject("Carroceria", &truck->transform());
        if (withLoad) w.CreateObject("CargaCaixas", &body->transform())->SetActive(false);
        w.EndBuild();
        return truck;
    }
    bool QuestionOpen() const { return sistema->painelConfirmarFretes->activeSelf(); }
    // Stands in for picking a row of the list. It sets no origin, so a test that depends on one
    // assigns origemAtual first. With a distance of 1234.5 and a weight of 12 the reward is 667,
    // the figure the texts and the ledger are checked against.
    SF::Frete Offer(const std::shared_ptr<SF::CargaInfo>& carga) {
        SF::Frete f;
        f.carga = carga;
        f.destino = b;
        f.distancia = 1234.5f;
        f.recompensa = SF::CalcularRecompensa(f.distancia, 100, carga->peso, 0.45f);
        return f;
    }
};

// [SECTION] Start-up

TEST_F(JobFixture, WithoutANetworkManagerItRunsOfflineAndPlacesTheDepotMarkers) {
    EXPECT_FALSE(sistema->modoOnline);
    EXPECT_FALSE(sistema->IsSpawned());
    GameObject* marker = t.world().Find("SistemaFrete/Origem_Porto");
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->transform().position(), a->pontoStart->position());
    auto* sphere = marker->GetComponent<SphereCollider>();
    ASSERT_NE(sphere, nullptr);
    EXPECT_TRUE(sphere->isTrigger);
    EXPECT_FLOAT_EQ(sphere->radius, 6);
    auto* trigger = marker->GetComponent<TriggerFrete>();
    ASSERT_NE(trigger, nullptr);
    EXPECT_EQ(trigger->ponto, a);
    EXPECT_FALSE(trigger->ehDestino);
    EXPECT_EQ(sistema->dinheiroManager.get(), ledger);
    EXPECT_FALSE(sistema->painelTrabalhoAtual->activeSelf());
    EXPECT_FALSE(sistema->btnSalvarFrete->gameObject().activeSelf());
}

// [SECTION] The question

TEST_F(JobFixture, RollingThroughAMarkerNeverAsks) {
    GameObject* truck = Truck({0, 0.5f, -25}, TC::Reboque);
    truck->GetComponent<Rigidbody>()->SetVelocity({0, 0, 5});
    // At 5 m/s the 12 s cover 60 m, from z = -25 to about 35. Contact lasts from z = -9.5 to 9.5,
    // and a panel that opened and closed again on the way would be missed by one check at the end.
    for (int i = 0; i < 600; ++i) {  // 12 s: through the marker and out
        t.Step();
        ASSERT_FALSE(QuestionOpen());
    }
    EXPECT_GT(truck->transform().position().z, 20);
    EXPECT_FALSE(sistema->esperandoAbrirPainel);
}

TEST_F(JobFixture, StoppingInsideAsksOnceAndOnlyAtOrBelowTheThreshold) {
    GameObject* truck = Truck({0, 0.5f, -20}, TC::Reboque);
    auto* rb = truck->GetComponent<Rigidbody>();
    rb->SetVelocity({0, 0, 5});
    // Contact begins near z = -9.5, which is 10.5 m or about 105 steps from the start. Entering
    // just arms the question; the panel waits until the truck has stopped.
    ASSERT_TRUE(t.StepUntil([&] { return sistema->esperandoAbrirPainel; }, 300));
    rb->SetVelocity({0, 0, 0.25f});  // crawling, not stopped
    t.Step(20);
    EXPECT_FALSE(QuestionOpen());
    rb->SetVelocity({0, 0, 0.2f});  // exactly the threshold
    t.Step(2);
    ASSERT_TRUE(QuestionOpen());
    EXPECT_EQ(sistema->origemPergunta, a);
    EXPECT_EQ(sistema->caminhaoPergunta.get(), truck);
    rb->SetVelocity({0, 0, 0});
    ASSERT_TRUE(sistema->btnCancelarFretes->Press());
    EXPECT_FALSE(QuestionOpen());
    t.Step(60);
    EXPECT_FALSE(QuestionOpen()) << "stopping again after answering does not ask again";

    // Out and back in: a new entry asks again.
    rb->SetVelocity({0, 0, 6});
    // z = 14 is well past the 9.5 m where contact ends, so the truck has really left before it
    // turns round.
    ASSERT_TRUE(t.StepUntil([&] { return truck->transform().position().z > 14; }, 400));
    rb->SetVelocity({0, 0, -6});
    ASSERT_TRUE(t.StepUntil([&] { return sistema->esperandoAbrirPainel; }, 400));
    rb->SetVelocity({0, 0, 0});
    t.Step(2);
    EXPECT_TRUE(QuestionOpen());
}

TEST_F(JobFixture, YesOpensTheOffersAndLeavingTheMarkerClosesListAndQuestion) {
    GameObject* truck = Truck({0, 0.5f, 0}, TC::Carroceria);
    auto* rb = truck->GetComponent<Rigidbody>();
    ASSERT_TRUE(t.StepUntil([&] { return QuestionOpen(); }, 30));
    ASSERT_TRUE(sistema->btnVerFretes->Press());
    EXPECT_FALSE(QuestionOpen());
    EXPECT_TRUE(sistema->painelSelecionarFrete->activeSelf());
    // Caixas is the one cargo allowed on a Carroceria, Soja needs a Reboque, and Usina is the one
    // depot besides the origin: one row.
    EXPECT_EQ(sistema->contentFretes->childCount(), 1);
    sistema->painelConfirmarFretes->SetActive(true);  // both open as the player leaves
    rb->SetVelocity({0, 0, 8});
    ASSERT_TRUE(t.StepUntil([&] { return !sistema->painelSelecionarFrete->activeSelf(); }, 300));
    EXPECT_FALSE(QuestionOpen());
    EXPECT_FALSE(sistema->esperandoAbrirPainel);
}

TEST_F(JobFixture, NoQuestionWhileAJobRunsOrForAVehicleWithoutBody) {
    // The job is taken before the truck exists, so the truck meets Porto's marker with emFrete
    // already set and must not arm a question.
    sistema->SelecionarFrete(Offer(caixas));
    GameObject* truck = Truck({0, 0.5f, 0}, TC::Carroceria);
    t.Step(5);
    EXPECT_FALSE(sistema->esperandoAbrirPainel);
    EXPECT_FALSE(QuestionOpen());
    sistema->PerguntarFretes(a, t.world().CreateObject("SemCorpo"));
    EXPECT_FALSE(sistema->esperandoAbrirPainel);
    (void)truck;
}

// [SECTION] Taking, arriving, delivering

TEST_F(JobFixture, ABodyJobShowsTheLoadTheTextsAndPaysIntoTheLedger) {
    GameObject* truck = Truck({50, 0.5f, 50}, TC::Carroceria);
    // Seeds a saved job so that the HasKey check after delivery can show it was removed.
    Prefs().SetString("FRETE_SAVE", "{}");
    sistema->origemAtual = a;
    sistema->SelecionarFrete(Offer(caixas));
    ASSERT_TRUE(sistema->emFrete);
    ASSERT_TRUE(sistema->cargaAtual);
    EXPECT_TRUE(sistema->cargaAtual->activeSelf());
    EXPECT_EQ(sistema->cargaAtual->transform().parent()->parent(), &truck->transform());
    EXPECT_EQ(sistema->textoTrabalhoAtual->text, "Trabalho atual:");
    EXPECT_EQ(sistema->textoDestinoAtual->text, "Destino: Usina");
    EXPECT_EQ(sistema->textoValorAtual->text, "Valor: R$667");
    EXPECT_TRUE(sistema->painelTrabalhoAtual->activeSelf());
    EXPECT_TRUE(sistema->btnSalvarFrete->gameObject().activeSelf());
    GameObject* marker = sistema->iconeDestinoAtual.get();
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->name, "Destino_Usina");
    EXPECT_EQ(marker->transform().position(), b->pontoFinish->position());
    ASSERT_NE(marker->GetComponent<TriggerFrete>(), nullptr);
    EXPECT_TRUE(marker->GetComponent<TriggerFrete>()->ehDestino);
    EXPECT_TRUE(marker->GetComponent<SphereCollider>()->isTrigger);

    // Called directly instead of driving to the marker 1234.5 m away. Arrival opens the delivery
    // panel but pays nothing; the job stays open until the player collects.
    sistema->ChegouNoDestino();
    EXPECT_TRUE(sistema->painelEntrega->activeSelf());
    EXPECT_EQ(sistema->textoRecompensa->text, "Recompensa: R$667");
    EXPECT_FALSE(sistema->btnDobrarValor->interactable) << "no ad is loaded";
    Button* coletar =
        t.world().Find("Hud/Fretes/PainelEntrega/FinalizarFrete")->GetComponent<Button>();
    ASSERT_TRUE(coletar->Press());
    EXPECT_FLOAT_EQ(ledger->saldo, 20667);
    ASSERT_FALSE(ledger->historico.empty());
    EXPECT_EQ(ledger->historico[0].descricao, "Recebido");
    EXPECT_FLOAT_EQ(ledger->historico[0].valor, 667);
    EXPECT_FALSE(sistema->emFrete);
    EXPECT_FALSE(sistema->freteAtual);
    EXPECT_FALSE(sistema->cargaAtual);
    EXPECT_FALSE(sistema->painelEntrega->activeSelf());
    EXPECT_FALSE(sistema->painelTrabalhoAtual->activeSelf());
    EXPECT_FALSE(sistema->btnSalvarFrete->gameObject().activeSelf());
    EXPECT_FALSE(Prefs().HasKey("FRETE_SAVE"));
    // Panels and job fields are checked right after the press, the marker a frame later, which
    // leaves time for its destruction.
    t.Step();
    EXPECT_FALSE(sistema->iconeDestinoAtual);
    EXPECT_EQ(t.world().Find("Destino_Usina"), nullptr);
    // The body load is part of the truck, so delivery hides it, whereas a trailer is destroyed; it
    // must still be there for the next job.
    EXPECT_FALSE(truck->transform().Find("Carroceria/CargaCaixas")->gameObject().activeSelf());
    sistema->FinalizarFrete();  // collecting again pays nothing more
    EXPECT_FLOAT_EQ(ledger->saldo, 20667);
}

TEST_F(JobFixture, ABodyJobWithoutTheNamedLoadRunsWithoutErrorAndStillPays) {
    Truck({50, 0.5f, 50}, TC::Carroceria, false);
    Log::Clear();
    sistema->SelecionarFrete(Offer(caixas));
    EXPECT_TRUE(sistema->emFrete);
    EXPECT_FALSE(sistema->cargaAtual);
    sistema->ChegouNoDestino();
    sistema->FinalizarFrete();
    EXPECT_FLOAT_EQ(ledger->saldo, 20667);
    // Levels are compared as numbers: a warning or worse fails, since a truck without the load
    // object is an accepted case.
    for (const LogLine& line : Log::Lines())
        EXPECT_LT(int(line.level), int(LogLevel::Warning)) << line.text;
}

TEST_F(JobFixture, OfflineTheTrailerStandsAtTheSpawnPointAndGoesOnDelivery) {
    // The trailer takes its place from the origin depot, so this must be set before the job is
    // taken. No truck exists in this test; the trailer is spawned without one.
    sistema->origemAtual = a;
    sistema->SelecionarFrete(Offer(soja));
    GameObject* trailer = sistema->trailerInstanciado.get();
    ASSERT_NE(trailer, nullptr);
    EXPECT_EQ(trailer->tag, "Trailer");
    EXPECT_EQ(trailer->transform().position(), a->pontoSpawnTrailer->position());
    // For unit quaternions a dot product of 1 means equal rotations. An unturned trailer would
    // give cos(0.5), about 0.878, and fail.
    EXPECT_NEAR(glm::dot(trailer->transform().rotation(), a->pontoSpawnTrailer->rotation()), 1,
                1e-5f);
    EXPECT_FALSE(sistema->cargaAtual);
    sistema->ChegouNoDestino();
    sistema->FinalizarFrete();
    t.Step();
    EXPECT_FALSE(sistema->trailerInstanciado);
    EXPECT_TRUE(t.world().FindGameObjectsWithTag("Trailer").empty());
}

TEST_F(JobFixture, ArrivalWithoutAJobDoesNothing) {
    sistema->ChegouNoDestino();
    EXPECT_FALSE(sistema->painelEntrega->activeSelf());
    sistema->FinalizarFrete();
    EXPECT_FLOAT_EQ(ledger->saldo, 20000);
}

TEST_F(JobFixture, FindDeepChildSearchesDepthFirstInOrder) {
    World& w = t.world();
    GameObject* root = w.CreateObject("R");
    GameObject* a1 = w.CreateObject("A", &root->transform());
    // Depth first visits A, B and this X before the second child of R; a breadth-first search
    // would return the shallow X instead.
    GameObject* deep = w.CreateObject("X", &w.CreateObject("B", &a1->transform())->transform());
    w.CreateObject("X", &root->transform());  // shallower, but after A in order
    EXPECT_EQ(SF::FindDeepChild(&root->transform(), "X"), &deep->transform());
    EXPECT_EQ(SF::FindDeepChild(&root->transform(), "R"), nullptr) << "children only";
    EXPECT_EQ(SF::FindDeepChild(&root->transform(), "nada"), nullptr);
}

// [SECTION] The doubled pay through the simulated ad

TEST_F(JobFixture, DoublingThroughTheSimulatedAdCreditsTwiceThePay) {
    // Set before the AdManager exists, so that its loading already runs with them: half a second
    // to load, two seconds of countdown.
    t.settings().Set("ads", "simulated");
    t.settings().Set("adsLoadSeconds", "0.5");
    t.settings().Set("adsDurationSeconds", "2");
    t.world().CreateObject("AdManager")->AddComponent<AdManager>();
    Truck({50, 0.5f, 50}, TC::Carroceria);
    sistema->SelecionarFrete(Offer(caixas));
    sistema->ChegouNoDestino();
    ASSERT_TRUE(t.StepUntil([] { return AdManager::IsRewardedReady(); }, 200));
    t.Step();
    EXPECT_TRUE(sistema->btnDobrarValor->interactable);
    ASSERT_TRUE(sistema->btnDobrarValor->Press());
    t.StepSeconds(1);
    EXPECT_FLOAT_EQ(ledger->saldo, 20000) << "not before the countdown ends";
    // Now 2.5 s in, past the 2 s countdown, so closing counts as watched to the end.
    t.StepSeconds(1.5f);
    GameObject* fechar = t.world().Find("AnuncioSimulado/Fechar");
    ASSERT_NE(fechar, nullptr);
    fechar->GetComponent<Button>()->Press();
    t.Step(5);
    // Twice the whole 667 in a single entry, not 667 booked twice. The ad path finishes the
    // delivery by itself; the test makes no FinalizarFrete call.
    EXPECT_FLOAT_EQ(ledger->saldo, 20000 + 1334);
    EXPECT_EQ(ledger->historico[0].descricao, "Recebido");
    EXPECT_FLOAT_EQ(ledger->historico[0].valor, 1334);
    EXPECT_FALSE(sistema->emFrete);
    EXPECT_FALSE(sistema->painelEntrega->activeSelf());
}

TEST_F(JobFixture, ClosingTheAdEarlyPaysNothingAndKeepsTheDeliveryOpen) {
    t.settings().Set("ads", "simulated");
    t.settings().Set("adsLoadSeconds", "0.5");
    t.settings().Set("adsDurationSeconds", "2");
    t.world().CreateObject("AdManager")->AddComponent<AdManager>();
    Truck({50, 0.5f, 50}, TC::Carroceria);
    sistema->SelecionarFrete(Offer(caixas));
    sistema->ChegouNoDestino();
    ASSERT_TRUE(t.StepUntil([] { return AdManager::IsRewardedReady(); }, 200));
    sistema->DobrarRecompensaAds();
    t.StepSeconds(0.5f);
    t.world().Find("AnuncioSimulado/Fechar")->GetComponent<Button>()->Press();
    // Long enough for the countdown to have ended had it gone on, so a reward arriving late would
    // show in the balance.
    t.StepSeconds(3);
    EXPECT_FLOAT_EQ(ledger->saldo, 20000);
    EXPECT_TRUE(sistema->emFrete);
    EXPECT_TRUE(sistema->painelEntrega->activeSelf());
    sistema->FinalizarFrete();  // the normal collect still works
    EXPECT_FLOAT_EQ(ledger->saldo, 20667);
}

}  // namespace
}  // namespace boleia
