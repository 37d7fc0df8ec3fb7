// ServerPanelManager: fills one room panel of the browser and joins its room.
#include "online/ServerPanelManager.h"

#include <charconv>

#include "core/Prefs.h"
#include "online/MultiplayerManager.h"
#include "online/NimbusRelay.h"
#include "platform/core/application.h"
#include "platform/core/log.h"

namespace boleia {

namespace {

// Start fills a browser panel from its lobby: name and player count first, then version,
// background colour and fill indicator, which need the room's version data. Join passes the
// lobby's id to the browser only when the room's version string equals this build's. While
// simulate is on, Update redraws the indicator from the preview ratio instead.
void SetTextOf(GameObject* object, const std::string& text) {
    if (!object) return;
    if (Text* t = object->GetComponent<Text>()) t->text = text;
}

std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

// Drops the dots and reads the rest as one integer, so "1.2.3" gives 123.
std::optional<long long> ReadWithoutDots(std::string_view version) {
    std::string digits;
    for (char c : version)
        if (c != '.') digits += c;
    long long value = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The whole text must be a number: "1.2b" stops at the b and gives nothing, as do an empty
    // version and one too large for long long.
    if (ec != std::errc() || end != digits.data() + digits.size() || digits.empty())
        return std::nullopt;
    return value;
}

}  // namespace

std::optional<bool> ServerPanelManager::IsNewerBuild(std::string_view appVersion,
                                                     std::string_view roomVersion) {
    if (Lower(appVersion) == "dev" || Lower(roomVersion) == "dev") return std::nullopt;
    auto app = ReadWithoutDots(appVersion);
    auto room = ReadWithoutDots(roomVersion);
    if (!app || !room) return std::nullopt;
    // For example, application "1.2.3" and room "1.2.4" compare as 123 < 124, so the room is
    // newer.
    return *app < *room;
}

const PlayersIndicator* ServerPanelManager::IndicatorFor(
    const std::vector<PlayersIndicator>& indicators, float ratio) {
    const PlayersIndicator* chosen = nullptr;
    for (const PlayersIndicator& entry : indicators)
        if (entry.min <= ratio && ratio <= entry.max) chosen = &entry;
    return chosen;
}

void ServerPanelManager::ShowIndicator(float ratio) {
    Image* image = Indicator.get();
    const PlayersIndicator* entry = IndicatorFor(Indicators, ratio);
    // A ratio that no range holds leaves the picture and colour as they were.
    if (!image || !entry) return;
    image->texture = entry->img;
    image->color = entry->tint;
}

void ServerPanelManager::Start() {
    if (!lobby) return;
    SetTextOf(ServerName.get(), lobby->name);
    SetTextOf(PlayerCount.get(),
              std::to_string(lobby->MemberCount()) + "/" + std::to_string(lobby->maxPlayers));
    // Name and count are already set by now, so a room without a version still shows them.
    if (!lobby->HasData(NimbusRelay::VERSION_KEY)) {
        Log::Error("[MP] Sala \"" + lobby->name + "\" sem \"VERSION\": só nome e jogadores");
        return;
    }
    std::string roomVersion = lobby->Data(NimbusRelay::VERSION_KEY);
    std::string appVersion = Application::Version();
    if (Text* v = Version.get()) v->text = "v" + roomVersion;
    // The strings are compared exactly, so "1.0" and "1.0.0" count as different builds.
    if (roomVersion != appVersion)
        if (Image* background = gameObject().GetComponent<Image>())
            background->color = {1, 0, 0, 1};
    // Dividing as floats keeps the fraction, so 3 of 4 gives 0.75, and a maximum of 0 gives ratio
    // 0 instead of a division by zero.
    float ratio =
        lobby->maxPlayers > 0 ? float(lobby->MemberCount()) / float(lobby->maxPlayers) : 0;
    Log::Info("[MP] Ocupação da sala " + lobby->name + ": " + std::to_string(ratio));
    ShowIndicator(ratio);
    // Versions that cannot be compared count as not newer, and the stored message is then left
    // alone.
    if (IsNewerBuild(appVersion, roomVersion).value_or(false)) Prefs().SetInt(MESSAGE_KEY, 1);
}

void ServerPanelManager::Update() {
    if (!simulate) return;
    ShowIndicator(PlayerModifier);
    if (lobby) {
        int max = lobby->maxPlayers;
        SetTextOf(PlayerCount.get(), std::to_string(max * max) + "/" + std::to_string(max));
    }
}

void ServerPanelManager::Join() {
    if (!lobby || lobby->Data(NimbusRelay::VERSION_KEY) != Application::Version()) return;
    if (auto* browser = FindObjectOfType<MultiplayerManager>()) browser->Join(lobby->id);
}

}  // namespace boleia
