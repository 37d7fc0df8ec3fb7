// CharacterSkinUIManager: apply and reset of the player's skin address.
#include "customization/CharacterSkinUIManager.h"

#include "core/Prefs.h"
#include "platform/core/log.h"
#include "platform/web/web.h"

namespace boleia {

void CharacterSkinUIManager::Start() {
    if (!target) target = FindObjectOfType<CharacterSkinManager>();
    if (input && Prefs().HasKey(KEY)) input->SetTextWithoutNotify(Prefs().GetString(KEY));
    if (applyBtn) BindClick(applyBtn.get(), this, [](CharacterSkinUIManager& u) { u.Apply(); });
    if (resetBtn) BindClick(resetBtn.get(), this, [](CharacterSkinUIManager& u) { u.ResetSkin(); });
}

void CharacterSkinUIManager::Apply() {
    const std::string text = input ? input->text() : std::string();
    if (text.empty()) return;
    // An address that can never be fetched is not stored: it would come back on every start.
    if (std::string refused = web::CheckAddress(text, web::Limits(world())); !refused.empty()) {
        Log::Warning("[SKIN] endereço recusado: " + refused);
        return;
    }
    if (!target) target = FindObjectOfType<CharacterSkinManager>();
    if (target) target->ApplySkin(text);
    Prefs().SetString(KEY, text);
    Prefs().Save();
    Log::Info("[SKIN] aplicada: " + text);
}

void CharacterSkinUIManager::ResetSkin() {
    Prefs().DeleteKey(KEY);
    Prefs().Save();  // gone for the next start too
    if (!target) target = FindObjectOfType<CharacterSkinManager>();
    if (target) target->ShowOriginal();
    if (input) input->SetTextWithoutNotify("");
    Log::Info("[SKIN] resetada");
}

}  // namespace boleia
