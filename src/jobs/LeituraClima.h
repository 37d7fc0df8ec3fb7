// LeituraClima: the driving HUD's small read-out of the clock, the season and the temperature
// ("14:05 · Verão · 31 °C"), from the sky's calendar and the SeasonSystem. The player turns it
// off and on with "MOSTRAR_CLIMA" (int, 1 by default): MostrarClima writes it.
#pragma once

#include <string>

#include "jobs/SeasonSystem.h"
#include "platform/ui/ui.h"

namespace boleia {

class LeituraClima : public Behaviour {
public:
    static constexpr const char* CHAVE_MOSTRAR = "MOSTRAR_CLIMA";

    Ref<SeasonSystem> estacoes;
    Ref<SkyCalendar> ceu;
    Ref<Text> texto;
    bool mostrar = true;

    static const char* NomeEstacao(SeasonSystem::Season season);  // "Verão", "Outono"...
    // The read-out's text; without a season system only the clock.
    static std::string Texto(int hour, int minute, const SeasonSystem* estacoes);
    void MostrarClima(bool ligado);  // saves the choice

    void Start() override;
    void Update() override;

    BOLEIA_FIELDS(LeituraClima, estacoes, ceu, texto, mostrar)

private:
    std::string ultimo_;
};

}  // namespace boleia
