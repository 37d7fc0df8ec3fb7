// VehicleCameraController: mode cycling, named points under the truck and the cab mix.
#include "controls/VehicleCameraController.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/audio.h"
#include "platform/input/input.h"
#include "platform/render/mesh_renderer.h"

namespace boleia {
namespace {

// Moves one camera transform through three interchangeable modes. Iniciar must first receive the
// truck's root: it picks the target, caches the named points and initializes the modes, and until
// then the per-frame work and the resets do nothing. Afterwards a new value in mode is only a
// request: Update compares it with m_prevMode and runs the old mode's OnDisable, then the new
// one's OnEnable and Reset. ApplyInteriorState then matches sound, hands and driver's body to the
// view.
void SetActiveIfDifferent(GameObject* object, bool active) {
    if (object && object->activeSelf() != active) object->SetActive(active);
}

}  // namespace

CameraMode* VehicleCameraController::ActiveMode() {
    if (!modesReady_) return nullptr;
    // The enum value is the index, so the array filled in Iniciar must keep the order of Mode.
    return m_cameraModes[size_t(mode)];
}

void VehicleCameraController::FindNamedPoints(Transform* root) {
    cachedVehicleRoot = root;
    if (Transform* cab = root->FindDescendant("CamInterna")) {
        cachedCamInterna = cab;
        attachTo.attachTarget = cab;
    }
    // Either may be null when the truck has no such child; the code that uses them checks.
    cachedHands = root->FindDescendant("Hands");
    cachedDriver = root->FindDescendant("Driver");
}

void VehicleCameraController::Iniciar(Transform* player) {
    if (!player) return;
    cachedVehicleRoot = player;
    Transform* pivot = nullptr;
    // Only direct children are searched for the pivot; without one the camera follows the truck's
    // root.
    for (Transform* child : player->children())
        if (child->gameObject().name == "PivotCam") {
            pivot = child;
            break;
        }
    target = pivot ? pivot : player;
    FindNamedPoints(player);
    if (Transform* driver = cachedDriver.get()) SetActiveIfDifferent(&driver->gameObject(), true);

    m_transform = &transform();
    m_cameraModes = {&attachTo, &mouseOrbit, &lookAt};
    for (CameraMode* m : m_cameraModes) m->Initialize(transform());
    // From here on ActiveMode returns a mode instead of null, so this must precede the hook calls
    // below.
    modesReady_ = true;

    // Target and mode are recorded as already handled, so the next Update does not see a change
    // and run the hooks a second time.
    m_prevTarget = target;
    ActiveMode()->OnEnable(transform(), target.get(), m_targetOffset);
    ActiveMode()->Reset(transform(), target.get(), m_targetOffset);
    m_prevMode = mode;
    ApplyInteriorState(mode == Mode::AttachTo);
    stateInitialized = true;
}

void VehicleCameraController::NextCameraMode() {
    if (!isActiveAndEnabled()) return;
    switch (mode) {
        case Mode::AttachTo:
            mode = Mode::MouseOrbit;
            break;
        case Mode::MouseOrbit:
            mode = Mode::LookAt;
            break;
        case Mode::LookAt:
            mode = Mode::AttachTo;
            break;
    }
}

void VehicleCameraController::SetCamera() {
    if (mode == Mode::AttachTo && target && modesReady_)
        attachTo.OnEnable(transform(), target.get(), m_targetOffset);
}

void VehicleCameraController::ResetCamera() {
    if (!isActiveAndEnabled() || !modesReady_) return;
    ActiveMode()->Reset(transform(), target.get(), m_targetOffset);
    ApplyInteriorState(mode == Mode::AttachTo);
}

void VehicleCameraController::OnEnable() {
    mode = Mode::MouseOrbit;
    // A rig that was already set up resumes in the orbit view: the mode switch runs the hooks.
}

void VehicleCameraController::OnDisable() {
    if (!modesReady_) return;
    // Uses m_prevMode because mode may already hold a request that Update has not carried out; the
    // hook belongs to the mode that was really running.
    m_cameraModes[size_t(m_prevMode)]->OnDisable(transform(), target.get(), m_targetOffset);
    // Brings back the outside mix and the driver's body, so the muffled cab sound does not outlast
    // the rig.
    ApplyInteriorState(false);
}

void VehicleCameraController::Update() {
    if (!target || !modesReady_) return;
    Input* in = Input::Get();
    if (in && in->GetKeyDown(changeCameraKey)) NextCameraMode();

    if (mode != m_prevMode) {
        // The old mode has to undo its changes before the new one makes its own on the same
        // transform.
        m_cameraModes[size_t(m_prevMode)]->OnDisable(transform(), target.get(), m_targetOffset);
        ActiveMode()->OnEnable(transform(), target.get(), m_targetOffset);
        ActiveMode()->Reset(transform(), target.get(), m_targetOffset);
        m_prevMode = mode;
        ApplyInteriorState(mode == Mode::AttachTo);
    }
    if (target.get() != m_prevTarget.get()) {
        // The target may be the pivot below the truck, so the search starts from its root.
        FindNamedPoints(target->root());
        m_prevTarget = target;
        ApplyInteriorState(mode == Mode::AttachTo);
    }
    ActiveMode()->Update(transform(), target.get(), m_targetOffset, z);
}

GameObject* VehicleCameraController::DriverBody() const {
    Transform* driver = cachedDriver.get();
    if (!driver) return nullptr;
    // The body is the first mesh below "Driver", hidden ones included; "Driver" itself stays on.
    for (Transform* child : driver->children())
        if (auto* r = child->gameObject().GetComponentInChildren<MeshRenderer>(true))
            return &r->gameObject();
    return nullptr;
}

void VehicleCameraController::SetMixer(const std::string& param, float value) {
    if (!audioMixer || param.empty()) return;
    // Only the two known parameters have a remembered value; another name gets null here and is
    // sent each time.
    float* last = param == mixerParamMasterVolume ? &lastMasterVol
                  : param == mixerParamLowpass    ? &lastLowpass
                                                  : nullptr;
    // NaN marks a value not yet sent, so the first one goes through. The tolerance is a millionth
    // of the larger value, 0.022 at 22000 Hz; the tiny floor lets a repeated 0 dB count as equal,
    // since 0 < 0 would be false.
    if (last && !std::isnan(*last)) {
        float tolerance = std::max(1e-6f * std::max(std::abs(value), std::abs(*last)),
                                   8 * std::numeric_limits<float>::denorm_min());
        if (std::abs(value - *last) < tolerance) return;
    }
    // Remembered only if the mixer took it, so a refused value is tried again on a later call.
    if (audioMixer->SetFloat(param, value) && last) *last = value;
}

void VehicleCameraController::ApplyInteriorState(bool isInterior) {
    if (Transform* driver = cachedDriver.get()) SetActiveIfDifferent(&driver->gameObject(), true);
    // An unchanged view is skipped only once both mix values have been sent. Without a mixer they
    // stay NaN and the steps below repeat, which costs little because objects are switched only
    // when their state differs.
    if (isInterior == lastIsInterior && !std::isnan(lastMasterVol) && !std::isnan(lastLowpass))
        return;
    SetMixer(mixerParamMasterVolume, isInterior ? kInteriorVolumeDb : kExteriorVolumeDb);
    SetMixer(mixerParamLowpass, isInterior ? kInteriorLowpassHz : kExteriorLowpassHz);
    if (Transform* hands = cachedHands.get())
        SetActiveIfDifferent(&hands->gameObject(), isInterior);
    // Hands and body trade places: inside only the hands show, outside only the body.
    SetActiveIfDifferent(DriverBody(), !isInterior);
    lastIsInterior = isInterior;
}

}  // namespace boleia
