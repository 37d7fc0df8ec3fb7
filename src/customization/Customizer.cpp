// Customizer: install state of the accessories, their models and their keys.
#include "customization/Customizer.h"

#include "core/Prefs.h"

namespace boleia {

// Keeps each accessory's installed flag in step with its model and the store. Start loads the
// flags before showing them; a toggle flips one, refreshes the models and saves them all.
std::string Customizer::Key(int index) const {
    return "CUSTOM_" + id + "_" + std::to_string(index);
}

void Customizer::Start() {
    Carregar();
    AtualizarVisual();
}

void Customizer::Carregar() {
    // Keys go by list position, so reordering accessories reassigns stored choices. A missing key
    // reads as not installed.
    for (size_t i = 0; i < acessorio.size(); ++i)
        acessorio[i].instalado = Prefs().GetInt(Key(int(i)), 0) == 1;
}

void Customizer::AtualizarVisual() {
    for (Acessorio& a : acessorio)
        if (a.acessorio) a.acessorio->SetActive(a.instalado);
}

void Customizer::AlternarAcessorio(int index) {
    if (index < 0 || index >= int(acessorio.size())) return;
    acessorio[size_t(index)].instalado = !acessorio[size_t(index)].instalado;
    AtualizarVisual();
    Salvar();
}

void Customizer::Salvar() {
    for (size_t i = 0; i < acessorio.size(); ++i)
        Prefs().SetInt(Key(int(i)), acessorio[i].instalado ? 1 : 0);
    Prefs().Save();
}

}  // namespace boleia
