// The script driver's `couple [S]`: backs the player's vehicle onto the nearest free trailer.
//
// As a careful driver would: drives forward to a staging point on the trailer's axis, about a
// truck length and a few metres ahead of its kingpin, lined up with it (along the roads when
// far, directly when near), stops, engages reverse and backs slowly, steering so that the
// hitch follows the trailer's axis, until the trailer reports itself attached; then brakes to a
// stop and gives the controls back. Fails after S seconds of game time (default 120).
// Backing with a pedal and no headway for 4 s (a car stopped behind, waiting for the truck to
// clear its lane), it pulls forward out of the way and backs again.
// In touch-only play (Input::touchOnly) every leg is driven with fingers on the on-screen
// pedals and wheel (touch_driver.h): the brake pedal held at a standstill engages reverse and
// backs the truck, as the automatic gearbox has it. The engine, the gearbox mode and drive are
// then the player's: the command fails, saying so, when the engine is off, the gearbox manual
// or in neutral.
#pragma once

#include <string>

#include "platform/core/world.h"

namespace boleia {

class VehicleController;
class VehicleTrailer;

struct CoupleSettings {
    float stagingGapM = 4;        // beyond one truck length, ahead of the kingpin
    float approachRadiusM = 11;   // of the sweep that lines the truck up at the staging point
    float approachSpeedKmh = 12;  // near the trailer (the roads' limits apply further away)
    float roadsBeyondM = 120;     // farther than this, the approach follows the roads
    float reverseSpeedMs = 1.1f;  // about 4 km/h backing under the trailer
    float reverseLookaheadM = 4;  // steering aims this far along the axis behind the hitch
};

// The nearest trailer (tagged "Trailer", with a VehicleTrailer not attached) to `from`, or null.
// Scans every object.
VehicleTrailer* FindNearestFreeTrailer(World& world, const Vector3& from);

// Registers `couple` in the command table (RegisterDriveCommands calls it).
void RegisterCoupleCommand();

}  // namespace boleia
