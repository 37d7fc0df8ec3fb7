// SkyCalendar: the in-game calendar and the sky that follows it (sun, sky colours, light).
//
// The calendar (day, month, year, hour, minute) runs at `minutesPerSecond` game minutes per
// second of game time (time scale applied); 0 stops it. The sun's path comes from the hour
// and the day of the year at `latitudeDeg` (southern hemisphere by default: high summer sun
// in December, a low northern sun in June). Renderers read the outputs each frame; they are
// recomputed on Awake, every Update and after each Set call.
//
// World axes: +X east, +Y up, +Z north. Intensities are relative to a clear noon (about 1).
#pragma once

#include "platform/core/world.h"

namespace boleia {

class SkyCalendar : public Behaviour {
public:
    // [SECTION] Calendar (live)
    int day = 15;   // 1..days of the month
    int month = 1;  // 1..12
    int year = 2024;
    int hour = 10;   // 0..23
    int minute = 0;  // 0..59
    // Game minutes per game second: 1 makes a day last 24 minutes, 2 twelve (24 / day length
    // in minutes).
    float minutesPerSecond = 1;
    float latitudeDeg = -23.5f;  // São Paulo

    // [SECTION] Outputs (recomputed; read-only for everyone else)
    Vector3 sunDirection{0, 1, 0};    // unit, from the scene towards the sun
    float sunElevationDeg = 90;       // below 0 at night
    Vector3 lightDirection{0, 1, 0};  // towards the main light: the sun by day, the moon by night
    Color lightColor = Color::White();
    float lightIntensity = 1;         // about 1.1 at a high noon sun, 0.10 at midnight (moonlight)
    Color skyColor = Color::White();  // zenith
    Color horizonColor = Color::White();  // horizon, orange around sunrise and sunset
    Color ambientColor = Color::White();
    float ambientIntensity = 0.35f;  // 0.03 at night
    bool isNight = false;            // the sun more than 6 degrees below the horizon

    // [SECTION] Operations
    // False (and nothing changes) for a date that does not exist, e.g. 30 February.
    bool SetDate(int dayOfMonth, int monthOfYear, int yearNumber);
    // False for an hour outside 0..23 or a minute outside 0..59.
    bool SetTime(int hourOfDay, int minuteOfHour);
    // Runs the calendar forward by `gameSeconds` at the current rate (Update does this).
    void Advance(double gameSeconds);
    void Recompute();

    double TimeOfDayHours() const;  // 13.5 at 13:30, with the running seconds
    int DayOfYear() const;          // 1..366
    static int DaysInMonth(int monthOfYear, int yearNumber);  // 0 for an invalid month
    static bool IsLeapYear(int yearNumber);

    void Awake() override { Recompute(); }
    void Update() override;

    BOLEIA_FIELDS(SkyCalendar, day, month, year, hour, minute, minutesPerSecond, latitudeDeg,
                  sunDirection, sunElevationDeg, lightDirection, lightColor, lightIntensity,
                  skyColor, horizonColor, ambientColor, ambientIntensity, isNight)

private:
    double secondsCarry_ = 0;  // game seconds of the current minute already run
};

}  // namespace boleia
