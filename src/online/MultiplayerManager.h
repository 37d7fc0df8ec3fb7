// MultiplayerManager: the room browser. It lists rooms newest first with paging, marks rooms
// of other builds, warns when a newer build is out, and hands the player's choice (host a new
// room or join one) to the online world through the key-value store, then loads the scene at
// build-list position 2, where NimbusRelay creates or joins the room.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "online/OnlineRoom.h"
#include "platform/ui/ui.h"

namespace boleia {

// The options of the last listing, reused for the next page.
struct RoomBrowserQuery : services::client::RoomQuery {
    BOLEIA_RECORD(count, continuationToken)
};
// The last listing answer: its rooms and the continuation of the next page.
struct RoomBrowserResponse {
    std::vector<OnlineRoom> results;
    std::string continuationToken;
    BOLEIA_RECORD(results, continuationToken)
};

class MultiplayerManager : public Behaviour {
public:
    static constexpr int kWorldScene = 2;  // build-list position of the online world
    static constexpr float kNextPageWaitSeconds = 1.2f;
    static constexpr float kNextPageAt = 0.1f;  // scroll position (1 top, 0 bottom)
    static constexpr int kMinNameLength = 2;
    static constexpr int kMaxNameLength = 10;

    Ref<Transform> ContentParent;
    Prefab ServerPanelTemplate;            // carries a ServerPanelManager
    Ref<InputField> ServerName;            // name typed for a new room
    Ref<InputField> PlayerAmount;          // maximum players typed for it
    Ref<GameObject> warning;               // shown when the name is refused
    Ref<GameObject> DesatualizadoMessage;  // shown when a newer build exists
    Ref<ScrollRect> roomScroll;            // the room list; scrolling calls Continue
    Ref<Text> errorMessage;  // the last online failure stored under "error", shown once
    std::vector<OnlineRoom> lobbies;
    std::shared_ptr<RoomBrowserQuery> queryOptions;
    std::shared_ptr<RoomBrowserResponse> response;
    bool refreshing = false;

    void Start() override;
    void Update() override;

    // Initialise the services and sign in when needed; never fails: errors are logged.
    Task<void> InitializeNimbusServices();
    void Refresh();          // the refresh button: the first page
    void Continue(float v);  // the list's scroll position: at most 0.1 loads the next page
    void LoadSalas();        // the next page, after 1.2 s
    void Host();             // the create button
    void Join(const std::string& lobby);

    // The scroll position of the list as 1 (top) to 0 (bottom).
    static float VerticalPosition(const ScrollRect& scroll);

    BOLEIA_FIELDS(MultiplayerManager, ContentParent, ServerPanelTemplate, ServerName, PlayerAmount,
                  warning, DesatualizadoMessage, roomScroll, errorMessage, lobbies, queryOptions,
                  response, refreshing, kWorldScene)

private:
    Routine StartUp();
    Routine RefreshRoutine();
    Routine LoadSalasRoutine();
    void AddPanels(const services::client::RoomQueryResult& page);
    void ShowStoredError();
    float lastScroll_ = 1;
};

}  // namespace boleia
