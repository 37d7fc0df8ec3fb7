// SessionKeeper: the one object that carries the room's join code and maximum players from the
// menu into the online world, and marks the hosted room ready once the host's online world has
// loaded (which is what makes it listable in the room panel).
#pragma once

#include <string>

#include "platform/core/world.h"

namespace boleia {

class SessionKeeper : public Behaviour {
public:
    static inline Ref<SessionKeeper> Instance;  // the one live keeper, or none

    std::string joinCode;  // what players pass on: the relay join code, or the room name
    int maxPlayers = 0;    // maximum players of the room

    void SetJoinCode(const std::string& code) { joinCode = code; }

    void Awake() override;
    void OnDestroy() override;

    BOLEIA_FIELDS(SessionKeeper, Instance, joinCode, maxPlayers)

private:
    void OnSceneLoaded(const SceneInfo& scene);
    Routine MarkReady(std::string lobbyId);
    bool primary_ = false;
};

}  // namespace boleia
