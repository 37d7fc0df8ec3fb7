// SoundBank: every sound the game plays, synthesized in code on first use and kept for the
// run (about 4 MB in all). Mono at 44.1 kHz unless noted; "loop" clips join seamlessly and
// are meant for AudioSource.loop. Deterministic: the same samples on every run.
#pragma once

#include <memory>

#include "platform/audio/audio.h"

namespace boleia::SoundBank {

// The diesel engine loops are a six-cylinder engine at this speed: play them at pitch
// rpm / kEngineLoopRpm (DieselEngineSound does, with the load cross-fade).
inline constexpr float kEngineLoopRpm = 1000;
std::shared_ptr<AudioClip> DieselEngineIdle();    // loop, 1.2 s: light load, clattery
std::shared_ptr<AudioClip> DieselEngineLoaded();  // loop, 1.2 s: under load, deeper and harder
std::shared_ptr<AudioClip> EngineStart();         // 2.2 s: starter, catch, flare, settle
std::shared_ptr<AudioClip> EngineStop();          // 1.5 s: runs down and shudders
std::shared_ptr<AudioClip> Horn();                // loop, 1 s: two-tone air horn
std::shared_ptr<AudioClip> IndicatorClick();      // 0.09 s relay tick
std::shared_ptr<AudioClip> ReverseBeeper();       // loop, 1 s: 0.5 s beep, 0.5 s pause
std::shared_ptr<AudioClip> TurboWhistle();        // loop, 1 s: pitch it up with boost
std::shared_ptr<AudioClip> AirBrakeHiss();        // 1.1 s release hiss
std::shared_ptr<AudioClip> HandbrakeOn();         // 0.7 s click and short blast
std::shared_ptr<AudioClip> HandbrakeOff();        // 0.9 s click and air rush
std::shared_ptr<AudioClip> EngineBrake();         // loop, 1.2 s at kEngineLoopRpm: exhaust bark
std::shared_ptr<AudioClip> GearGrind();           // 0.7 s
std::shared_ptr<AudioClip> BarrierMotor();        // 2.5 s gate arm motor, start to stop
std::shared_ptr<AudioClip> FuelPump();            // loop, 1 s: pump motor and flow
std::shared_ptr<AudioClip> Siren();               // loop, 2 s wail
inline constexpr int kFootstepVariants = 4;
std::shared_ptr<AudioClip> Footstep(int variant);  // 0.25 s; variant taken modulo 4
std::shared_ptr<AudioClip> Cash();                 // 0.9 s drawer and bell
std::shared_ptr<AudioClip> MusicLoop();            // loop, stereo, 8 s: 4 bars at 120 bpm

}  // namespace boleia::SoundBank
