// Driving commands for the script driver: a careful robot driver for the local player's vehicle.
//
//   drive-to REF [S]   drives along the roads to REF's position and stops within 4 units of
//                      it; fails after S seconds of game time (default 900)
//   drive-route [S]    the same, to the destination of the active GPS route (MiniMapRoute)
//   drive-through REF [S]  drives to REF without slowing for it, passes it and brakes to a
//                      stop about 30 units beyond (speed cameras, fine zones)
//   speed-limit KMH    the top speed of every later drive command (default 80)
//   tolls pay|stop     at a closed toll lane (drive_checkpoints.h) the drive commands stop in
//                      its payment zone; "pay" (the default) presses the pay button and drives
//                      on once the barrier is open, "stop" ends the command there
//   stop               brakes to a standstill
//   couple [S]         backs the vehicle's "Hitch" onto the nearest trailer (tagged "Trailer",
//                      not attached): drives forward to a staging point a truck length and a
//                      few metres ahead of its kingpin, lined up with it (on the roads when
//                      far), then reverses at walking pace steering the hitch along the
//                      trailer's axis until the trailer is attached, and stops; fails after S
//                      seconds of game time (default 120). See couple_command.h.
//
// The vehicle is VehicleSceneManager's active player vehicle, else the first object with the
// player vehicle tag (VehicleSettings::playerVehicleTag).
// It is driven only through its own inputs (throttle, brake, steer; the controller's
// externalInputs switch keeps keys and touch out meanwhile): on the kerb-side lane of the road
// graph's route, at most 80 km/h, slower before curves, so that the sideways pull stays gentle.
// It keeps `followGapM` behind any body on the way ahead (traffic, another vehicle) and stands
// there while it is held up; a drive that is still held up at its time limit fails saying where
// the vehicle stands and what is in its way.
// In touch-only play (Input::touchOnly) drive-to, drive-route and stop drive with fingers on the
// on-screen pedals and wheel instead, as a player on a phone does (touch_driver.h).
#pragma once

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/world.h"
#include "platform/vehicle/vehicle_controller.h"  // Ref<VehicleController> reads need the type

namespace boleia {

class MiniMapRoute;
class TouchDriver;

struct DriveSettings {
    float maxSpeedKmh = 80;
    float arriveDistanceM = 4;     // success: standing this close to the goal
    float stopDistanceM = 2;       // full brake from here on
    float lateralAccelMs2 = 1.6f;  // in curves; a loaded truck keeps well under 3
    float decelerationMs2 = 1.5f;  // planned braking before curves and the goal
    float crawlSpeedMs = 1.5f;     // the last metres
    float lookaheadMinM = 7;       // steering aims this far ahead at a standstill...
    float lookaheadPerMs = 0.7f;   // ...plus this many metres per m/s
    float followGapM = 7;          // stands this far behind a body on the way (traffic)
    float scanIntervalS = 0.1f;    // looks along the way ahead this often
    // Drive with fingers on the on-screen controls instead of the vehicle's inputs (touch-only
    // play; drive-to, drive-route and stop set it then). See touch_driver.h.
    bool byTouch = false;
};

// Steers, accelerates and brakes one vehicle along a path of points (the goal is the last).
class RouteDriver {
public:
    enum class Status { Driving = 0, Arrived = 1 };

    // An empty path only brakes (the `stop` command). Takes the vehicle's controls.
    RouteDriver(VehicleController& vehicle, std::vector<Vector3> path, DriveSettings settings = {});
    ~RouteDriver();  // lifts the fingers of a drive by touch

    // Writes this frame's inputs; Arrived once standing still within arriveDistanceM of the
    // goal (or standing still at all, for an empty path).
    Status Step(float dt);
    // Brakes hard and keeps the controls (the vehicle comes to rest by itself).
    void HoldBrakes();
    // Gives the controls back to the player (keys or touch).
    void Release();

    // Stops at `point` and stands there until ClearHold: a closed barrier across a way that
    // runs along `forward` (the distance left is measured along it).
    void HoldAt(const Vector3& point, const Vector3& forward);
    void ClearHold() { holding_ = false; }
    bool holding() const { return holding_; }
    // Drives through `point` (the path's last but one) at cruise speed and, once past it on
    // the last leg, brakes to a stop at once (Arrived when standing): drive-through.
    void PassThrough(const Vector3& point);

    float DistanceToGoalM() const;  // flat distance, metres; 0 for an empty path
    float targetSpeedMs() const { return targetSpeed_; }
    // Held up by something on the way (a traffic vehicle, a closed barrier): what and where.
    bool blocked() const { return blocked_; }
    std::string BlockedText() const;
    const std::vector<Vector3>& path() const { return path_; }
    VehicleController* vehicle() const { return vehicle_.get(); }

private:
    void UpdateProgress(const Vector3& p);
    Vector3 LookaheadPoint(const Vector3& p, float distance) const;
    float SpeedLimitAhead(const Vector3& p) const;
    void Apply(float gas, float brake, float steer, float handbrake, float dt);
    // Rays along the path ahead from the front bumper; the nearest body in the way (its gap in
    // metres and speed along the way), or gap = infinity.
    void ScanAhead(const Vector3& p);

    Ref<VehicleController> vehicle_;
    std::vector<Vector3> path_;
    std::vector<float> pointSpeed_;  // m/s the curve at each point allows
    DriveSettings settings_;
    size_t segment_ = 0;  // path_[segment_] .. path_[segment_ + 1] is where the vehicle is
    float wheelbaseM_ = 4;
    float targetSpeed_ = 0;
    float frontM_ = 3;  // from the vehicle's origin to its front bumper
    double nextScan_ = 0;
    float obstacleGapM_ = std::numeric_limits<float>::infinity();
    float obstacleSpeedMs_ = 0;
    std::string obstacleName_;
    Vector3 obstaclePos_{0};
    bool blocked_ = false;
    std::unique_ptr<TouchDriver> touch_;  // set when driving by touch
    bool holding_ = false;
    Vector3 hold_{0}, holdForward_{0, 0, 1};
    bool passing_ = false, passed_ = false;
    Vector3 pass_{0};
};

// What the drive commands start from: speed-limit changes maxSpeedKmh for the rest of the
// script.
DriveSettings& ScriptDriveSettings();

// The local player's vehicle, or null; scans the objects tagged "Truck" when none is registered.
VehicleController* FindPlayerVehicle(World& world);
// What a command says when FindPlayerVehicle finds none (it names the tag looked for).
std::string NoPlayerVehicleFailure();
// The first active GPS route with a destination, or null. Scans every object.
MiniMapRoute* FindActiveGpsRoute(World& world);
// Points to drive from `from` to `goal`: the road route's kerb lane from where `from` stands on
// it, then the goal. False with *error without a road network or a route.
bool PlanDrive(World& world, const Vector3& from, const Vector3& goal, std::vector<Vector3>& path,
               std::string* error);

// Registers drive-to, drive-route, stop and couple in the command table (command_table.h);
// RegisterScriptCommands calls it, and calling it again replaces them in place.
void RegisterDriveCommands();

}  // namespace boleia
