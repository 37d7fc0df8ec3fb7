// LobbyHeartbeat: keeps the room this process hosts through the room panel alive (a heartbeat
// every 15 s of game time) and deletes it when the component goes away or the game quits. It
// lives in the online world: destroyed with the menu it would delete the room just created.
#pragma once

#include <string>

#include "platform/core/task.h"
#include "platform/core/world.h"

namespace boleia {

class LobbyHeartbeat : public Behaviour {
public:
    // Id of the room hosted by this process through the room panel; "" when none.
    static inline std::string lobbyId;
    static constexpr float kIntervalSeconds = 15;

    float timer = 0;  // seconds until the next heartbeat

    // Deletes the room of `lobbyId` (errors ignored), then clears `lobbyId`.
    static Task<void> DeleteLobby();

    void Update() override;
    void OnApplicationQuit() override;
    void OnDestroy() override;

    BOLEIA_FIELDS(LobbyHeartbeat, lobbyId, timer, kIntervalSeconds)
};

}  // namespace boleia
