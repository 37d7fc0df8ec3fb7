// DayLengthSetting: the stored day length turned into the sky calendar's rate.
#include "controls/DayLengthSetting.h"

#include <algorithm>
#include <cmath>

#include "core/Prefs.h"

namespace boleia {

namespace {

float Clamped(float minutes) {
    if (!std::isfinite(minutes)) return DayLengthSetting::kDefaultMinutes;
    return std::clamp(minutes, DayLengthSetting::kMinMinutes, DayLengthSetting::kMaxMinutes);
}

}  // namespace

void DayLengthSetting::Awake() {
    if (!calendar) calendar = GetComponent<SkyCalendar>();
    dayLengthMinutes = Clamped(Prefs().GetFloat(kKey, dayLengthMinutes));
    Apply();
}

void DayLengthSetting::SetDayLength(float minutes) {
    dayLengthMinutes = Clamped(minutes);
    Apply();
    Prefs().SetFloat(kKey, dayLengthMinutes);
    Prefs().Save();
}

void DayLengthSetting::Apply() {
    // A day is 1440 game minutes: over `dayLengthMinutes` x 60 real seconds.
    if (SkyCalendar* cal = calendar.get()) cal->minutesPerSecond = 24 / Clamped(dayLengthMinutes);
}

}  // namespace boleia
