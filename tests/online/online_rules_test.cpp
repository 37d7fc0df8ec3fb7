// The room panels' rules as tables: relay connections for a requested maximum, the build
// comparison of the browser, its fill indicators, the join-by-name panel's slider rounding and
// list filter, and join codes as typed.
#include <gtest/gtest.h>

#include "online/OnlinePanel.h"
#include "online/RelayNetManager.h"
#include "online/RelaySimpleUI.h"
#include "online/ServerPanelManager.h"

namespace boleia {
namespace {

// Requests below 2 rise to 2 and those above 12 drop to 12, negative ones included; values from 2
// to 12 pass unchanged.
TEST(RelayNetManagerRules, ConnectionsAreClampedToTwoThroughTwelve) {
    const std::pair<int, int> cases[] = {{-3, 2}, {1, 2},   {2, 2},  {3, 3},
                                         {8, 8},  {12, 12}, {40, 12}};
    for (auto [asked, allocated] : cases)
        EXPECT_EQ(RelayNetManager::ConnectionsFor(asked), allocated) << "asked " << asked;
}

// The result has three states: true when the room's build is newer, false when it is the same or
// older, and nullopt when the two can't be compared. Code that tests the optional itself would
// take false for a yes.
TEST(ServerPanelManagerRules, NewerBuildComparesVersionsWithoutTheirDots) {
    struct Case {
        const char* app;
        const char* room;
        std::optional<bool> newer;
    };
    // Each version is read as one integer once its dots are gone, so 1.2.0 against 1.1.9 is 120
    // against 119. A version with fewer digits can therefore rank lower than its parts suggest.
    const Case cases[] = {
        {"1.0.9", "1.1.0", true},   // 109 < 110
        {"1.10", "1.9.9", true},    // 110 < 199: the dots go, not the places
        {"1.1.0", "1.1.0", false},  // same build
        {"1.2.0", "1.1.9", false},  // the application is newer
        {"dev", "9.9.9", std::nullopt},
        {"1.0.0", "DeV", std::nullopt},         // "dev" in any case never raises the notice
        {"1.0.0", "1.0.0-beta", std::nullopt},  // not an integer without its dots
        {"1.0.0", "", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ServerPanelManager::IsNewerBuild(c.app, c.room), c.newer)
            << c.app << " against " << c.room;
}

// Both ends of a range are inclusive, so 0.5 fits both entries and the later one is chosen.
// Reordering the list would change the result on a border.
TEST(ServerPanelManagerRules, TheLastMatchingIndicatorWinsOnABorder) {
    std::vector<PlayersIndicator> indicators = {
        {0, 0.5f, nullptr, Color{0, 1, 0, 1}},
        {0.5f, 1, nullptr, Color{1, 0, 0, 1}},
    };
    // The result is compared by address: it points into the vector passed in and is valid only as
    // long as that vector's elements stay in place.
    EXPECT_EQ(ServerPanelManager::IndicatorFor(indicators, 0.25f), &indicators[0]);
    EXPECT_EQ(ServerPanelManager::IndicatorFor(indicators, 0.5f), &indicators[1]);
    EXPECT_EQ(ServerPanelManager::IndicatorFor(indicators, 1.0f), &indicators[1]);
    // A fill outside the ranges gives null, which a caller has to handle.
    EXPECT_EQ(ServerPanelManager::IndicatorFor(indicators, 1.5f), nullptr);
}

TEST(OnlinePanelRules, SliderValueRoundsHalvesToEven) {
    const std::pair<float, int> cases[] = {{2, 2}, {2.5f, 2}, {3.5f, 4}, {7.4f, 7}, {11.6f, 12}};
    for (auto [value, players] : cases)
        EXPECT_EQ(OnlinePanel::MaxPlayersFrom(value), players) << value;
}

TEST(OnlinePanelRules, ListsOnlyVisibleRoomsWithAFreePlaceAndAJoinCode) {
    // Members are default-constructed, since these cases depend on how many there are and not on
    // who they are.
    auto room = [](int members, int max, std::map<std::string, std::string> data) {
        OnlineRoom r;
        r.name = "Sala";
        r.maxPlayers = max;
        r.members.resize(size_t(members));
        for (auto& [k, v] : data) r.data[k] = {v};
        return r;
    };
    struct Case {
        const char* what;
        OnlineRoom room;
        bool listed;
    };
    // The second case has no "hidden" entry and is still listed, so a missing entry counts as
    // visible; only the value "1" is shown to hide a room.
    const Case cases[] = {
        {"open", room(1, 4, {{"joinCode", "ABC234"}, {"hidden", "0"}}), true},
        {"a MenuRelay room", room(1, 8, {{"joinCode", "ABC234"}, {"ready", "1"}}), true},
        {"hidden", room(1, 4, {{"joinCode", "ABC234"}, {"hidden", "1"}}), false},
        {"no members: its host left", room(0, 4, {{"joinCode", "ABC234"}}), false},
        {"full", room(4, 4, {{"joinCode", "ABC234"}}), false},
        {"no join code yet", room(1, 4, {{"hidden", "0"}}), false},
    };
    for (const Case& c : cases) EXPECT_EQ(OnlinePanel::IsListed(c.room), c.listed) << c.what;
    EXPECT_EQ(OnlinePanel::RowText(room(2, 6, {})), "Sala (2/6)");
}

// Blanks are dropped inside the code as well as around it, and so is a hyphen. Empty input stays
// empty, so a caller still has to deal with an empty code.
TEST(RelaySimpleUIRules, JoinCodesLoseBlanksAndTakeUpperCase) {
    const std::pair<const char*, const char*> cases[] = {{"ABC234", "ABC234"},
                                                         {"  abc234\n", "ABC234"},
                                                         {"ab c2 34", "ABC234"},
                                                         {"ABC-234", "ABC234"},
                                                         {"", ""}};
    for (auto [typed, code] : cases) EXPECT_EQ(NormalizeJoinCode(typed), code) << typed;
}

}  // namespace
}  // namespace boleia
