#include "content/freight/ClimateHud.h"

#include "content/kit/UiKit.h"
#include "content/map/MapBuilder.h"
#include "content/map/MapData.h"
#include "core/Prefs.h"
#include "platform/core/log.h"

namespace boleia::content {

SeasonSystem* AddSeasonSystem(World& world, Transform* canvas, Transform* settingsCard) {
    GameObject* sky = world.Find(kSkyName);
    auto* calendar = sky ? sky->GetComponent<SkyCalendar>() : nullptr;
    auto* estacoes = world.CreateObject("Estacoes")->AddComponent<SeasonSystem>();
    estacoes->skySource = calendar;
    estacoes->currentRegion = SeasonSystem::Region::Southeast;  // São Paulo, where play starts
    if (std::optional<MapData> map = LoadDefaultMapData())
        for (const CityData& c : map->cities) {
            SeasonSystem::CidadeRegiao cidade{c.name, c.center, SeasonSystem::Region::Southeast};
            if (!SeasonSystem::ParseRegion(c.region, cidade.regiao))
                Log::Warning("[CLIMA] " + c.name + ": região desconhecida \"" + c.region + "\"");
            estacoes->cidades.push_back(std::move(cidade));
        }

    // Under the minimap, clear of the job panel at the top and the controls below.
    Text* texto = kit::PlaceLabel(canvas, "LeituraClima", "", 18, {24, 390}, {240, 24},
                                  TextAnchor::MiddleLeft, palette::kMuted);
    // The behaviour hides the text, so it lives beside it on a holder that stays active.
    auto* leitura =
        world.CreateObject("LeituraClimaControle", canvas)->AddComponent<LeituraClima>();
    leitura->estacoes = estacoes;
    leitura->ceu = calendar;
    leitura->texto = texto;
    if (settingsCard) {
        // In the card's right column, under the way back to the menu.
        Toggle* toggle = kit::PlaceToggle(settingsCard, "ToggleClima", "Hora e clima no painel",
                                          {836, 376}, {292, 64});
        toggle->isOn = Prefs().GetInt(LeituraClima::CHAVE_MOSTRAR, 1) != 0;
        toggle->onValueChanged.Subscribe(leitura, [ref = Ref<LeituraClima>(leitura)](bool on) {
            if (LeituraClima* l = ref.get()) l->MostrarClima(on);
        });
    }
    return estacoes;
}

}  // namespace boleia::content
