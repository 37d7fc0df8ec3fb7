// FrameRateLimit: stores the frame-rate cap and keeps the world's target frame rate on it.
#include "controls/FrameRateLimit.h"

#include "core/Prefs.h"
#include "platform/input/input.h"
#include "platform/render/render_settings.h"

namespace boleia::controls {

namespace {
// Holds one choice, 30, 60 or kFree, and writes it to the world's render settings on every
// LateUpdate. Start reads and shows the stored choice before binding the toggles; a toggle
// switched on goes through SetTargetFrameRate, which applies and stores it.
int Normalised(int v) {
    return v == 30 || v == 60 ? v : FrameRateLimit::kFree;
}
}  // namespace

int FrameRateLimit::DefaultChoice() {
    return kMobileBuild ? 60 : kFree;
}

void FrameRateLimit::Start() {
    int stored = Prefs().GetInt(kKey, DefaultChoice());
    // Unlike Normalised, a bad stored number becomes the platform default: 45 reads as 60 on a
    // phone, not as free.
    targetFrameRate = stored == 30 || stored == 60 || stored == kFree ? stored : DefaultChoice();
    Refresh();
    Bind(toggle30.get(), 30);
    Bind(toggle60.get(), 60);
    Bind(toggleLivre.get(), kFree);
}

void FrameRateLimit::LateUpdate() {
    // Free is held as 0 but passed on as 1000, so the render settings never receive 0 from here.
    RenderSettings::Of(world()).targetFrameRate =
        targetFrameRate > 0 ? targetFrameRate : kNoCapInPractice;
}

void FrameRateLimit::SetTargetFrameRate(int framesPerSecond) {
    targetFrameRate = Normalised(framesPerSecond);
    Refresh();
    // Called directly so the new cap holds at once, without waiting for the frame's own
    // LateUpdate.
    LateUpdate();
    Prefs().SetInt(kKey, targetFrameRate);
    Prefs().Save();
}

void FrameRateLimit::Refresh() {
    if (Toggle* t = toggle30.get()) t->SetIsOnWithoutNotify(targetFrameRate == 30);
    if (Toggle* t = toggle60.get()) t->SetIsOnWithoutNotify(targetFrameRate == 60);
    if (Toggle* t = toggleLivre.get()) t->SetIsOnWithoutNotify(targetFrameRate == kFree);
}

void FrameRateLimit::Bind(Toggle* toggle, int value) {
    if (!toggle) return;
    toggle->onValueChanged.Clear();
    Ref<Toggle> self = toggle;
    toggle->onValueChanged.Subscribe(this, [this, self, value](bool isOn) {
        if (isOn)
            SetTargetFrameRate(value);
        else if (Toggle* t = self.get())
            t->SetIsOnWithoutNotify(true);  // one choice is always on
    });
}

}  // namespace boleia::controls
