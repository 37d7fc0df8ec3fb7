// DisableMusic: the background-music switch; the choice is kept under `keySave`.
#pragma once

#include <memory>
#include <string>

#include "platform/audio/audio.h"
#include "platform/render/texture.h"
#include "platform/ui/ui.h"

namespace boleia {

class DisableMusic : public Behaviour {
public:
    Ref<AudioSource> musicSource;
    std::string keySave = "musicStatus";  // int: 1 music on, 0 off; absent means on
    Ref<Button> toggleButton;
    std::shared_ptr<render::Texture> spriteButtonOn, spriteButtonOff;  // shown on the button
    bool isMusicEnabled = true;

    void ToggleMusic();
    void Start() override;

    BOLEIA_FIELDS(DisableMusic, musicSource, keySave, toggleButton, spriteButtonOn, spriteButtonOff,
                  isMusicEnabled)

private:
    void Apply();
};

}  // namespace boleia
