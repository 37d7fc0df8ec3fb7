// Footsteps: a random step sound at a random volume every step interval on the ground.
#include "character/Footsteps.h"

namespace boleia {

// Frame time from Update goes to Step, which adds it up only while the controller is grounded and
// moving sideways, and resets the sum when it passes StepInterval. Start looks up the audio source
// and controller if they were not set.
float Footsteps::StepInterval() const {
    bool running = control && control->isRunning;
    return running ? step_Distance * kRunCadence : step_Distance;
}

void Footsteps::Start() {
    if (!footstep_sound) footstep_sound = GetComponent<AudioSource>();
    if (!characterControl)
        characterControl = gameObject().GetComponentInParent<CharacterController>();
}

void Footsteps::Update() {
    Step(time().deltaTime);
}

void Footsteps::Step(float dt) {
    CharacterController* cc = characterControl.get();
    if (!cc || !cc->isGrounded()) return;
    Vector3 v = cc->velocity();
    // Standing still drops a half-counted step, while being airborne returns above and keeps it.
    if (glm::length(Vector3(v.x, 0, v.z)) < 1e-3f) {
        accumulated_Distance = 0;
        return;
    }
    accumulated_Distance += dt;
    if (accumulated_Distance <= StepInterval()) return;
    accumulated_Distance = 0;
    // Counted before the source and clip check, so silent steps count too.
    ++stepsPlayed;
    AudioSource* source = footstep_sound.get();
    if (!source || footstep_clip.empty()) return;
    Random& rng = random_;
    source->volume = rng.Range(Volum_min, Volum_max);
    source->PlayOneShot(footstep_clip[size_t(rng.Range(0, int(footstep_clip.size())))]);
}

}  // namespace boleia
