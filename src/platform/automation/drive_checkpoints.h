// Drive checkpoints: places on the road where the robot driver stops and deals with something
// before it drives on, as a careful player would — a toll lane with its barrier. The game
// registers a source that lists them; a drive command asks it once, when it plans its path, and
// keeps those its path runs through (within halfWidthM of the position, heading along
// `forward`).
//
// At a checkpoint whose way is shut (isOpen false) the driver stops at `position`; standing
// there, it either calls `act` every frame until the way opens (the "pay" mode: press the pay
// button once the panel is up) or ends the command there (the "stop" mode), so a script can look
// at what the place shows. See `tolls` in drive_commands.h.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/core/world.h"

namespace boleia {

struct DriveCheckpoint {
    std::string name;              // for failures: "Pedagio Imigrantes lane 1"
    Vector3 position{0};           // where to stand: the middle of the zone
    Vector3 forward{0, 0, 1};      // the way through (flat)
    float halfLengthM = 4;         // standing within this of `position` along `forward`
    float halfWidthM = 1.8f;       // a path this close to `position` runs through it
    std::function<bool()> isOpen;  // the way through is clear now
    std::function<void()> act;     // what a careful player does while standing there
};

using DriveCheckpointSource = std::function<void(World&, std::vector<DriveCheckpoint>&)>;

// Replaces the source (one for the process; empty: no checkpoints).
void SetDriveCheckpointSource(DriveCheckpointSource source);
// The checkpoints of `world` that `path` runs through, in the order the path meets them.
std::vector<DriveCheckpoint> CheckpointsOnPath(World& world, const std::vector<Vector3>& path);

}  // namespace boleia
