// VehicleCameraController: the driving camera rig. Owns the cab, orbit and roadside modes,
// finds the truck's camera points and driver models by name, and switches the cab's audio
// mix (master volume and low-pass) and the hands / driver's body between inside and outside.
#pragma once

#include <array>
#include <limits>
#include <string>

#include "controls/CameraAttachTo.h"
#include "controls/CameraLookAt.h"
#include "controls/CameraMouseOrbit.h"
#include "platform/audio/audio.h"
#include "platform/core/world.h"

namespace boleia {

class VehicleCameraController : public Behaviour {
public:
    enum class Mode { AttachTo = 0, MouseOrbit = 1, LookAt = 2 };

    Mode mode = Mode::MouseOrbit;  // back to MouseOrbit whenever the component is enabled
    Ref<Transform> target;         // set by Iniciar
    bool followCenterOfMass = true;
    std::string changeCameraKey = "C";
    CameraAttachTo attachTo;
    CameraMouseOrbit mouseOrbit;
    CameraLookAt lookAt;
    float z = 0;  // roll request handed to the active mode (the cab view uses it)
    Vector3 m_localTargetOffset{0}, m_targetOffset{0};
    AudioMixer* audioMixer = nullptr;  // the game's mix; none skips the audio change
    std::string mixerParamMasterVolume = "MasterVolume";  // dB
    std::string mixerParamLowpass = "MasterLowpass";      // Hz
    Ref<Transform> cachedVehicleRoot, cachedHands, cachedDriver, cachedCamInterna;
    bool stateInitialized = false;
    bool lastIsInterior = false;
    float lastMasterVol = std::numeric_limits<float>::quiet_NaN();
    float lastLowpass = std::numeric_limits<float>::quiet_NaN();

    static constexpr float kInteriorVolumeDb = -10, kExteriorVolumeDb = 0;
    static constexpr float kInteriorLowpassHz = 3000, kExteriorLowpassHz = 22000;

    // Sets the cameras up on a freshly spawned truck (its root).
    void Iniciar(Transform* player);
    void NextCameraMode();  // cab -> orbit -> roadside -> cab; nothing while disabled
    void SetCamera();       // in the cab, re-applies the cab's layer hiding
    void ResetCamera();     // re-runs the active mode's Reset and the interior state
    CameraMode* ActiveMode();
    bool initialized() const { return modesReady_; }

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    BOLEIA_FIELDS(VehicleCameraController, mode, target, followCenterOfMass, changeCameraKey,
                  attachTo, mouseOrbit, lookAt, z, m_transform, m_prevMode, m_prevTarget,
                  m_cameraModes, m_localTargetOffset, m_targetOffset, audioMixer,
                  mixerParamMasterVolume, mixerParamLowpass, cachedVehicleRoot, cachedHands,
                  cachedDriver, cachedCamInterna, stateInitialized, lastIsInterior, lastMasterVol,
                  lastLowpass)

private:
    void FindNamedPoints(Transform* root);
    void ApplyInteriorState(bool isInterior);
    void SetMixer(const std::string& param, float value);
    GameObject* DriverBody() const;

    Ref<Transform> m_transform;
    Mode m_prevMode = Mode::MouseOrbit;
    Ref<Transform> m_prevTarget;
    std::array<CameraMode*, 3> m_cameraModes{};
    bool modesReady_ = false;
};

}  // namespace boleia
