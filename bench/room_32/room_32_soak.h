// The soak mode of room_32 (`room_32 --soak S [--players N]`): the room kept full for S seconds
// while players join and leave; see room_32_soak.cpp.
#pragma once

namespace boleia::bench {

// True when the command line asks for the soak.
bool WantsSoak(int argc, char** argv);
// Runs the soak; the process's exit code (0 when every check held).
int RunSoak(int argc, char** argv);

}  // namespace boleia::bench
