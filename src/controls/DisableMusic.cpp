// DisableMusic: plays or stops the music and shows the matching picture on its button.
#include "controls/DisableMusic.h"

#include "core/Prefs.h"

namespace boleia {

// Keeps one on/off choice for the music. Start takes the stored value if there is one, otherwise
// the field's own, and Apply carries it to the audio source and the button picture; ToggleMusic
// flips, applies and then saves it.
void DisableMusic::Start() {
    if (Prefs().HasKey(keySave)) isMusicEnabled = Prefs().GetInt(keySave, 1) == 1;
    Apply();
}

void DisableMusic::ToggleMusic() {
    isMusicEnabled = !isMusicEnabled;
    Apply();
    Prefs().SetInt(keySave, isMusicEnabled ? 1 : 0);
    Prefs().Save();
}

void DisableMusic::Apply() {
    if (AudioSource* source = musicSource.get()) {
        if (isMusicEnabled)
            source->Play();
        else
            source->Stop();
    }
    if (Button* button = toggleButton.get()) {
        // Falls back to the button's own Image when the target graphic is not one.
        Image* image = dynamic_cast<Image*>(button->targetGraphic.get());
        if (!image) image = button->GetComponent<Image>();
        if (image) image->texture = isMusicEnabled ? spriteButtonOn : spriteButtonOff;
    }
}

}  // namespace boleia
