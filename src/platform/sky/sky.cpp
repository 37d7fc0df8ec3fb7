// The sky calendar: running the date and hour, the sun's path and the light it gives.
#include "platform/sky/sky.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace boleia {

namespace {

constexpr double kDegToRad = std::numbers::pi / 180.0;

float Smooth(float edge0, float edge1, float x) {
    float t = std::clamp((x - edge0) / (edge1 - edge0), 0.f, 1.f);
    return t * t * (3 - 2 * t);
}

Color Mix(const Color& a, const Color& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
            a.a + (b.a - a.a) * t};
}

// Palette, linear RGB.
constexpr Color kNoonSun{1.0f, 0.96f, 0.90f}, kLowSun{1.0f, 0.55f, 0.30f},
    kMoon{0.55f, 0.62f, 0.85f};
constexpr Color kDaySky{0.30f, 0.55f, 0.92f}, kDuskSky{0.25f, 0.22f, 0.42f},
    kNightSky{0.010f, 0.012f, 0.030f};
constexpr Color kDayHorizon{0.70f, 0.82f, 0.95f}, kDuskHorizon{0.98f, 0.55f, 0.30f},
    kNightHorizon{0.020f, 0.025f, 0.050f};

// Moonlight: a tenth of the sun; with the renderer's night exposure (the eye's adaptation) it
// lets the road and its markings read a few metres ahead without headlights.
constexpr float kMoonIntensity = 0.10f;
constexpr float kNightAmbient = 0.03f, kDayAmbient = 0.35f;

}  // namespace

bool SkyCalendar::IsLeapYear(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int SkyCalendar::DaysInMonth(int m, int y) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m < 1 || m > 12) return 0;
    return m == 2 && IsLeapYear(y) ? 29 : kDays[m - 1];
}

bool SkyCalendar::SetDate(int d, int m, int y) {
    if (d < 1 || d > DaysInMonth(m, y)) return false;
    day = d, month = m, year = y;
    Recompute();
    return true;
}

bool SkyCalendar::SetTime(int h, int min) {
    if (h < 0 || h > 23 || min < 0 || min > 59) return false;
    hour = h, minute = min;
    secondsCarry_ = 0;
    Recompute();
    return true;
}

int SkyCalendar::DayOfYear() const {
    int n = 0;
    for (int m = 1; m < std::clamp(month, 1, 13); ++m) n += DaysInMonth(m, year);
    return n + std::max(1, day);
}

double SkyCalendar::TimeOfDayHours() const {
    return hour + minute / 60.0 + secondsCarry_ / 3600.0;
}

void SkyCalendar::Update() {
    Advance(time().deltaTime);
    Recompute();
}

void SkyCalendar::Advance(double gameSeconds) {
    if (gameSeconds <= 0 || minutesPerSecond <= 0) return;
    // Fields set from outside may be out of range; bring them back before counting on them.
    month = std::clamp(month, 1, 12);
    day = std::clamp(day, 1, DaysInMonth(month, year));
    hour = std::clamp(hour, 0, 23);
    minute = std::clamp(minute, 0, 59);

    secondsCarry_ += gameSeconds * double(minutesPerSecond) * 60.0;  // calendar seconds
    long long wholeMinutes = (long long)(secondsCarry_ / 60.0);
    secondsCarry_ -= double(wholeMinutes) * 60.0;
    long long total = minute + wholeMinutes;
    minute = int(total % 60);
    total = hour + total / 60;
    hour = int(total % 24);
    long long days = total / 24;
    while (days > 0) {
        int left = DaysInMonth(month, year) - day;  // days still to come in this month
        if (days <= left) {
            day += int(days);
            break;
        }
        days -= left + 1;
        day = 1;
        if (++month > 12) month = 1, ++year;
    }
}

void SkyCalendar::Recompute() {
    // Sun position: declination from the day of the year, hour angle from the clock.
    double decl = -23.44 * kDegToRad * std::cos(2 * std::numbers::pi * (DayOfYear() + 10) / 365.0);
    double lat = std::clamp(double(latitudeDeg), -90.0, 90.0) * kDegToRad;
    double hourAngle = 15.0 * (TimeOfDayHours() - 12.0) * kDegToRad;
    double east = -std::cos(decl) * std::sin(hourAngle);
    double north =
        std::cos(lat) * std::sin(decl) - std::sin(lat) * std::cos(decl) * std::cos(hourAngle);
    double up =
        std::sin(lat) * std::sin(decl) + std::cos(lat) * std::cos(decl) * std::cos(hourAngle);
    sunDirection = glm::normalize(Vector3(float(east), float(up), float(north)));
    sunElevationDeg = float(std::asin(std::clamp(up, -1.0, 1.0)) / kDegToRad);

    const float el = sunElevationDeg;
    const float daylight = Smooth(-6, 10, el);  // 0 at night, 1 once the sun is up
    const float dusk = std::clamp(1 - std::abs(el - 2) / 10, 0.f, 1.f);  // peaks at sunset
    isNight = el < -6;

    // Main light: the sun, or a moon opposite it (kept well above the horizon) at night.
    if (el > -4) {
        lightDirection = sunDirection;
    } else {
        Vector3 moon = -sunDirection;
        moon.y = std::max(moon.y, 0.5f);
        lightDirection = glm::normalize(moon);
    }
    float sunStrength = 0.3f + 0.8f * Smooth(0, 45, el);
    lightIntensity = kMoonIntensity + (sunStrength - kMoonIntensity) * daylight;
    Color sunTint = Mix(kLowSun, kNoonSun, Smooth(2, 30, el));
    lightColor = Mix(kMoon, sunTint, daylight);

    skyColor = Mix(Mix(kNightSky, kDaySky, daylight), kDuskSky, dusk * 0.6f);
    horizonColor = Mix(Mix(kNightHorizon, kDayHorizon, daylight), kDuskHorizon, dusk);
    ambientColor = Mix(skyColor, horizonColor, 0.5f);
    ambientIntensity = kNightAmbient + (kDayAmbient - kNightAmbient) * daylight;
}

}  // namespace boleia
