// VehicleController: engine, gearbox, brakes, steering, lights, horn, fuel and trailer state of
// one vehicle, driving the WheelColliders of its rigid body.
//
// Inputs are read in Update (keyboard, or the mobile inputs record when mobile control is
// on) so that components later in the frame (wear, gear-change hold-offs) can override them;
// FixedUpdate turns them into wheel torques. A kinematic body is a remote copy: the
// controller then simulates nothing and keeps whatever values the sync writes.
//
// Desktop keys: W/Up throttle, S/Down brake (reverse when stopped, automatic gearbox),
// A/D/Left/Right steer, Space handbrake, N boost, I engine start/stop, H horn, L lights
// (low, high, off), Q / E left / right indicator, Z hazard, Left Shift / Left Ctrl gear up /
// down (semi-automatic and manual), B engine brake, T trailer detach (VehicleTrailer).
//
// Gamepad (desktop, alongside the keys; the stronger of the two wins): left stick steer,
// right trigger throttle, left trigger brake (reverse when stopped, automatic gearbox),
// A handbrake, B horn, X lights (low, high, off), Y engine start/stop, right / left shoulder
// gear up / down (semi-automatic and manual), d-pad left / right indicator, d-pad down hazard,
// d-pad up engine brake, left stick click boost.
#pragma once

#include <vector>

#include "platform/core/world.h"
#include "platform/physics/physics.h"
#include "platform/physics/wheel_collider.h"
#include "platform/vehicle/member_access.h"

namespace boleia {

class VehicleTrailer;

enum class IndicatorsOn { Off = 0, Right = 1, Left = 2, All = 3 };

// Engine torque by rpm as a fraction of maxEngineTorque, linear between keys.
struct TorqueCurve {
    struct Key {
        float rpm;
        float factor;
        BOLEIA_RECORD(rpm, factor)
    };
    std::vector<Key> keys{{800, 0.6f}, {1100, 1}, {1500, 1}, {2000, 0.85f}, {2500, 0.5f}};
    float Evaluate(float rpm) const;
    BOLEIA_RECORD(keys)
};

struct VehicleWheel {
    Ref<WheelCollider> wheelCollider;
    Ref<Transform> wheelModel;  // optional visual, placed at the wheel's pose every frame
    bool power = false;         // driven by the engine
    bool steer = false;
    bool brake = true;
    bool handbrake = false;
    BOLEIA_RECORD(wheelCollider, wheelModel, power, steer, brake, handbrake)
};

// Puts a wheel's visual at its collider's pose (suspension travel, steering, spin).
void PlaceWheelModel(const WheelCollider* collider, Transform* model);

class VehicleController : public Behaviour, public MemberReflection {
public:
    // [SECTION] Control
    bool canControl = true;       // false: inputs go to rest and the handbrake holds
    bool externalInputs = false;  // true: nothing reads keys or the mobile record (code drives)

    // [SECTION] Inputs (0..1, steer -1..1), this frame
    float gasInput = 0;    // accelerator after the automatic reverse swap
    float brakeInput = 0;  // service brake
    float steerInput = 0;  // eased steering
    float handbrakeInput = 0;
    float boostInput = 0;
    float clutchInput = 0;    // 1 = disengaged
    float throttleInput = 0;  // what reaches the engine (0 while shifting)

    // [SECTION] Engine
    bool engineRunning = true;
    float engineRPM = 0;
    float minEngineRPM = 800;
    float maxEngineRPM = 2500;
    float maxEngineTorque = 2400;  // N·m at the crank
    TorqueCurve torqueCurve;
    float drivetrainEfficiency = 0.9f;
    float brakeTorque = 9000;       // N·m per braked wheel at full brake
    float handbrakeTorque = 15000;  // N·m per handbrake wheel
    float maxSpeed = 110;           // km/h: the governor cuts the throttle above it

    // [SECTION] Gearbox
    bool automaticGear = true;       // shifts up and down by itself, reverses when stopped
    bool semiAutomaticGear = false;  // shifts by itself; the driver chooses drive or reverse
    std::vector<float> gearRatios{14.9f, 11.7f, 9.1f, 7.1f, 5.6f, 4.4f,
                                  3.5f,  2.7f,  2.1f, 1.7f, 1.3f, 1.0f};
    float reverseGearRatio = 13;
    float finalDriveRatio = 3.4f;
    float gearShiftingDelay = 0.35f;  // s with the clutch out during a change
    float gearShiftUpRPM = 1900;
    float gearShiftDownRPM = 1050;
    int currentGear = 1;  // 1..gear count forward, -1 reverse
    int direction = 1;    // 1 forward, -1 reverse
    bool NGear = false;   // neutral
    bool changingGear = false;

