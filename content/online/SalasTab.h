// The "Salas" tab of the online panel: the MenuRelay room panel — create a room (name, listed or
// private, maximum players), the list of open rooms with their player counts, and join by code.
#pragma once

#include "platform/core/world.h"

namespace boleia {

class MenuRelay;

// Builds the tab's page filling `parent` and puts its MenuRelay on `host` (an object that stays
// active while the online panel is open, so that switching tabs does not stop its work).
GameObject* BuildSalasTab(World& world, Transform& parent, GameObject& host);

// The template of one room row: "TxtNome", "TxtPlayers" and the button "BtnEntrar".
Prefab RoomRowTemplate();

}  // namespace boleia
