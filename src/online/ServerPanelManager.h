// ServerPanelManager: one room of the room browser's list — name, players over maximum, the
// room's build version (red when it is not this build's), a fill indicator, and the join
// button, which does nothing for a room of another build.
#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "online/OnlineRoom.h"
#include "platform/render/texture.h"
#include "platform/ui/ui.h"

namespace boleia {

// The picture the indicator shows while a room's fill ratio lies in [min, max].
struct PlayersIndicator {
    float min = 0;
    float max = 1;
    std::shared_ptr<render::Texture> img;  // the sprite; may be missing
    Color tint = Color::White();           // the indicator's colour with this entry
    BOLEIA_RECORD(min, max, img, tint)
};

class ServerPanelManager : public Behaviour {
public:
    Ref<GameObject> ServerName;   // object with a Text
    Ref<GameObject> PlayerCount;  // object with a Text
    Ref<Text> Version;
    Ref<Image> Indicator;
    std::vector<PlayersIndicator> Indicators;
    bool simulate = false;              // preview: the indicator follows PlayerModifier
    float PlayerModifier = 0;           // preview fill ratio
    std::shared_ptr<OnlineRoom> lobby;  // set by the browser when it makes the panel

    static constexpr const char* MESSAGE_KEY = "message";

    void Start() override;
    void Update() override;
    void Join();  // the panel's button

    // The last entry of `indicators` whose range holds `ratio`, or null.
    static const PlayersIndicator* IndicatorFor(const std::vector<PlayersIndicator>& indicators,
                                                float ratio);
    // Whether a room of `roomVersion` was made by a newer build than `appVersion`: the dots
    // removed, both read as integers, the application's smaller. Empty when either is "dev"
    // (any case) or does not read as an integer.
    static std::optional<bool> IsNewerBuild(std::string_view appVersion,
                                            std::string_view roomVersion);

    BOLEIA_FIELDS(ServerPanelManager, ServerName, PlayerCount, Version, Indicator, Indicators,
                  simulate, PlayerModifier, lobby, MESSAGE_KEY)

private:
    void ShowIndicator(float ratio);
};

}  // namespace boleia
