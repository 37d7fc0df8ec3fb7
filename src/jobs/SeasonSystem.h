// SeasonSystem: the season of the southern hemisphere from the sky's calendar, and a
// temperature rolled once per part of the day ("Morning", "Afternoon", "Night") from the
// season's range, the region's adjustment and the period's. Each roll is logged.
//
// The map spans several regions: with `cidades` set, the region is the one of the city nearest
// to the player's vehicle (looked up at most once a second), and a change of region rolls anew.
#pragma once

#include <string>
#include <vector>

#include "platform/core/random.h"
#include "platform/core/world.h"
#include "platform/sky/sky.h"

namespace boleia {

class SeasonSystem : public Behaviour {
public:
    enum class Season : int { Summer = 0, Autumn = 1, Winter = 2, Spring = 3 };
    enum class Region : int { North = 0, Northeast = 1, Midwest = 2, Southeast = 3, South = 4 };

    // A city of the map and the region it stands in.
    struct CidadeRegiao {
        std::string nome;
        Vector3 centro{0};
        Region regiao = Region::Southeast;
        BOLEIA_RECORD(nome, centro, regiao)
    };

    Ref<SkyCalendar> skySource;
    Season currentSeason = Season::Summer;
    float currentTemperature = 0;  // °C
    Region currentRegion = Region::North;
    std::string lastUpdatedPeriod;
    std::vector<CidadeRegiao> cidades;  // empty: currentRegion stays as the scene set it
    Ref<Transform> alvo;                // whose nearest city gives the region; the "Truck"

    void Update() override;
    void UpdateSeason();
    void UpdateTemperatureOncePerPeriod();
    void ApplySeasonChanges(const std::string& period);
    void SetTemperature(float min, float max, const std::string& period);

    // The season of a date; false for a month outside 1..12 (the season then stays).
    static bool SeasonOf(int day, int month, Season& out);
    // "Morning" (5 <= hour < 12), "Afternoon" (12 <= hour < 18) or "Night".
    static const char* PeriodOf(int hour);
    static const char* Name(Season season);
    static const char* Name(Region region);
    // "Southeast" -> Region::Southeast; false for a name that is none of the five.
    static bool ParseRegion(const std::string& name, Region& out);
    // The bounds of the roll before the period's adjustment.
    static void Range(Season season, Region region, float& min, float& max);
    static float PeriodAdjustment(const std::string& period);

    BOLEIA_FIELDS(SeasonSystem, skySource, currentSeason, currentTemperature, currentRegion,
                  lastUpdatedPeriod, cidades, alvo)

private:
    void UpdateRegion();
    float regionCheckIn_ = 0;  // seconds until the next look at the nearest city
    // Its own source: the weather must not shift the draws of offers and rides.
    Random sorteio_{0x5EA5011};
};

}  // namespace boleia
