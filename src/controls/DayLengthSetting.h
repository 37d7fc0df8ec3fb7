// DayLengthSetting: how many real minutes one in-game day lasts (24 by default), kept in the
// store under "DayLengthMinutes" and given to the sky calendar as its rate (24 / minutes game
// minutes per second). Read on Awake; SetDayLength changes, applies and saves it.
#pragma once

#include "platform/core/world.h"
#include "platform/sky/sky.h"

namespace boleia {

class DayLengthSetting : public Behaviour {
public:
    static constexpr const char* kKey = "DayLengthMinutes";  // float
    static constexpr float kDefaultMinutes = 24;
    static constexpr float kMinMinutes = 1, kMaxMinutes = 240;

    Ref<SkyCalendar> calendar;  // empty: the calendar on the same object
    float dayLengthMinutes = kDefaultMinutes;

    // Clamped to 1..240 minutes; stored and saved.
    void SetDayLength(float minutes);
    // Gives the calendar the rate of the current day length.
    void Apply();

    void Awake() override;

    BOLEIA_FIELDS(DayLengthSetting, calendar, dayLengthMinutes)
};

}  // namespace boleia
