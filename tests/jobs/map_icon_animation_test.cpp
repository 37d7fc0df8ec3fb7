// MapIconAnimation: with the defaults a marker floats 0.3 either side of its start, spins at
// 60 degrees per second and its scale swings between 0.9 and 1.1 of the start.
#include "jobs/MapIconAnimation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "support/test_world.h"

namespace boleia {
namespace {

// Steps a world at 0.02 s a frame with one marker and compares its transform with the expected
// motion: the height at each frame, the extremes of height and scale over the whole run, and the
// angle turned in half a second. Both tests take one step before they read anything, since the
// start values are captured by then.
TEST(MapIconAnimation, FloatsSpinsAndPulsesWithinTheDefaults) {
    test::TestWorld tw(0.02f);
    GameObject* marker = tw.world().CreateObject("Marcador");
    marker->transform().SetPosition({10, 2, -5});
    marker->transform().localScale = Vector3(2);
    auto* anim = marker->AddComponent<MapIconAnimation>();
    tw.Step();
    EXPECT_EQ(anim->posInicial, Vector3(10, 2, -5));
    EXPECT_EQ(anim->escalaInicial, Vector3(2));

    float lowY = 1e9f, highY = -1e9f, lowS = 1e9f, highS = -1e9f;
    for (int i = 0; i < 400; ++i) {  // 8 s: several float and pulse periods
        tw.Step();
        Vector3 p = marker->transform().position();
        EXPECT_FLOAT_EQ(p.x, 10);
        EXPECT_FLOAT_EQ(p.z, -5);
        float t = float(tw.world().time().time);
        // The phase comes from the world's total time: at t = 0.5 the sine of 1 is 0.841, so the
        // height should be 2.252.
        EXPECT_NEAR(p.y, 2 + 0.3f * std::sin(t * 2), 1e-4f);
        lowY = std::min(lowY, p.y), highY = std::max(highY, p.y);
        float s = marker->transform().localScale.x;
        lowS = std::min(lowS, s), highS = std::max(highS, s);
    }
    EXPECT_NEAR(lowY, 1.7f, 0.01f);
    EXPECT_NEAR(highY, 2.3f, 0.01f);
    EXPECT_NEAR(lowS, 2 * 0.9f, 0.01f);
    EXPECT_NEAR(highS, 2 * 1.1f, 0.01f);
}

TEST(MapIconAnimation, SpinsAboutTheVerticalAtItsRate) {
    test::TestWorld tw(0.02f);
    GameObject* marker = tw.world().CreateObject("Marcador");
    auto* anim = marker->AddComponent<MapIconAnimation>();
    anim->velocidadeRotacao = 90;
    tw.Step();
    Vector3 before = marker->transform().forward();
    tw.StepSeconds(0.5f);  // 45 degrees
    Vector3 after = marker->transform().forward();
    EXPECT_NEAR(after.y, 0, 1e-4f);
    // Rounding can lift the dot product of two unit vectors just past 1, where acos gives NaN,
    // hence the clamp. The 25 steps turn 1.8 degrees each, so one step too many or too few fails
    // the 1.5 tolerance.
    float angle = glm::degrees(std::acos(std::clamp(glm::dot(before, after), -1.f, 1.f)));
    EXPECT_NEAR(angle, 45, 1.5f);
}

}  // namespace
}  // namespace boleia
