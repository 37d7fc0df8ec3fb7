// AvisoDadosDanificados: shows the damaged-data notice until the player closes it.
#include "flow/AvisoDadosDanificados.h"

#include "core/Prefs.h"
#include "platform/core/log.h"

namespace boleia {

// Shows the panel if the store holds a damaged copy that hasn't been reported yet. Start doesn't
// mark it as reported; FecharAviso does, so the notice counts as given once the player closes it.
void AvisoDadosDanificados::Start() {
    const Store& store = Prefs();
    const bool tell = store.DamagedCopy().has_value() && !store.DamageReported();
    if (tell) {
        if (Text* text = textoAviso.get()) text->text = mensagem;
        Log::Info("The player was told that their data was damaged; the copy is \"" +
                  store.DamagedCopy()->string() + "\".");
    }
    // Also hides a panel left active in the scene when there is nothing to tell.
    if (GameObject* panel = painelAviso.get()) panel->SetActive(tell);
}

void AvisoDadosDanificados::FecharAviso() {
    Prefs().MarkDamageReported();
    if (GameObject* panel = painelAviso.get()) panel->SetActive(false);
}

}  // namespace boleia
