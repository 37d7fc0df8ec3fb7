// AxleSuspensionController: axle heights, their easing and their saved targets.
#include "truck/AxleSuspensionController.h"

#include <algorithm>
#include <cmath>

#include "core/GameNames.h"
#include "platform/store/store.h"

namespace boleia {

// Eases each axle's wheels from a current height toward a target height and keeps the targets in
// the store. Awake builds the save key, then Start takes the original height from the first wheel
// and loads the saved target; Update does nothing until that load is done. Raising, lowering and
// resetting change only the target and save it, and Update moves the wheels over the following
// frames.
void AxleSuspensionController::Awake() {
    saveKey = "Suspensao_" + names::VehicleId(gameObject().name);
}

void AxleSuspensionController::Place(Axle& a, float height) {
    for (Ref<Transform>& t : a.rodas)
        if (t) t->localPosition.y = height;
}

void AxleSuspensionController::Start() {
    for (Axle& a : axles)
        if (!a.rodas.empty() && a.rodas.front())
            a.alturaAtual = a.alturaAlvo = a.alturaOriginal = a.rodas.front()->localPosition.y;
    CarregarSuspensao();
}

void AxleSuspensionController::CarregarSuspensao() {
    Store* store = world().store;
    for (int i = 0; i < int(axles.size()); ++i) {
        Axle& a = axles[size_t(i)];
        if (a.rodas.empty() || !a.rodas.front()) continue;
        float h = store ? store->GetFloat(KeyFor(i), a.alturaOriginal) : a.alturaOriginal;
        // A stored height from another build of the model (or edited by hand) stays in range.
        if (!std::isfinite(h)) h = a.alturaOriginal;
        // std::clamp needs min <= max, so a reversed range leaves the height as it is. With a
        // range of -0.1 to 0.2, a stored 0.5 loads as 0.2.
        if (a.alturaMin <= a.alturaMax) h = std::clamp(h, a.alturaMin, a.alturaMax);
        // Current and target are set together, so a loaded height shows at once without easing.
        a.alturaAtual = a.alturaAlvo = h;
        Place(a, h);
    }
    carregado = true;
}

void AxleSuspensionController::Update() {
    if (!carregado) return;
    const float dt = time().deltaTime;
    for (Axle& a : axles) {
        // Covers a share of the remaining gap: at velocidade 2 a 0.02 second frame closes 4% of
        // it. The cap of 1 keeps a long frame from overshooting the target.
        a.alturaAtual += (a.alturaAlvo - a.alturaAtual) * std::clamp(dt * a.velocidade, 0.f, 1.f);
        Place(a, a.alturaAtual);
    }
}

void AxleSuspensionController::SalvarSuspensao(int index) {
    if (!ValidIndex(index)) return;
    if (Store* store = world().store) {
        store->SetFloat(KeyFor(index), axles[size_t(index)].alturaAlvo);
        store->Save();
    }
}

void AxleSuspensionController::SubirEixo(int index) {
    if (!ValidIndex(index)) return;
    Axle& a = axles[size_t(index)];
    // An axle already sent to this limit is neither saved again nor heard again.
    if (std::abs(a.alturaAlvo - a.alturaMax) <= kLimitEpsilon) return;
    a.alturaAlvo = a.alturaMax;
    SalvarSuspensao(index);
    TocarSom(somSubir);
}

void AxleSuspensionController::BaixarEixo(int index) {
    if (!ValidIndex(index)) return;
    Axle& a = axles[size_t(index)];
    if (std::abs(a.alturaAlvo - a.alturaMin) <= kLimitEpsilon) return;
    a.alturaAlvo = a.alturaMin;
    SalvarSuspensao(index);
    TocarSom(somBaixar);
}

void AxleSuspensionController::ResetarOriginal() {
    for (int i = 0; i < int(axles.size()); ++i) {
        axles[size_t(i)].alturaAlvo = axles[size_t(i)].alturaOriginal;
        SalvarSuspensao(i);
    }
}

void AxleSuspensionController::TocarSom(const std::shared_ptr<AudioClip>& clip) {
    if (usarSom && audioSource && clip) audioSource->PlayOneShot(clip);
}

}  // namespace boleia
