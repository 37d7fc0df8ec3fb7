/*
 * Shows the clock, season and temperature on a label. Start restores the player's choice and
 * Update rebuilds the text each frame while the read-out is on, touching the label only when the
 * words differ.
 */
#include "jobs/LeituraClima.h"

#include <cmath>
#include <cstdio>

#include "core/Prefs.h"

namespace boleia {

const char* LeituraClima::NomeEstacao(SeasonSystem::Season season) {
    switch (season) {
        case SeasonSystem::Season::Summer:
            return "Verão";
        case SeasonSystem::Season::Autumn:
            return "Outono";
        case SeasonSystem::Season::Winter:
            return "Inverno";
        case SeasonSystem::Season::Spring:
            return "Primavera";
    }
    return "";
}

std::string LeituraClima::Texto(int hour, int minute, const SeasonSystem* s) {
    char buffer[96];
    if (!s) {
        std::snprintf(buffer, sizeof buffer, "%02d:%02d", hour, minute);
        return buffer;
    }
    // Rounds to the nearest degree, halves away from zero: 24.5 shows as 25.
    std::snprintf(buffer, sizeof buffer, "%02d:%02d · %s · %d °C", hour, minute,
                  NomeEstacao(s->currentSeason), int(std::lround(s->currentTemperature)));
    return buffer;
}

void LeituraClima::MostrarClima(bool ligado) {
    mostrar = ligado;
    Prefs().SetInt(CHAVE_MOSTRAR, ligado ? 1 : 0);
    // Saved at once, so the choice does not wait for a later save.
    Prefs().Save();
    if (Text* t = texto.get()) t->gameObject().SetActive(ligado);
}

void LeituraClima::Start() {
    // A player who never chose gets the read-out, since the default is 1.
    mostrar = Prefs().GetInt(CHAVE_MOSTRAR, 1) != 0;
    if (Text* t = texto.get()) t->gameObject().SetActive(mostrar);
}

void LeituraClima::Update() {
    Text* t = texto.get();
    SkyCalendar* sky = ceu.get();
    if (!mostrar || !t || !sky) return;
    std::string novo = Texto(sky->hour, sky->minute, estacoes.get());
    // The new string moves into `ultimo_` first, and the label then copies it from there.
    if (novo != ultimo_) t->text = ultimo_ = std::move(novo);
}

}  // namespace boleia
