// Toll plazas, the toll-evasion fine and the traffic barrier: axles and tolls, stop detection,
// payment with and without money, closing every barrier at the exit, fines per exit, and the
// barrier that opens only for traffic that stands. Real physics: simple bodies moved by their
// velocity through trigger zones.
#include <gtest/gtest.h>

#include "economy/DinheiroManager.h"
#include "platform/format/format.h"
#include "platform/physics/wheel_collider.h"
#include "road/BarrierTurn.h"
#include "road/CancelaStrayTrigger.h"
#include "road/Pedagio.h"
#include "road/PedagioCloseTrigger.h"
#include "road/PedagioMulta.h"
#include "support/test_world.h"

namespace boleia {
namespace {

TEST(BarrierTurn, TakesTheShortestWayRound) {
    struct Case {
        float from, to, turn;
    } cases[] = {{0, 90, 90},  {0, 270, -90},  {350, 10, 20}, {10, 350, -20},
                 {90, 0, -90}, {270, 90, 180}, {0, -90, -90}, {360, 0, 0}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(ShortestTurnDegrees(c.from, c.to), c.turn) << c.from << " -> " << c.to;
    EXPECT_FLOAT_EQ(TurnAt(350, 10, 0.25f, 0.5f), 360);
    EXPECT_FLOAT_EQ(TurnAt(0, 90, 2, 0.5f), 90);  // clamped at the end
}

TEST(BarrierTurn, ClosedAngleIsZeroOnlyForAnXArmThatOpensToNinety) {
    using E = Pedagio::EixoRotacao;
    struct Case {
        E axis;
        float angle, closed;
    } cases[] = {{E::X, 90, 0},  {E::X, 90.00001f, 0}, {E::X, -90, 90},
                 {E::Y, 90, 90}, {E::Z, 90, 90},       {E::X, 89.9f, 90}};
    for (const Case& c : cases)
        EXPECT_EQ(Pedagio::AnguloFechado({{}, {}, c.angle, c.axis}), c.closed)
            << int(c.axis) << " " << c.angle;
}

class RoadZones : public ::testing::Test {
protected:
    RoadZones() : tw(0.02f) {
        SetCurrentCulture(Culture::FromName("pt-BR"));
        World& w = tw.world();
        w.MakeCurrent();
        ledger = w.CreateObject("Dinheiro")->AddComponent<DinheiroManager>();
        canvas = &CreateCanvas(w, "Hud")->transform();
    }
    ~RoadZones() override { SetCurrentCulture(Culture::Invariant()); }
    World& w() { return tw.world(); }

    // A body of `tag` with `wheels` wheel colliders, floating (no gravity) at `at`.
    Rigidbody* Body(const std::string& tag, Vector3 at, int wheels = 0) {
        GameObject* go = w().CreateObject(tag + "Body");
        go->tag = tag;
        go->transform().SetPosition(at);
        auto* rb = go->AddComponent<Rigidbody>();
        rb->useGravity = false;
        rb->mass = 1000;
        // Two boxes on children, as a vehicle's body boxes are.
        for (float z : {-1.f, 1.f}) {
            GameObject* part = w().CreateObject("Caixa", &go->transform());
            part->transform().localPosition = {0, 0, z};
            part->AddComponent<BoxCollider>()->size = {2, 2, 2};
        }
        for (int i = 0; i < wheels; ++i)
            w().CreateObject("Roda", &go->transform())->AddComponent<WheelCollider>();
        return rb;
    }
    Collider* Zone(const char* name, Vector3 at, Vector3 size) {
        GameObject* go = w().CreateObject(name);
        go->transform().SetPosition(at);
        auto* box = go->AddComponent<BoxCollider>();
        box->isTrigger = true;
        box->size = size;
        return box;
    }
    Transform* Arm(const char* name) { return &w().CreateObject(name)->transform(); }

    // A plaza with two lanes (X arms opening to 90), its panel and its exit zone at z = 40.
    Pedagio* Plaza() {
        GameObject* go = w().CreateObject("Pedagio");
        auto* p = go->AddComponent<Pedagio>();
        p->cancelas.push_back(
            {Zone("Faixa0", {0, 0, 0}, {4, 4, 12}), Arm("Braco0"), 90, Pedagio::EixoRotacao::X});
        p->cancelas.push_back(
            {Zone("Faixa1", {10, 0, 0}, {4, 4, 12}), Arm("Braco1"), 90, Pedagio::EixoRotacao::X});
        GameObject* panel = CreatePanel(canvas, "Painel", Color::White());
        p->painelPagamentoUI = panel;
        p->valorTexto = CreateText(&panel->transform(), "valorTexto", "");
        p->botaoPagamento = CreateButton(&panel->transform(), "PagarPedagio", "Pagar");
        Zone("Saida", {0, 0, 40}, {20, 4, 6})
            ->gameObject()
            .AddComponent<PedagioCloseTrigger>()
            ->pedagio = p;
        return p;
    }

    test::TestWorld tw;
    DinheiroManager* ledger = nullptr;
    Transform* canvas = nullptr;
};

TEST_F(RoadZones, AxlesAreHalfTheWheelsRoundedUpTrailerIncluded) {
    struct Case {
        int truckWheels, trailerWheels, axles;
        float toll;
        const char* text;
    } cases[] = {
        {6, 6, 6, 150, "Eixos: 6\nValor do Pedágio: R$ 150,00"},
        {5, 0, 3, 75, "Eixos: 3\nValor do Pedágio: R$ 75,00"},
        {4, 0, 2, 50, "Eixos: 2\nValor do Pedágio: R$ 50,00"},
        {0, 0, 0, 0, "Eixos: 0\nValor do Pedágio: R$ 0,00"},
    };
    Pedagio* p = Plaza();
    tw.Step();
    for (const Case& c : cases) {
        Rigidbody* truck = Body("Truck", {100, 0, 100}, c.truckWheels);
        Rigidbody* trailer =
            c.trailerWheels ? Body("Trailer", {100, 0, 120}, c.trailerWheels) : nullptr;
        EXPECT_EQ(p->ContarRodas(), c.truckWheels + c.trailerWheels);
        EXPECT_EQ(p->ContarEixos(), c.axles);
        EXPECT_FLOAT_EQ(p->CalcularValorPedagio(), c.toll);
        p->AtivarPagamento(0);
        EXPECT_EQ(p->valorTexto->text, c.text);
        p->DesativarPainel();
        w().Destroy(&truck->gameObject());
        if (trailer) w().Destroy(&trailer->gameObject());
        tw.Step();  // gone at the end of the frame
    }
}

TEST_F(RoadZones, PanelOpensOnceForAStopNotForARollingVehicle) {
    Pedagio* p = Plaza();
    Rigidbody* truck = Body("Truck", {0, 0, -20}, 6);
    tw.Step();
    GameObject* panel = p->painelPagamentoUI.get();
    ASSERT_FALSE(panel->activeSelf());
    // Rolling at 0.6 units per second through the whole zone: no panel.
    truck->SetVelocity({0, 0, 0.6f});
    truck->transform().SetPosition({0, 0, -7});
    bool opened = false;
    for (int i = 0; i < 800; ++i) {  // 16 s: 9.6 units, through the middle of the zone
        truck->SetVelocity({0, 0, 0.6f});
        tw.Step();
        opened |= panel->activeSelf();
    }
    EXPECT_FALSE(opened);
    // Stopping inside: the panel, for lane 0.
    truck->SetVelocity({0, 0, 0});
    tw.Step(3);
    EXPECT_TRUE(panel->activeSelf());
    EXPECT_EQ(p->cancelaAtivaIndex, 0);
    // Paid: the panel goes and staying stopped does not bring it back.
    ledger->saldo = 1000;
    ASSERT_TRUE(p->botaoPagamento->Press());
    EXPECT_FALSE(panel->activeSelf());
    tw.StepSeconds(2);
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_TRUE(p->cancelasAbertas[0]);
    EXPECT_NEAR(ShortestTurnDegrees(p->cancelas[0].cancela->localEulerAngles().x, 90), 0, 0.05f);
}

TEST_F(RoadZones, PaymentDebitsOnceAndOpensEvenWithoutMoney) {
    Pedagio* p = Plaza();
    Body("Truck", {0, 0, 0}, 5);  // 3 axles: 75
    tw.Step(3);
    ASSERT_EQ(p->cancelaAtivaIndex, 0);
    ledger->saldo = 10;
    Log::Clear();
    p->PagarPedagio();
    p->PagarPedagio();  // nothing active any more
    tw.StepSeconds(1);
    EXPECT_FLOAT_EQ(ledger->saldo, 10);
    EXPECT_TRUE(Log::Contains("Saldo insuficiente."));
    EXPECT_NEAR(ShortestTurnDegrees(p->cancelas[0].cancela->localEulerAngles().x, 90), 0, 0.05f);

    // With money: one debit with its label, counted again at the press.
    p->FecharTodasCancelas();
    tw.StepSeconds(1);
    ledger->saldo = 1000;
    p->AtivarPagamento(0);
    Body("Trailer", {50, 0, 50}, 4);  // a trailer appears before the press: 5 axles
    p->PagarPedagio();
    p->PagarPedagio();
    EXPECT_FLOAT_EQ(ledger->saldo, 1000 - 125);
    EXPECT_EQ(ledger->historico[0].descricao, "Pagamento de pedágio");
    EXPECT_FLOAT_EQ(ledger->historico[0].valor, 125);
}

TEST_F(RoadZones, LeavingTheExitZoneClosesEveryBarrier) {
    Pedagio* p = Plaza();
    Rigidbody* truck = Body("Truck", {0, 0, 40}, 6);
    tw.Step();
    p->cancelasAbertas[0] = true;
    p->cancelas[0].cancela->SetLocalEulerAngles({90, 0, 0});  // paid and open
    p->cancelas[1].cancela->SetLocalEulerAngles({30, 0, 0});  // never opened, a little up
    Log::Clear();
    truck->SetVelocity({0, 0, 10});
    tw.StepUntil([&] { return Log::Contains("Fechando todas as cancelas..."); }, 200);
    EXPECT_FALSE(p->cancelasAbertas[0]);
    tw.Step();
    // Half-way through the 0.5 s: each arm between where it was and closed.
    tw.StepSeconds(0.2f);
    float mid0 = p->cancelas[0].cancela->localEulerAngles().x;
    EXPECT_GT(mid0, 1);
    EXPECT_LT(mid0, 89);
    tw.StepSeconds(0.5f);
    for (const auto& lane : p->cancelas)
        EXPECT_NEAR(ShortestTurnDegrees(lane.cancela->localEulerAngles().x, 0), 0, 0.01f);
}

TEST_F(RoadZones, EveryExitFromTheFineZoneFinesAndShowsThePanel) {
    auto* fine = Zone("Multa", {0, 0, 0}, {6, 4, 6})->gameObject().AddComponent<PedagioMulta>();
    GameObject* panel = CreatePanel(canvas, "PainelMulta", Color::White());
    panel->SetActive(false);
    fine->painelMulta = panel;
    Rigidbody* truck = Body("Truck", {0, 0, -10});
    ledger->saldo = 1000;
    int shown = 0;
    bool was = false;
    auto pass = [&](float v) {
        for (int i = 0; i < 200; ++i) {
            truck->SetVelocity({0, 0, v});
            tw.Step();
            if (panel->activeSelf() && !was) ++shown;
            was = panel->activeSelf();
        }
    };
    pass(10);   // through, northwards
    pass(-10);  // and back: a second exit
    EXPECT_FLOAT_EQ(ledger->saldo, 1000 - 390);
    EXPECT_EQ(ledger->historico[0].descricao, "Pagamento de Multa");
    tw.StepSeconds(4.5f);
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_EQ(shown, 2);

    // Too little money: refused, the panel still shows.
    ledger->saldo = 100;
    truck->transform().SetPosition({0, 0, -10});
    pass(10);
    EXPECT_FLOAT_EQ(ledger->saldo, 100);
    EXPECT_EQ(shown, 3);
}

TEST_F(RoadZones, TrafficBarrierOpensOnlyForTrafficThatStands) {
    auto* gate =
        Zone("Portao", {0, 0, 0}, {8, 4, 10})->gameObject().AddComponent<CancelaStrayTrigger>();
    gate->cancela = Arm("Braco");
    Rigidbody* car = Body("Traffic", {0, 0, -10});
    Body("Truck", {2.6f, 0, 0})->isKinematic = true;  // standing beside: not traffic
    for (int i = 0; i < 1200; ++i) {                  // 1 unit per second, through the zone
        car->SetVelocity({0, 0, 1});
        tw.Step();
        ASSERT_FALSE(gate->abriu) << "opened at step " << i;
    }
    // Another car stops inside: the barrier opens, once.
    Rigidbody* waiting = Body("Traffic", {0, 0, 1});
    tw.StepSeconds(1);
    EXPECT_TRUE(gate->abriu);
    EXPECT_NEAR(ShortestTurnDegrees(gate->cancela->localEulerAngles().x, -90), 0, 0.05f);
    // It drives off: the barrier closes behind it.
    for (int i = 0; i < 150; ++i) {
        waiting->SetVelocity({0, 0, 8});
        tw.Step();
    }
    EXPECT_FALSE(gate->abriu);
    EXPECT_NEAR(ShortestTurnDegrees(gate->cancela->localEulerAngles().x, 0), 0, 0.01f);
}

}  // namespace
}  // namespace boleia