    // [SECTION] Engine brake
    bool useEngineBrake = false;      // the switch
    bool engineBrakeWorking = false;  // braking with the engine now
    float engineBrakeTorque = 1500;   // N·m at the crank

    // [SECTION] Motion
    float speed = 0;                   // km/h, always >= 0
    float maxSteerAngle = 35;          // degrees at full lock
    float highSpeedSteerAngle = 8;     // degrees at full lock at maxSpeed
    float steeringSensitivity = 1;     // how fast steering follows the input (×5 per second)
    float aeroDragArea = 6;            // Cd × frontal area, m²
    float rollingResistance = 0.007f;  // of the weight
    // Gamepad steering response: steer = stick^exponent. 1 is linear; 1.5 (typical 1.3..2)
    // keeps small corrections small at highway speed and still reaches full lock.
    float gamepadSteerExponent = 1.5f;

    // [SECTION] Lights, horn
    bool horn = false;
    IndicatorsOn indicatorsOn = IndicatorsOn::Off;
    bool lowBeamHeadLightsOn = false;
    bool highBeamHeadLightsOn = false;

    // [SECTION] Trailer
    bool trailerCoupled = false;  // a trailer is attached (written by the trailer, or the sync)
    Ref<VehicleTrailer> attachedTrailer;

    // [SECTION] Fuel
    bool useFuel = true;
    float fuelTankCapacity = 400;  // litres
    float fuelTank = 400;          // litres now; exactly 0 once empty
    float fuelIdleLitresPerHour = 3;
    float fuelFullLitresPerHour = 80;  // at full throttle and rated rpm, unloaded

    // [SECTION] Boost
    bool useNOS = false;  // boost available
    float NoS = 100;      // boost left, 0..100
    float boostTorqueMultiplier = 1.5f;

    // [SECTION] Wheels and sound
    std::vector<VehicleWheel> wheels;
    float engineSoundPitch = 0;  // written by UpdateEngineSounds for the audio layer
    float engineSoundVolume = 0;

    // [SECTION] Operations
    void StartEngine();  // refused with an empty tank
    void KillEngine();
    Routine ChangeGear(int gear);    // the gear-change routine: -1 reverse, 1.. forward
    void StartChangeGear(int gear);  // starts ChangeGear (what "ChangeGear" by name does)
    void GearShiftUp();
    void GearShiftDown();
    void CycleLights();                        // head lamps: off, low, high, off (key L)
    void ToggleIndicators(IndicatorsOn mode);  // that mode, or off when it is on (Q, E, Z)
    void UpdateEngineSounds();
    std::vector<WheelCollider*> AllWheelColliders() const;  // the wheel list's colliders
    Rigidbody* rigidbody() const { return rigidbody_.get(); }
    float totalMass() const;  // body plus attached trailer, kg

    static VehicleController* ActivePlayerVehicle(World& world);

    // [SECTION] Component
    void Awake() override;
    void Start() override;
    void Update() override;
    void FixedUpdate() override;
    void LateUpdate() override;  // wheel models follow their colliders' poses
    const MemberTable& Members() const override;

    BOLEIA_FIELDS(VehicleController, canControl, gasInput, brakeInput, steerInput, handbrakeInput,
                  throttleInput, clutchInput, engineRunning, engineRPM, maxEngineTorque,
                  brakeTorque, automaticGear, semiAutomaticGear, currentGear, direction, NGear,
                  useEngineBrake, engineBrakeWorking, speed, horn, indicatorsOn,
                  lowBeamHeadLightsOn, highBeamHeadLightsOn, trailerCoupled, fuelTankCapacity,
                  fuelTank, useNOS, steeringSensitivity, wheels)

private:
    void ReadInputs(float dt);
    void ReadKeyboard(float& gas, float& brake, float& steer, float& handbrake, float& boost);
    void ReadGamepad(float& gas, float& brake, float& steer, float& handbrake, float& boost);
    void AutomaticShifting();
    void UpdateEngine(float dt, float wheelRpm, float ratio, bool engaged);
    float CurrentRatio() const;

    Ref<Rigidbody> rigidbody_;
    RoutineHandle shiftRoutine_;
    int lastGear_ = 1;
    float shiftCooldown_ = 0;
    float drivenRPM_ = 0;  // what the wheels turn the engine at, clutch slip left out
};

}  // namespace boleia
