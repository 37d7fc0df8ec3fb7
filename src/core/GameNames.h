// Scene names, tags and layers that the game's code relies on.
#pragma once

#include <string>
#include <string_view>

namespace boleia::names {

// Scenes, matched without regard to letter case.
inline constexpr std::string_view kMenuScene = "Menu";
inline constexpr std::string_view kOfflineScene = "OFFLINE";
inline constexpr std::string_view kOnlineScene = "Online";
inline constexpr std::string_view kBootScene = "Boot";

// Tags.
inline constexpr std::string_view kTruck = "Truck";
inline constexpr std::string_view kTrailer = "Trailer";
inline constexpr std::string_view kTraffic = "Traffic";
inline constexpr std::string_view kGhost = "Ghost";
inline constexpr std::string_view kSpawner = "Spawner";
inline constexpr std::string_view kPlayer = "Player";
inline constexpr std::string_view kLoadingScreen = "LoadingScreen";
inline constexpr std::string_view kMultiplayerObj = "MultiplayerObj";
inline constexpr std::string_view kMiniMapRender = "MiniMapRender";
inline constexpr std::string_view kMainCamera = "MainCamera";

// A vehicle's id: its object's name with every "(Clone)" removed and surrounding blanks
// trimmed, i.e. the name of its template. Keys per vehicle are built from it.
std::string VehicleId(std::string_view objectName);

// Is the world's active scene the named one?
bool IsActiveScene(std::string_view name);

// Gives the engine the names it leaves to the game (the player vehicle's tag, kTruck). The
// game's scene list applies them (RegisterGameScenes); tests that reset the engine's settings
// afterwards call it again.
void ApplyToEngine();

}  // namespace boleia::names
