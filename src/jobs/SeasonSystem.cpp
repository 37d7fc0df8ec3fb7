/*
 * Keeps the region, season and temperature in step with the vehicle's place and the sky's
 * calendar. Each frame settles region and season first, then rolls a temperature if the part of
 * the day has changed. A change of region also rolls, through the same steps: a range from season
 * and region, a random draw, then the period's adjustment.
 */
#include "jobs/SeasonSystem.h"

#include "core/GameNames.h"
#include "platform/core/log.h"
#include "platform/format/format.h"

namespace boleia {

bool SeasonSystem::SeasonOf(int day, int month, Season& out) {
    if (month < 1 || month > 12) return false;
    const int md = month * 100 + day;  // 321 is 21 March
    // Summer spans the turn of the year, hence the "or": 25 December gives 1225 and 10 January
    // gives 110, and both land here. The later tests can then rely on the value lying between 321
    // and 1220.
    if (md >= 1221 || md <= 320)
        out = Season::Summer;
    else if (md <= 620)
        out = Season::Autumn;
    else if (md <= 922)
        out = Season::Winter;
    else
        out = Season::Spring;
    return true;
}

const char* SeasonSystem::PeriodOf(int hour) {
    if (hour >= 5 && hour < 12) return "Morning";
    if (hour >= 12 && hour < 18) return "Afternoon";
    return "Night";
}

const char* SeasonSystem::Name(Season season) {
    switch (season) {
        case Season::Summer:
            return "Summer";
        case Season::Autumn:
            return "Autumn";
        case Season::Winter:
            return "Winter";
        case Season::Spring:
            return "Spring";
    }
    return "";
}

const char* SeasonSystem::Name(Region region) {
    switch (region) {
        case Region::North:
            return "North";
        case Region::Northeast:
            return "Northeast";
        case Region::Midwest:
            return "Midwest";
        case Region::Southeast:
            return "Southeast";
        case Region::South:
            return "South";
    }
    return "";
}

// The match is exact, capitals included, and `out` keeps its value when nothing matches.
bool SeasonSystem::ParseRegion(const std::string& name, Region& out) {
    for (Region r :
         {Region::North, Region::Northeast, Region::Midwest, Region::Southeast, Region::South})
        if (name == Name(r)) {
            out = r;
            return true;
        }
    return false;
}

void SeasonSystem::Range(Season season, Region region, float& min, float& max) {
    switch (season) {
        case Season::Winter:
            min = 10, max = 20;
            break;
        case Season::Autumn:
        case Season::Spring:
            min = 20, max = 30;
            break;
        case Season::Summer:
            min = 30, max = 40;
            break;
    }
    // Shifts the season's bounds: winter's 10 to 20 becomes 5 to 15 in the South, while summer in
    // the Southeast becomes 28 to 40.
    switch (region) {
        case Region::North:
            min += 5, max += 5;
            break;
        case Region::Northeast:
            min += 3, max += 3;
            break;
        case Region::Midwest:
            break;
        case Region::Southeast:
            min -= 2;
            break;  // cooler mornings, the same hot afternoons
        case Region::South:
            min -= 5, max -= 5;
            break;
    }
}

float SeasonSystem::PeriodAdjustment(const std::string& period) {
    if (period == "Morning") return -3;
    if (period == "Night") return -5;
    // "Afternoon" is the baseline, so it needs no case of its own.
    return 0;
}

void SeasonSystem::Update() {
    UpdateRegion();
    UpdateSeason();
    UpdateTemperatureOncePerPeriod();
}

void SeasonSystem::UpdateSeason() {
    // A month out of range leaves `currentSeason` as it was.
    if (SkyCalendar* sky = skySource.get()) SeasonOf(sky->day, sky->month, currentSeason);
}

void SeasonSystem::UpdateTemperatureOncePerPeriod() {
    SkyCalendar* sky = skySource.get();
    if (!sky) return;
    const std::string period = PeriodOf(sky->hour);
    // A season that changes within a period therefore affects the temperature only at the next
    // roll. The empty initial name differs from every period, so the first frame with a sky rolls.
    if (period == lastUpdatedPeriod) return;
    lastUpdatedPeriod = period;
    ApplySeasonChanges(period);
}

void SeasonSystem::ApplySeasonChanges(const std::string& period) {
    float min = 0, max = 0;
    Range(currentSeason, currentRegion, min, max);
    SetTemperature(min, max, period);
}

void SeasonSystem::SetTemperature(float min, float max, const std::string& period) {
    // The adjustment comes after the draw and can leave the range: a winter night in the South
    // draws from 5 to 15 and ends between 0 and 10.
    currentTemperature = sorteio_.Range(min, max) + PeriodAdjustment(period);
    Log::Info(Format("Temperatura Atual: {0}°C ({1}, {2}) na região {3}", currentTemperature,
                     Name(currentSeason), period, Name(currentRegion)));
}

void SeasonSystem::UpdateRegion() {
    if (cidades.empty()) return;
    // Starts at zero, so the first frame looks at once.
    regionCheckIn_ -= time().deltaTime;
    if (regionCheckIn_ > 0) return;
    // Reset before the vehicle is looked up, so a missing one is also searched for only once a
    // second.
    regionCheckIn_ = 1;
    if (!alvo)
        if (GameObject* truck = world().FindWithTag(names::kTruck)) alvo = &truck->transform();
    Transform* a = alvo.get();
    if (!a) return;
    const CidadeRegiao* perto = nullptr;
    float melhor = 0;
    for (const CidadeRegiao& c : cidades) {
        const float d = glm::distance(c.centro, a->position());
        // The strict comparison lets the earlier city in the list win a tie.
        if (!perto || d < melhor) perto = &c, melhor = d;
    }
    if (!perto || perto->regiao == currentRegion) return;
    // Stored before the roll, which reads it. UpdateSeason has not run yet in this frame, so a
    // roll from here uses the season already held.
    currentRegion = perto->regiao;
    // A new region on the first frame is rolled by the period check that follows.
    if (!lastUpdatedPeriod.empty()) ApplySeasonChanges(lastUpdatedPeriod);
}

}  // namespace boleia
