// The world's settings card: the "Duração do dia" slider starts at the stored day length, and
// moving it stores the minutes, sets the sky calendar's rate and updates its readout.
#include <gtest/gtest.h>

#include "content/scenes/Scenes.h"
#include "controls/DayLengthSetting.h"
#include "platform/automation/ref_path.h"
#include "platform/sky/sky.h"
#include "platform/ui/ui.h"
#include "support/test_world.h"

namespace boleia {
namespace {

constexpr const char* kCard = "HudCanvas/PainelAjustes/Cartao/";

template <typename T>
T* Named(test::TestWorld& t, const std::string& path) {
    RefResult r = ResolveRef(t.world(), path);
    EXPECT_TRUE(r.ok()) << path << ": " << r.error;
    return r.object ? r.object->GetComponent<T>() : nullptr;
}

TEST(WorldSettings, TheDayLengthSliderStoresTheMinutesAndSetsTheCalendarsRate) {
    test::TestWorld t;
    t.store().SetFloat(DayLengthSetting::kKey, 12);
    RegisterGameScenes(t.world());
    ASSERT_TRUE(t.world().LoadSceneNow("OFFLINE"));
    t.Step(2);
    auto* slider = Named<Slider>(t, std::string(kCard) + "sliderDuracaoDia");
    auto* readout = Named<Text>(t, std::string(kCard) + "TextoDuracaoDia");
    auto* calendar = t.world().FindObjectOfType<SkyCalendar>(true);
    ASSERT_NE(slider, nullptr);
    ASSERT_NE(readout, nullptr);
    ASSERT_NE(calendar, nullptr);
    EXPECT_FLOAT_EQ(slider->value(), 12) << "it starts at the stored length";
    EXPECT_EQ(readout->text, "12 min");
    EXPECT_FLOAT_EQ(calendar->minutesPerSecond, 2);

    slider->SetValue(48.4f);  // a whole number of minutes
    EXPECT_FLOAT_EQ(slider->value(), 48);
    EXPECT_FLOAT_EQ(calendar->minutesPerSecond, 0.5f);
    EXPECT_EQ(readout->text, "48 min");
    EXPECT_FLOAT_EQ(t.ReopenStore()->GetFloat(DayLengthSetting::kKey, 0), 48);

    slider->SetValue(1000);  // the far end is the longest day the setting keeps
    EXPECT_FLOAT_EQ(calendar->minutesPerSecond, 24 / DayLengthSetting::kMaxMinutes);
    EXPECT_FLOAT_EQ(t.ReopenStore()->GetFloat(DayLengthSetting::kKey, 0),
                    DayLengthSetting::kMaxMinutes);
}

}  // namespace
}  // namespace boleia
