// Footsteps: step sounds while the character walks on the ground. A step plays each time the
// walking time since the last one passes step_Distance seconds; running steps come at
// kRunCadence of that interval (the interval itself is never changed, so walking after a run
// sounds as before).
#pragma once

#include <memory>
#include <vector>

#include "character/CharacterControl.h"
#include "platform/audio/audio.h"
#include "platform/core/random.h"

namespace boleia {

class Footsteps : public Behaviour {
public:
    Ref<AudioSource> footstep_sound;
    std::vector<std::shared_ptr<AudioClip>> footstep_clip;
    Ref<CharacterController> characterControl;
    Ref<CharacterControl> control;
    float Volum_min = 0.6f, Volum_max = 1;
    float accumulated_Distance = 0;  // seconds since the last step
    float step_Distance = 0.5f;      // seconds between walking steps
    int stepsPlayed = 0;

    static constexpr float kRunCadence = 0.6f;

    // The interval in force now: step_Distance, or kRunCadence of it while running.
    float StepInterval() const;
    void Start() override;
    void Update() override;
    void Step(float dt);

    BOLEIA_FIELDS(Footsteps, footstep_sound, characterControl, control, Volum_min, Volum_max,
                  accumulated_Distance, step_Distance, stepsPlayed, StepInterval())

private:
    Random random_{20240101};  // its own: steps never shift the world's draws
};

}  // namespace boleia
