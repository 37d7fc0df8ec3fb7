// FrameRateLimit: the settings panel's frame-rate cap — 30 or 60 frames a second, or free (the
// panel's own target of 1000, no cap in practice). A phone saves battery and heat at 30.
#pragma once

#include "platform/ui/ui.h"

namespace boleia::controls {

class FrameRateLimit : public Behaviour {
public:
    static constexpr const char* kKey = "TargetFrameRate";  // int: 30, 60, or 0 (free)
    static constexpr int kFree = 0;
    static constexpr int kNoCapInPractice = 1000;  // what the panel sets when free

    Ref<Toggle> toggle30, toggle60, toggleLivre;  // one always on
    int targetFrameRate = kFree;                  // the choice: 30, 60 or 0

    // Phones start at 60, desktops free; a stored value other than 30, 60 or 0 reads as that.
    static int DefaultChoice();
    // Applies, stores (flushed) and shows the choice; values other than 30 and 60 mean free.
    void SetTargetFrameRate(int framesPerSecond);

    void Start() override;
    void LateUpdate() override;  // after the graphics settings' own target (1000) is set

    BOLEIA_FIELDS(FrameRateLimit, toggle30, toggle60, toggleLivre, targetFrameRate)

private:
    void Refresh();
    void Bind(Toggle* toggle, int value);
};

}  // namespace boleia::controls
