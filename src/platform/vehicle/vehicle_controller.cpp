// VehicleController: inputs, engine and gearbox model, and the torques on its wheels.
#include "platform/vehicle/vehicle_controller.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/input/input.h"
#include "platform/vehicle/vehicle_settings.h"
#include "platform/vehicle/vehicle_trailer.h"

namespace boleia {

namespace {
// Turns driver input into wheel torques, brake torques and steering angles, with a simulated
// engine and gearbox in between. Update gathers the pedals and steering into the input fields;
// FixedUpdate reads those fields, burns fuel, steps the engine from the driven wheels' spin, picks
// gears and writes the results to the wheel colliders; LateUpdate then moves the visible wheels to
// match. Gear changes run as a routine that holds changingGear for a delay, and that flag cuts the
// throttle and opens the clutch in the other steps. Without a Rigidbody, or with a kinematic one,
// Update and FixedUpdate do nothing.
constexpr float kPi = 3.14159265f;
// Lands exactly on the target when it is within one step, so the value never overshoots or
// oscillates; step must not be negative.
float MoveTowards(float v, float target, float step) {
    if (std::abs(target - v) <= step) return target;
    return v + (target > v ? step : -step);
}
}  // namespace

void PlaceWheelModel(const WheelCollider* collider, Transform* model) {
    if (!collider || !model) return;
    Vector3 position;
    Quaternion rotation;
    collider->GetWorldPose(position, rotation);
    const Transform* parent = model->parent();
    if (!parent) {
        model->localPosition = position;
        model->localRotation = rotation;
        return;
    }
    // Into the parent's frame by one walk up the hierarchy (no 4×4 inverse per wheel).
    Vector3 at = parent->localPosition, scale = parent->localScale;
    Quaternion turn = parent->localRotation;
    for (const Transform* q = parent->parent(); q; q = q->parent()) {
        // Each ancestor applies scale, then rotation, then translation; another order would put
        // the wheel in the wrong place under a scaled or turned parent.
        at = q->localPosition + q->localRotation * (q->localScale * at);
        turn = q->localRotation * turn;
        scale *= q->localScale;
    }
    Quaternion inv = glm::inverse(turn);
    // Undoes the parent's transform in reverse: translation, rotation, then scale. The tiny floor
    // avoids a division by zero when a parent is flattened to zero scale.
    model->localPosition = (inv * (position - at)) / glm::max(glm::abs(scale), Vector3(1e-6f));
    model->localRotation = inv * rotation;
}

// Interpolates linearly between keys, which must be sorted by rising rpm, and holds the end
// factors outside them. With keys 1000 rpm at 0.6 and 2000 rpm at 1.0, 1500 rpm gives t = 0.5 and
// a factor of 0.8. An empty curve gives 1, leaving the torque unscaled.
float TorqueCurve::Evaluate(float rpm) const {
    if (keys.empty()) return 1;
    if (rpm <= keys.front().rpm) return keys.front().factor;
    for (size_t i = 1; i < keys.size(); ++i)
        if (rpm <= keys[i].rpm) {
            float t = (rpm - keys[i - 1].rpm) / std::max(keys[i].rpm - keys[i - 1].rpm, 1e-3f);
            return keys[i - 1].factor + (keys[i].factor - keys[i - 1].factor) * t;
        }
    return keys.back().factor;
}

// [SECTION] Life
void VehicleController::Awake() {
    rigidbody_ = GetComponent<Rigidbody>();
    if (!rigidbody_) Log::Error("VehicleController '" + gameObject().name + "' needs a Rigidbody");
    engineRPM = engineRunning ? minEngineRPM : 0;
    fuelTank = std::clamp(fuelTank, 0.f, fuelTankCapacity);
    // Without this, the first FixedUpdate could take the configured gear for a change made from
    // outside.
    lastGear_ = currentGear;
}

// An active vehicle is not replaced: with several tagged vehicles, later ones find one registered
// and leave it alone.
void VehicleController::Start() {
    // The local player's vehicle carries the player vehicle tag; it becomes the active one.
    if (CompareTag(VehicleSettings::Get().playerVehicleTag) && !ActivePlayerVehicle(world()))
        VehicleSceneManager::Of(world()).RegisterPlayerVehicle(this);
}

VehicleController* VehicleController::ActivePlayerVehicle(World& world) {
    return VehicleSceneManager::ActivePlayerVehicle(world);
}

// The trailer counts only while both the flag and the reference are set; FixedUpdate uses the sum
// to make a loaded vehicle burn more fuel.
float VehicleController::totalMass() const {
    float m = rigidbody_ ? rigidbody_->mass : 0;
    if (trailerCoupled && attachedTrailer)
        if (Rigidbody* t = attachedTrailer->GetComponent<Rigidbody>()) m += t->mass;
    return m;
}

std::vector<WheelCollider*> VehicleController::AllWheelColliders() const {
    std::vector<WheelCollider*> out;
    for (const VehicleWheel& w : wheels)
        if (WheelCollider* c = w.wheelCollider.get()) out.push_back(c);
    return out;
}

// [SECTION] Operations
void VehicleController::StartEngine() {
    if (useFuel && fuelTank <= 0) {
        Log::Info("VehicleController: tanque vazio, o motor não liga");
        return;
    }
    engineRunning = true;
    // A cold engine begins at half its idle speed and UpdateEngine pulls it up from there; an
    // engine still spinning down faster than that keeps its revs.
    if (engineRPM < minEngineRPM * 0.5f) engineRPM = minEngineRPM * 0.5f;
}

void VehicleController::KillEngine() {
    // Only the flag drops here; UpdateEngine then lets the revs fall by 2000 rpm per second.
    engineRunning = false;
}

// The old gear and direction stay in place during the delay, while changingGear keeps the drive
// disconnected. Gears above the last ratio are clamped to it: asking for 9 with six ratios engages
// 6.
Routine VehicleController::ChangeGear(int gear) {
    changingGear = true;
    co_await WaitSeconds{gearShiftingDelay};
    if (gear < 0) {
        direction = -1;
        currentGear = -1;
    } else if (gear == 0) {
        NGear = true;
    } else {
        direction = 1;
        currentGear = std::clamp(gear, 1, std::max(1, int(gearRatios.size())));
    }
    // Records the gear as already handled, so FixedUpdate does not treat it as set directly.
    lastGear_ = currentGear;
    changingGear = false;
    // Holds automatic shifts back for 0.6 seconds, so the revs can settle in the new gear before
    // another shift is judged.
    shiftCooldown_ = 0.6f;
}

void VehicleController::StartChangeGear(int gear) {
    StopRoutine(shiftRoutine_);
    // A stopped routine never reaches its own reset, so the flag is cleared here. The latest
    // request wins and waits the full delay again.
    changingGear = false;
    shiftRoutine_ = StartRoutine(ChangeGear(gear));
}

// From reverse the next gear up is first, and in top gear the call has no effect.
void VehicleController::GearShiftUp() {
    if (direction == -1) {
        StartChangeGear(1);
        return;
    }
    if (currentGear < int(gearRatios.size())) StartChangeGear(std::max(currentGear, 0) + 1);
}

// Reverse is reachable from first gear only below 3 km/h; from reverse there is nothing lower, so
// nothing happens.
void VehicleController::GearShiftDown() {
    if (direction == 1 && currentGear > 1)
        StartChangeGear(currentGear - 1);
    else if (direction == 1 && speed < 3)
        StartChangeGear(-1);
}

// Pitch runs from 0.6 at idle to 1.6 at maximum revs. Volume follows the throttle or half the rev
// share, whichever is larger: halfway up the range with no throttle, r = 0.5 gives pitch 1.1 and
// volume 0.35 + 0.65 × 0.25, about 0.51.
void VehicleController::UpdateEngineSounds() {
    float span = std::max(maxEngineRPM - minEngineRPM, 1.f);
    float r = std::clamp((engineRPM - minEngineRPM) / span, 0.f, 1.f);
    engineSoundPitch = engineRunning ? 0.6f + 1.0f * r : 0;
    engineSoundVolume = engineRunning ? 0.35f + 0.65f * std::max(throttleInput, r * 0.5f) : 0;
}

float VehicleController::CurrentRatio() const {
    float gear;
    if (direction == -1)
        gear = reverseGearRatio;
    else {
        // The clamp keeps the index below valid even if currentGear was set to 0 or past the last
        // ratio. Reverse gets its sign from direction in FixedUpdate, not from this ratio.
        int g = std::clamp(currentGear, 1, std::max(1, int(gearRatios.size())));
        gear = gearRatios.empty() ? 1 : gearRatios[size_t(g - 1)];
    }
    return gear * finalDriveRatio;
}

// [SECTION] Inputs
void VehicleController::ReadKeyboard(float& gas, float& brake, float& steer, float& handbrake,
                                     float& boost) {
    Input* in = Input::Get();
    if (!in) return;
    // These are plain assignments, so the keyboard has to be read before the gamepad, which merges
    // into the values. Opposite steering keys held together cancel to 0.
    gas = (in->GetKey("W") || in->GetKey("Up")) ? 1.f : 0.f;
    brake = (in->GetKey("S") || in->GetKey("Down")) ? 1.f : 0.f;
    steer =
        float((in->GetKey("D") || in->GetKey("Right")) - (in->GetKey("A") || in->GetKey("Left")));
    handbrake = in->GetKey("Space") ? 1.f : 0.f;
    boost = in->GetKey("N") ? 1.f : 0.f;
    // Overwrites the horn on each read, which is why ReadInputs saves the on-screen state first.
    horn = in->GetKey("H");
    if (in->GetKeyDown("I")) engineRunning ? KillEngine() : StartEngine();
    if (in->GetKeyDown("L")) CycleLights();
    if (in->GetKeyDown("Q")) ToggleIndicators(IndicatorsOn::Left);
    if (in->GetKeyDown("E")) ToggleIndicators(IndicatorsOn::Right);
    if (in->GetKeyDown("Z")) ToggleIndicators(IndicatorsOn::All);
    if (in->GetKeyDown("B")) useEngineBrake = !useEngineBrake;
    if (!automaticGear) {
        if (in->GetKeyDown("Left Shift")) GearShiftUp();
        if (in->GetKeyDown("Left Ctrl")) GearShiftDown();
    }
}

// Any connected pad drives beside the keyboard: each pedal and the steering take whichever
// source asks for more, so a pad left resting never cancels a held key.
void VehicleController::ReadGamepad(float& gas, float& brake, float& steer, float& handbrake,
                                    float& boost) {
    Input* in = Input::Get();
    if (!in || in->gamepadCount() == 0) return;
    gas = std::max(gas, in->GetGamepadAxis("righttrigger"));
    brake = std::max(brake, in->GetGamepadAxis("lefttrigger"));
    float x = in->GetGamepadAxis("leftx");
    // An exponent above 1 softens the centre while keeping the sign and full lock: with 2, a stick
    // at -0.5 steers -0.25. The 0.1 floor matters because an exponent of 0 would turn a centred
    // stick into full lock, pow(0, 0) being 1.
    float stick = std::copysign(std::pow(std::abs(x), std::max(gamepadSteerExponent, 0.1f)), x);
    if (std::abs(stick) > std::abs(steer)) steer = stick;
    if (in->GetGamepadButton("a")) handbrake = 1;
    if (in->GetGamepadButton("leftstick")) boost = 1;
    if (in->GetGamepadButton("b")) horn = true;
    if (in->GetGamepadButtonDown("y")) engineRunning ? KillEngine() : StartEngine();
    if (in->GetGamepadButtonDown("x")) CycleLights();
    if (in->GetGamepadButtonDown("dpleft")) ToggleIndicators(IndicatorsOn::Left);
    if (in->GetGamepadButtonDown("dpright")) ToggleIndicators(IndicatorsOn::Right);
    if (in->GetGamepadButtonDown("dpdown")) ToggleIndicators(IndicatorsOn::All);
    if (in->GetGamepadButtonDown("dpup")) useEngineBrake = !useEngineBrake;
    if (!automaticGear) {
        if (in->GetGamepadButtonDown("rightshoulder")) GearShiftUp();
        if (in->GetGamepadButtonDown("leftshoulder")) GearShiftDown();
    }
}

// Steps from off to low beam, to both beams, and back to off. High beam set alone from elsewhere
// gains low beam on the first press.
void VehicleController::CycleLights() {
    if (!lowBeamHeadLightsOn) {
        lowBeamHeadLightsOn = true;
    } else if (!highBeamHeadLightsOn) {
        highBeamHeadLightsOn = true;
    } else {
        lowBeamHeadLightsOn = highBeamHeadLightsOn = false;
    }
}

void VehicleController::ToggleIndicators(IndicatorsOn mode) {
    // Asking for the active mode again switches it off; another mode replaces it directly.
    indicatorsOn = indicatorsOn == mode ? IndicatorsOn::Off : mode;
}

void VehicleController::ReadInputs(float dt) {
    float gas = 0, brake = 0, steer = 0, handbrake = 0, boost = 0;
    if (!canControl) {
        // Losing control does not return early: the zeroed pedals and full handbrake still pass
        // through the code below, so the vehicle is held and the steering eases back to centre.
        handbrake = 1;
    } else if (externalInputs) {
        // Nothing below runs, so the outside code must write throttleInput and clutchInput as
        // well; the engine and torque steps read those, not gasInput.
        return;  // code writes the inputs
    } else if (VehicleSettings::Get().mobileControllerEnabled) {
        const VehicleInputs& m = VehicleInputs::Mobile();
        gas = std::clamp(m.throttleInput, 0.f, 1.f);
        brake = std::clamp(m.brakeInput, 0.f, 1.f);
        steer = std::clamp(m.steerInput, -1.f, 1.f);
        handbrake = std::clamp(m.handbrakeInput, 0.f, 1.f);
        boost = std::clamp(m.boostInput, 0.f, 1.f);
        // On a desktop the keys and a pad still work beside the on-screen controls: the
        // switches (engine, lights, indicators, gears) have no on-screen twin, and each pedal
        // takes whichever source asks for more. The on-screen horn is not cleared by the keys.
        bool screenHorn = horn;
        float kGas = 0, kBrake = 0, kSteer = 0, kHandbrake = 0, kBoost = 0;
        ReadKeyboard(kGas, kBrake, kSteer, kHandbrake, kBoost);
        ReadGamepad(kGas, kBrake, kSteer, kHandbrake, kBoost);
        horn = horn || screenHorn;
        gas = std::max(gas, kGas);
        brake = std::max(brake, kBrake);
        if (std::abs(kSteer) > std::abs(steer)) steer = kSteer;
        handbrake = std::max(handbrake, kHandbrake);
        boost = std::max(boost, kBoost);
    } else {
        ReadKeyboard(gas, brake, steer, handbrake, boost);
        ReadGamepad(gas, brake, steer, handbrake, boost);
    }
    // Automatic gearbox: holding the brake at a standstill engages reverse, the accelerator
    // takes it back to drive; in reverse the two pedals swap roles.
    if (automaticGear && !changingGear && speed < 3) {
        if (direction == 1 && brake > 0.5f && gas < 0.1f) StartChangeGear(-1);
        if (direction == -1 && gas > 0.5f && brake < 0.1f) StartChangeGear(1);
    }
    // The swap follows the tests above because they need the pedals as pressed. In reverse, a held
    // brake pedal becomes gas = 1 and drives backwards, while the accelerator brakes.
    if (automaticGear && direction == -1) std::swap(gas, brake);
    gasInput = gas;
    brakeInput = brake;
    handbrakeInput = handbrake;
    boostInput = useNOS && NoS > 0 ? boost : 0;
    // Limits how fast the steering moves: at sensitivity 1 and a 0.02 s frame the step is 0.1, so
    // centre to full lock takes 0.2 seconds. The floor keeps the steering from freezing at
    // sensitivity 0.
    float rate = 5 * std::max(steeringSensitivity, 0.05f) * dt;
    steerInput = MoveTowards(steerInput, steer, rate);
    // gasInput keeps the pedal position while throttleInput drops to 0, so power returns after a
    // shift without a new press.
    throttleInput = changingGear || NGear || !engineRunning ? 0 : gasInput;
    clutchInput = changingGear ? 1 : 0;
}

void VehicleController::Update() {
    if (!rigidbody_ || rigidbody_->isKinematic) return;  // a remote copy keeps synced values
    ReadInputs(time().deltaTime);
}

// [SECTION] Gearbox and engine
void VehicleController::AutomaticShifting() {
    // Semi-automatic mode shares these forward shifts, but only the fully automatic mode changes
    // between drive and reverse in ReadInputs.
    if (!(automaticGear || semiAutomaticGear) || changingGear || NGear || direction != 1) return;
    if (shiftCooldown_ > 0) return;
    int gears = int(gearRatios.size());
    // Shifts follow the speed of the wheels: a clutch slipping at a start from rest (or
    // against a kerb) raises the engine without the wheels turning, and must not shift up.
    const float rpm = std::min(engineRPM, drivenRPM_);
    // Needing some throttle stops upshifts while coasting. With the engine at 2200 rpm but the
    // wheels matching only 900, the lower figure is compared, so a slipping start stays in gear.
    if (rpm > gearShiftUpRPM && currentGear < gears && throttleInput > 0.05f) {
        StartChangeGear(currentGear + 1);
    } else if (rpm < gearShiftDownRPM && currentGear > 1) {
        StartChangeGear(currentGear - 1);
    }
}

void VehicleController::UpdateEngine(float dt, float wheelRpm, float ratio, bool engaged) {
    if (!engineRunning) {
        engineRPM = MoveTowards(engineRPM, 0, 2000 * dt);
        return;
    }
    float span = maxEngineRPM - minEngineRPM;
    float target;
    if (engaged) {
        // The clutch slips below the launch speed so a start from rest keeps the engine alive.
        float coupled = std::abs(wheelRpm) * ratio;
        // Stored for AutomaticShifting, which runs right after this; it keeps its last value while
        // the drive is disconnected.
        drivenRPM_ = coupled;
        float launch = minEngineRPM + throttleInput * span * 0.35f;
        // With idle at 800, maximum at 2400 and full throttle, launch is 1360: wheels matching 500
        // rpm leave the target at 1360, while wheels matching 1500 take over with 1500.
        target = std::max(coupled, launch * (coupled < launch ? 1.f : 0.f));
        target = std::max(target, minEngineRPM);
    } else {
        target = minEngineRPM + throttleInput * span;
    }
    // A connected engine follows its target three times as fast as a free one: at a 0.02 s step it
    // closes 24 % of the gap instead of 8 %. The clamp below prevents overshoot on long steps.
    float rate = engaged ? 12.f : 4.f;
    engineRPM += (target - engineRPM) * std::clamp(dt * rate, 0.f, 1.f);
    engineRPM = std::clamp(engineRPM, 0.f, maxEngineRPM * 1.1f);
}

// The order matters: direct gear changes are taken in first, fuel can stop the engine before it is
// stepped, and the torque uses the engine speed computed in this same step.
void VehicleController::FixedUpdate() {
    Rigidbody* rb = rigidbody_.get();
    if (!rb || rb->isKinematic) return;
    float dt = time().fixedDeltaTime;
    Vector3 v = rb->velocity();
    // Metres per second become km/h, so 25 m/s reads 90. It is a magnitude, positive in reverse
    // too, so direction alone tells which way the gearbox drives.
    speed = glm::length(v) * 3.6f;
    if (currentGear != lastGear_) {
        // Somebody set the gear directly: follow it.
        if (currentGear >= 1) direction = 1;
        if (currentGear <= -1) direction = -1;
        lastGear_ = currentGear;
    }
    shiftCooldown_ = std::max(0.f, shiftCooldown_ - dt);
    if (attachedTrailer && !attachedTrailer->attached) attachedTrailer = nullptr;
    if (attachedTrailer) trailerCoupled = true;

    // Fuel: idle flow plus throttle × rpm share, heavier with a load behind.
    if (useFuel && engineRunning) {
        float rpmShare = std::clamp(engineRPM / std::max(maxEngineRPM, 1.f), 0.f, 1.f);
        // A 10 t vehicle pulling 20 t has load 3, which doubles the throttle share of the flow
        // (0.5 + 0.5 × 3 = 2); the idle flow is unaffected.
        float load = rb->mass > 0 ? totalMass() / rb->mass : 1;
        float perHour = fuelIdleLitresPerHour + fuelFullLitresPerHour * throttleInput * rpmShare *
                                                    (0.5f + 0.5f * load) *
                                                    VehicleSettings::Get().fuelDistanceScale;
        // Litres per hour become litres per step: 36 per hour is 0.01 per second, or 0.0002 in a
        // 0.02 s step.
        fuelTank -= perHour / 3600 * dt;
        if (fuelTank <= 0) {
            fuelTank = 0;
            KillEngine();
        }
    }
    // Boost drains 25 units per second, so 100 units last 4 seconds; once empty, ReadInputs stops
    // passing boost on.
    if (boostInput > 0 && useNOS) NoS = std::max(0.f, NoS - 25 * dt);

    // Driven wheels: their mean spin sets the engine speed when the clutch is in.
    float wheelRpm = 0;
    int powered = 0;
    for (VehicleWheel& w : wheels)
        if (w.power && w.wheelCollider) {
            // Wheels lacking a collider are left out of both sum and count, so the mean and the
            // later torque split stay correct.
            wheelRpm += w.wheelCollider->rpm();
            ++powered;
        }
    if (powered) wheelRpm /= float(powered);
    float ratio = CurrentRatio();
    bool engaged = engineRunning && !NGear && !changingGear && clutchInput < 0.5f;
    UpdateEngine(dt, wheelRpm * float(direction), ratio, engaged);
    AutomaticShifting();

    float torque = 0;
    if (engaged) {
        torque = torqueCurve.Evaluate(engineRPM) * maxEngineTorque * throttleInput;
        if (boostInput > 0) torque *= boostTorqueMultiplier;
        if (engineRPM >= maxEngineRPM) torque = 0;  // rev limiter
        // Fades forward torque out over the last 3 km/h instead of cutting it abruptly: with
        // maxSpeed 90, half is left at 88.5 and none at 90.
        float governor = std::clamp((maxSpeed - speed) / 3.f, 0.f, 1.f);
        if (direction == 1) torque *= governor;
    }
    // Torque 1000 through ratio 10 at efficiency 0.9 gives 9000, negative in reverse; two powered
    // wheels get 4500 each.
    float wheelTorque = torque * ratio * drivetrainEfficiency * float(direction);
    engineBrakeWorking = useEngineBrake && engaged && throttleInput < 0.05f && speed > 5;
    // Off the throttle, the engine holds the vehicle back through the driven wheels' brakes.
    // Multiplying by the ratio makes low gears hold harder, and the speed limits release the drag
    // near a standstill.
    float engineDrag =
        engaged && throttleInput < 0.05f && speed > 3
            ? (engineBrakeWorking ? engineBrakeTorque : maxEngineTorque * 0.04f) * ratio
            : 0;

    float maxAngle = maxSteerAngle;
    // Steering lock narrows with speed: from 40 degrees at rest to 10 at a maxSpeed of 90, 45 km/h
    // allows 25. The test also avoids dividing by zero.
    if (maxSpeed > 0)
        maxAngle += (highSpeedSteerAngle - maxSteerAngle) * std::clamp(speed / maxSpeed, 0.f, 1.f);
    // Inputs are rewritten for every collider on each step, including zeros, so no torque lingers
    // after a pedal is released or a gear disengages. Service brake, handbrake and engine drag add
    // up on one wheel.
    for (VehicleWheel& w : wheels) {
        WheelCollider* wc = w.wheelCollider.get();
        if (!wc) continue;
        wc->motorTorque = w.power && powered ? wheelTorque / float(powered) : 0;
        float b = w.brake ? brakeTorque * brakeInput : 0;
        if (w.handbrake) b += handbrakeTorque * handbrakeInput;
        if (w.power && powered) b += engineDrag / float(powered);
        wc->brakeTorque = b;
        wc->steerAngle = w.steer ? steerInput * maxAngle : 0;
    }

    // Air and rolling resistance.
    float vm = glm::length(v);
    // Skips the division when almost stopped. Drag grows with the square of speed, while rolling
    // resistance fades below 1 m/s so that it does not push a resting vehicle back and forth.
    if (vm > 0.05f) {
        Vector3 dir = v / vm;
        float drag = 0.5f * 1.2f * aeroDragArea * vm * vm;
        float rolling = rollingResistance * rb->mass * 9.81f * std::min(vm, 1.f);
        rb->AddForce(-dir * (drag + rolling));
    }
    UpdateEngineSounds();
}

void VehicleController::LateUpdate() {
    // Runs for kinematic vehicles too, and PlaceWheelModel skips wheels missing a collider or a
    // model.
    for (VehicleWheel& w : wheels) PlaceWheelModel(w.wheelCollider.get(), w.wheelModel.get());
}

// [SECTION] Member table (names other components use to reach the controller)
const MemberTable& VehicleController::Members() const {
    using C = VehicleController;
    // Built once on first use and shared by all instances, since it stores member pointers rather
    // than values. The strings are what callers look up: renaming one makes their reads return
    // fallbacks and their writes fail, with no compile error.
    static const MemberTable table = [] {
        MemberTable t;
        t.Field("canControl", &C::canControl)
            .Field("gasInput", &C::gasInput)
            .Field("brakeInput", &C::brakeInput)
            .Field("steerInput", &C::steerInput)
            .Field("handbrakeInput", &C::handbrakeInput)
            .Field("boostInput", &C::boostInput)
            .Field("clutchInput", &C::clutchInput)
            .Field("throttleInput", &C::throttleInput)
            .Field("engineRunning", &C::engineRunning)
            .Field("engineRPM", &C::engineRPM)
            .Field("minEngineRPM", &C::minEngineRPM)
            .Field("maxEngineRPM", &C::maxEngineRPM)
            .Field("maxEngineTorque", &C::maxEngineTorque)
            .Field("brakeTorque", &C::brakeTorque)
            .Field("automaticGear", &C::automaticGear)
            .Field("semiAutomaticGear", &C::semiAutomaticGear)
            .Field("currentGear", &C::currentGear)
            .Field("direction", &C::direction)
            .Field("NGear", &C::NGear)
            .Field("changingGear", &C::changingGear)
            .Field("useEngineBrake", &C::useEngineBrake)
            .Field("engineBrakeWorking", &C::engineBrakeWorking)
            .Field("speed", &C::speed)
            .Field("horn", &C::horn)
            .Field("lowBeamHeadLightsOn", &C::lowBeamHeadLightsOn)
            .Field("highBeamHeadLightsOn", &C::highBeamHeadLightsOn)
            .Field("trailerCoupled", &C::trailerCoupled)
            .Field("fuelTankCapacity", &C::fuelTankCapacity)
            .Field("fuelTank", &C::fuelTank)
            .Field("useNOS", &C::useNOS)
            .Field("steeringSensitivity", &C::steeringSensitivity)
            .Property("totalMass", &C::totalMass)
            .Method0("StartEngine", &C::StartEngine)
            .Method0("KillEngine", &C::KillEngine)
            .Method0("GearShiftUp", &C::GearShiftUp)
            .Method0("GearShiftDown", &C::GearShiftDown)
            .Method0("UpdateEngineSounds", &C::UpdateEngineSounds)
            .Method1("ChangeGear", &C::StartChangeGear);
        // The name ChangeGear maps to StartChangeGear because Method1 takes a void function and
        // the routine itself has to be started. totalMass has no setter, so it can only be read.
        return t;
    }();
    return table;
}

}  // namespace boleia
