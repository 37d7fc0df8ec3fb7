// SuspensaoUIDinamica: rows of hold buttons that move each axle's target height.
#include "truck/SuspensaoUIDinamica.h"

#include <algorithm>

#include "core/GameNames.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle/vehicle_trailer.h"

namespace boleia {

// Turns presses on per-axle buttons into a moving target height on the selected suspension
// controller. OnEnable wires the toggles once and rebuilds the list, and a rebuild looks the
// controllers up again, drops the old holds and rows and makes a row per axle. Pointer handlers
// carry only an index into holdButtons: Press sets that hold's flag, Update moves the height each
// frame while the flag is set, and Release or a reached limit clears it and saves.
void SuspensaoUIDinamica::OnEnable() {
    // Enabling can happen many times. Without this guard each one would add another set of
    // listeners, while the list itself is rebuilt every time.
    if (!iniciou) {
        iniciou = true;
        if (Toggle* t = toggleVeiculo.get())
            t->onValueChanged.Subscribe(this, [this](bool on) { OnToggleVeiculo(on); });
        if (Toggle* t = toggleTrailer.get())
            t->onValueChanged.Subscribe(this, [this](bool on) { OnToggleTrailer(on); });
        if (Button* b = botaoResetar.get())
            BindClick(b, this, [](SuspensaoUIDinamica& s) { s.ResetarSuspensaoAtual(); });
    }
    RebuildList();
}

// Looks both controllers up by tag and brings the toggles in line with what was found. The toggles
// are set without notifying because their handlers call RebuildList, which calls this method
// again.
void SuspensaoUIDinamica::FindControllers() {
    veiculoSuspension = nullptr;
    trailerSuspension = nullptr;
    if (GameObject* truck = world().FindWithTag(names::kTruck))
        veiculoSuspension = truck->GetComponent<AxleSuspensionController>();
    if (GameObject* trailer = world().FindWithTag(names::kTrailer)) {
        auto* t = trailer->GetComponent<VehicleTrailer>();
        // A trailer that is parked uncoupled does not count.
        if (t && t->attached) trailerSuspension = trailer->GetComponent<AxleSuspensionController>();
    }
    Toggle* tv = toggleVeiculo.get();
    Toggle* tt = toggleTrailer.get();
    if (tt) {
        tt->gameObject().SetActive(bool(trailerSuspension));
        // When the trailer has gone while selected, the choice falls back to the truck.
        if (!trailerSuspension && tt->isOn) {
            tt->SetIsOnWithoutNotify(false);
            if (tv) tv->SetIsOnWithoutNotify(true);
        }
    }
    if (tv && !tv->isOn && !(tt && tt->isOn)) tv->SetIsOnWithoutNotify(true);
}

// The trailer's toggle alone is not enough: without a trailer controller the truck's is returned.
AxleSuspensionController* SuspensaoUIDinamica::Atual() const {
    if (toggleTrailer && toggleTrailer->isOn && trailerSuspension) return trailerSuspension.get();
    return veiculoSuspension.get();
}

void SuspensaoUIDinamica::RebuildList() {
    FindControllers();
    // Sounds stop before the list is cleared, since a hold is the way to its controller's audio
    // source.
    for (HoldData& h : holdButtons) StopSound(h);
    holdButtons.clear();
    Transform* list = content.get();
    if (!list) return;
    // The loop walks a copy, because detaching a child changes the list it came from.
    for (Transform* child : std::vector<Transform*>(list->children())) {
        child->SetParent(nullptr, false);  // out of the layout now, destroyed at frame end
        Destroy(&child->gameObject());
    }
    AxleSuspensionController* s = Atual();
    if (!s || !linhaEixo) return;
    for (int i = 0; i < int(s->axles.size()); ++i) {
        GameObject* row = world().Instantiate(linhaEixo, list);
        if (Transform* label = row->transform().FindDescendant("Eixo"))
            if (auto* text = label->gameObject().GetComponent<Text>())
                text->text = s->axles[size_t(i)].nome;
        if (Transform* up = row->transform().FindDescendant("BtnSobe")) SetupHold(up, *s, i, true);
        if (Transform* down = row->transform().FindDescendant("BtnDesce"))
            SetupHold(down, *s, i, false);
    }
}

void SuspensaoUIDinamica::SetupHold(Transform* button, AxleSuspensionController& s, int axle,
                                    bool subir) {
    // The handlers keep an index, not a pointer, because a later push_back may move the holds in
    // memory.
    const size_t index = holdButtons.size();
    holdButtons.push_back({&s, axle, subir, false});
    auto* trigger = button->gameObject().GetComponent<EventTrigger>();
    if (!trigger) trigger = button->gameObject().AddComponent<EventTrigger>();
    // Listeners already on the row's trigger are dropped, so each of these events leads only to
    // the call subscribed below.
    trigger->onPointerDown.Clear();
    trigger->onPointerUp.Clear();
    trigger->onPointerExit.Clear();
    trigger->onPointerDown.Subscribe(this,
                                     [this, index](const PointerEventData&) { Press(index); });
    trigger->onPointerUp.Subscribe(this,
                                   [this, index](const PointerEventData&) { Release(index); });
    trigger->onPointerExit.Subscribe(this,
                                     [this, index](const PointerEventData&) { Release(index); });
}

void SuspensaoUIDinamica::Press(size_t hold) {
    // An index beyond the present list, left from a longer one, is ignored.
    if (hold >= holdButtons.size()) return;
    HoldData& h = holdButtons[hold];
    AxleSuspensionController* s = h.suspension.get();
    if (!s || !s->ValidIndex(h.axleIndex)) return;
    const Axle& a = s->axles[size_t(h.axleIndex)];
    constexpr float e = AxleSuspensionController::kLimitEpsilon;
    // Raising moves toward alturaMin and lowering toward alturaMax. A press toward a limit already
    // reached, within the epsilon, starts neither movement nor sound.
    if (h.subir ? a.alturaAlvo <= a.alturaMin + e : a.alturaAlvo >= a.alturaMax - e) return;
    h.pressionado = true;
    AudioSource* src = s->audioSource.get();
    const std::shared_ptr<AudioClip>& clip = h.subir ? s->somSubir : s->somBaixar;
    if (s->usarSom && src && clip) {
        src->clip = clip;
        src->loop = true;
        src->Play();
    }
}

// The audio source belongs to the controller, so all holds of one controller share it. The loop
// flag that Press set is cleared even if playback has already ended.
void SuspensaoUIDinamica::StopSound(HoldData& h) {
    AudioSource* src = h.suspension ? h.suspension->audioSource.get() : nullptr;
    if (!src) return;
    if (src->isPlaying()) src->Stop();
    src->loop = false;
}

void SuspensaoUIDinamica::Release(size_t hold) {
    if (hold >= holdButtons.size()) return;
    HoldData& h = holdButtons[hold];
    h.pressionado = false;
    StopSound(h);
    if (h.suspension) h.suspension->SalvarSuspensao(h.axleIndex);
}

void SuspensaoUIDinamica::Update() {
    // Scaled by frame time, so the speed does not depend on the frame rate: at 0.15 m/s a 0.02 s
    // frame moves the target 0.003 m.
    const float step = time().deltaTime * velocidadeAjuste;
    constexpr float e = AxleSuspensionController::kLimitEpsilon;
    for (HoldData& h : holdButtons) {
        if (!h.pressionado) continue;
        AxleSuspensionController* s = h.suspension.get();
        if (!s || !s->ValidIndex(h.axleIndex)) continue;
        Axle& a = s->axles[size_t(h.axleIndex)];
        a.alturaAlvo =
            std::clamp(a.alturaAlvo + (h.subir ? -step : step), a.alturaMin, a.alturaMax);
        // Reaching a limit ends the hold as letting go would, with the sound stopped and the
        // height saved. Only a new press moves the axle again.
        if (a.alturaAlvo <= a.alturaMin + e || a.alturaAlvo >= a.alturaMax - e) {
            StopSound(h);
            s->SalvarSuspensao(h.axleIndex);
            h.pressionado = false;
        }
    }
}

void SuspensaoUIDinamica::OnToggleVeiculo(bool on) {
    // Only switching on acts. The other toggle is then switched off silently, so its own handler
    // does not run.
    if (!on) return;
    if (Toggle* t = toggleTrailer.get()) t->SetIsOnWithoutNotify(false);
    RebuildList();
}

void SuspensaoUIDinamica::OnToggleTrailer(bool on) {
    if (!on) return;
    if (Toggle* t = toggleVeiculo.get()) t->SetIsOnWithoutNotify(false);
    RebuildList();
}

void SuspensaoUIDinamica::ResetarSuspensaoAtual() {
    if (AxleSuspensionController* s = Atual()) s->ResetarOriginal();
}

}  // namespace boleia
