// The driving package's shared state: its settings, the class-wide mobile inputs record, the
// input manager's tilt flag and the scene manager that knows the active player vehicle.
#pragma once

#include <string>

#include "platform/core/world.h"

namespace boleia {

class VehicleController;

enum class MobileController { TouchScreen = 0, Gyro = 1, SteeringWheel = 2, Joystick = 3 };

// Package settings: one record for the whole process, shared by every world; tests Reset it.
struct VehicleSettings {
    bool mobileControllerEnabled = false;  // the controller reads VehicleInputs::Mobile()
    MobileController mobileController = MobileController::TouchScreen;
    float gyroSensitivity = 2.5f;             // tilt: steer = acceleration.x × this
    std::string indicatorClip = "indicator";  // clip name of the turn-signal click
    // The tag of the local player's vehicle: one so tagged becomes the active player vehicle
    // when it starts, and the script driver falls back to it. The game names its own at start;
    // engine-only worlds keep this one.
    std::string playerVehicleTag = "Player";
    // How many shown kilometres a scene kilometre stands for on the map being driven (the
    // game's map: 100). Fuel burnt by pulling (the throttle share, not idling) is multiplied by
    // it, so a tank lasts as many shown kilometres as a real one would.
    float fuelDistanceScale = 1;

    static VehicleSettings& Get();
    static void SetMobileController(MobileController type) { Get().mobileController = type; }
    static void Reset() { Get() = VehicleSettings{}; }  // tests
};

// What the on-screen controls write and the controller reads when mobile control is on.
// One record for the whole process (the UI layer writes it every frame).
struct VehicleInputs {
    float throttleInput = 0;   // 0..1
    float brakeInput = 0;      // 0..1
    float steerInput = 0;      // -1..1 (sums of controls may exceed it; the controller clamps)
    float handbrakeInput = 0;  // 0..1
    float boostInput = 0;      // 0..1
    static VehicleInputs& Mobile();
    BOLEIA_RECORD(throttleInput, brakeInput, steerInput, handbrakeInput, boostInput)
};

// The package's input manager state.
struct VehicleInputManager {
    static bool gyroUsed;  // tilt steering is in use (the accelerometer is enabled)
};

// One per scene: which vehicle the player drives now. Found or created on demand.
class VehicleSceneManager : public Component {
public:
    Ref<VehicleController> activePlayerVehicle;

    // Both remember the last world's manager (per thread), so asking every frame is cheap; they
    // scan every object only when the world changed or its manager is gone or was never made.
    static VehicleSceneManager& Of(World& world);
    static VehicleController* ActivePlayerVehicle(World& world);
    void RegisterPlayerVehicle(VehicleController* vehicle) { activePlayerVehicle = vehicle; }
    bool WantsFrameHooks() const override { return false; }
    BOLEIA_FIELDS(VehicleSceneManager, activePlayerVehicle)
};

}  // namespace boleia
