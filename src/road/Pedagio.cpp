// Pedagio: payment panel, axle count, payment and the barrier routines of a toll plaza.
#include "road/Pedagio.h"

#include <cmath>

#include "core/GameNames.h"
#include "economy/DinheiroManager.h"
#include "platform/core/log.h"
#include "platform/format/format.h"
#include "platform/physics/wheel_collider.h"
#include "road/BarrierTurn.h"
#include "road/ZoneVisitors.h"

namespace boleia {

// [SECTION] Payment zone
void Pedagio::TriggerInternoPedagio::OnTriggerStay(Collider& other) {
    if (!TaggedVehicle(other, names::kTruck)) return;
    Rigidbody* rb = other.attachedRigidbody();
    // Remembering the body makes a stopped truck ask for the panel once, not on every physics step
    // it stays in the zone.
    if (!rb || rb->speed() >= kVelocidadeParada || rb == ultimoRB.get()) return;
    ultimoRB = rb;
    if (onEnterTrigger) onEnterTrigger(index);
}

void Pedagio::TriggerInternoPedagio::OnTriggerExit(Collider& other) {
    if (!TaggedVehicle(other, names::kTruck)) return;
    // Forgetting the body lets the same truck bring the panel up again on its next visit.
    ultimoRB = nullptr;
    if (onExitTrigger) onExitTrigger();
}

// [SECTION] Set-up
void Pedagio::Start() {
    cancelasAbertas.assign(cancelas.size(), false);
    // Also sets the active lane to -1, so PagarPedagio does nothing until a truck stops at a lane.
    DesativarPainel();
    for (size_t i = 0; i < cancelas.size(); ++i) {
        Collider* zone = cancelas[i].trigger.get();
        if (!zone) continue;
        auto* t = zone->gameObject().AddComponent<TriggerInternoPedagio>();
        t->index = int(i);
        // The callbacks hold a Ref and check it on each call, so a zone that outlives its plaza
        // does nothing.
        Ref<Pedagio> self(this);
        t->onEnterTrigger = [self](int lane) {
            if (Pedagio* p = self.get()) p->AtivarPagamento(lane);
        };
        t->onExitTrigger = [self] {
            if (Pedagio* p = self.get()) p->DesativarPainel();
        };
    }
    if (Button* pay = botaoPagamento.get()) {
        pay->onClick.Clear();
        BindClick(pay, this, [](Pedagio& p) { p.PagarPedagio(); });
    } else {
        Log::Error("[PEDAGIO] " + gameObject().name + " has no pay button (botaoPagamento)");
    }
}

// [SECTION] Panel and toll
void Pedagio::AtivarPagamento(int index) {
    if (index < 0 || index >= int(cancelas.size())) return;
    // A lane already paid for shows no panel until FecharTodasCancelas clears its flag.
    if (size_t(index) < cancelasAbertas.size() && cancelasAbertas[size_t(index)]) return;
    cancelaAtivaIndex = index;
    if (GameObject* panel = painelPagamentoUI.get()) panel->SetActive(true);
    if (Text* text = valorTexto.get())
        text->text = Format("Eixos: {0}\nValor do Pedágio: R$ {1:F2}", ContarEixos(),
                            CalcularValorPedagio());
}

void Pedagio::DesativarPainel() {
    if (GameObject* panel = painelPagamentoUI.get()) panel->SetActive(false);
    cancelaAtivaIndex = -1;
}

namespace {
int WheelsIn(GameObject* root) {
    return root ? int(root->GetComponentsInChildren<WheelCollider>(true).size()) : 0;
}
}  // namespace

// The trailer is found by its tag, not through the truck, so it counts whether coupled or not; a
// missing vehicle adds 0.
int Pedagio::ContarRodas() const {
    return WheelsIn(world().FindWithTag(names::kTruck)) +
           WheelsIn(world().FindWithTag(names::kTrailer));
}

int Pedagio::ContarEixos() const {
    // Two wheels make an axle and an odd one rounds up: 10 wheels give 5 axles, 7 give 4.
    return int(std::ceil(float(ContarRodas()) * 0.5f));
}

float Pedagio::CalcularValorPedagio() const {
    return valorPedagio * float(ContarEixos());
}

void Pedagio::PagarPedagio() {
    // Copied first, because DesativarPainel below resets cancelaAtivaIndex to -1.
    int lane = cancelaAtivaIndex;
    if (lane < 0 || lane >= int(cancelas.size())) return;
    if (size_t(lane) >= cancelasAbertas.size()) cancelasAbertas.resize(cancelas.size(), false);
    if (cancelasAbertas[size_t(lane)]) return;
    StartRoutine(AbrirCancela(lane));
    // From here a second press on the button returns early, so one opening is charged once.
    cancelasAbertas[size_t(lane)] = true;
    DesativarPainel();
    // Counted again: the trailer may have come or gone since the panel opened.
    float valor = CalcularValorPedagio();
    if (DinheiroManager* ledger = DinheiroManager::Instance.get())
        ledger->Remover(valor, "Pagamento de pedágio");
}

// [SECTION] Barriers
Routine Pedagio::AbrirCancela(int lane) {
    Ref<Transform> arm = cancelas[size_t(lane)].cancela;
    if (!arm) co_return;
    const int axis = int(cancelas[size_t(lane)].eixoRotacao);
    const float duration = 1.f / openSpeed;
    const Vector3 start = arm->localEulerAngles();
    Vector3 end = start;
    // Only the lane's own axis gets a new target; the other two have equal start and end, so
    // TurnAt leaves them where they were.
    end[axis] = cancelas[size_t(lane)].angle;
    for (float elapsed = 0; elapsed < duration;) {
        elapsed += world().time().deltaTime;
        Transform* t = arm.get();
        // The arm may be destroyed between frames, so it is fetched again after each wait.
        if (!t) co_return;
        Vector3 now;
        for (int i = 0; i < 3; ++i) now[i] = TurnAt(start[i], end[i], elapsed, duration);
        t->SetLocalEulerAngles(now);
        co_await NextFrame{};
    }
    // TurnAt may finish on an equivalent angle: from 0 to 270 it turns -90 and ends at -90, and
    // this stores 270.
    if (Transform* t = arm.get()) t->SetLocalEulerAngles(end);
}

Routine Pedagio::FecharCancela(int lane, float destino) {
    Ref<Transform> arm = cancelas[size_t(lane)].cancela;
    if (!arm) co_return;
    const int axis = int(cancelas[size_t(lane)].eixoRotacao);
    const float duration = 1.f / openSpeed;
    const float start = arm->localEulerAngles()[axis];
    for (float elapsed = 0; elapsed < duration;) {
        elapsed += world().time().deltaTime;
        Transform* t = arm.get();
        if (!t) co_return;
        // Reads the current angles each frame and replaces one axis, unlike AbrirCancela, which
        // writes all three from its starting values.
        Vector3 now = t->localEulerAngles();
        now[axis] = TurnAt(start, destino, elapsed, duration);
        t->SetLocalEulerAngles(now);
        co_await NextFrame{};
    }
}

float Pedagio::AnguloFechado(const Cancelas& lane) {
    // The closed angle depends on the open one: an X arm that opens to 90 closes at 0, while an X
    // arm that opens to -90, or an arm on another axis, closes at 90. The small tolerance absorbs
    // float rounding.
    bool noventa = std::abs(lane.angle - 90.f) <= 90.f * 1e-6f;
    return lane.eixoRotacao == EixoRotacao::X && noventa ? 0.f : 90.f;
}

void Pedagio::FecharTodasCancelas() {
    if (cancelasAbertas.size() < cancelas.size()) cancelasAbertas.resize(cancelas.size(), false);
    // Every lane gets a closing routine, open or not; an arm already at its closed angle turns by
    // 0 and stays put.
    for (size_t i = 0; i < cancelas.size(); ++i) {
        StartRoutine(FecharCancela(int(i), AnguloFechado(cancelas[i])));
        cancelasAbertas[i] = false;
    }
}

}  // namespace boleia
