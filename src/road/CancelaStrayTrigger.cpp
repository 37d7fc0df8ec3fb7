// CancelaStrayTrigger: opens for traffic that waits in front of it, closes behind it.
#include "road/CancelaStrayTrigger.h"

#include "core/GameNames.h"
#include "road/BarrierTurn.h"
#include "road/ZoneVisitors.h"

namespace boleia {

// Swings a barrier arm as traffic stops in and leaves a trigger zone. The stay and exit events
// flip abriu, so a waiting vehicle starts one opening rather than one per physics step. Both
// movements run through Girar, which turns the arm a little each frame.
void CancelaStrayTrigger::OnTriggerStay(Collider& other) {
    if (abriu || !TaggedVehicle(other, names::kTraffic)) return;
    Rigidbody* rb = other.attachedRigidbody();
    if (!rb || rb->speed() >= kVelocidadeParada) return;
    StartRoutine(AbrirCancela());
    abriu = true;
}

void CancelaStrayTrigger::OnTriggerExit(Collider& other) {
    if (!abriu || !TaggedVehicle(other, names::kTraffic)) return;
    StartRoutine(FecharCancela());
    abriu = false;
}

Routine CancelaStrayTrigger::AbrirCancela() {
    return Girar(anguloAbertura);
}

Routine CancelaStrayTrigger::FecharCancela() {
    return Girar(0);
}

Routine CancelaStrayTrigger::Girar(float destino) {
    Ref<Transform> arm = cancela;
    if (!arm) co_return;
    const float duration = 1.f / velocidade;
    const float start = arm->localEulerAngles().x;
    for (float elapsed = 0; elapsed < duration;) {
        elapsed += world().time().deltaTime;
        Transform* t = arm.get();
        if (!t) co_return;
        Vector3 e = t->localEulerAngles();
        e.x = TurnAt(start, destino, elapsed, duration);
        t->SetLocalEulerAngles(e);
        co_await NextFrame{};
    }
    if (Transform* t = arm.get()) {
        Vector3 e = t->localEulerAngles();
        // Writes the plain target, since the short way round can end a full circle off: from 270
        // to 0 it turns +90 and stops at 360.
        e.x = destino;
        t->SetLocalEulerAngles(e);
    }
}

}  // namespace boleia
