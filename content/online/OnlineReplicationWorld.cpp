// The online world's spawners, proxy walkers and chat box.
#include "content/online/OnlineReplicationWorld.h"

#include "content/kit/SceneKit.h"
#include "content/kit/UiKit.h"
#include "content/scenes/SpawnPanel.h"
#include "content/vehicles/GameVehicles.h"
#include "core/GameNames.h"
#include "flow/SceneButtons.h"
#include "platform/core/log.h"
#include "platform/net/network_manager.h"
#include "platform/net/network_object.h"
#include "platform/net/network_transform.h"
#include "platform/render/mesh_builder.h"
#include "replication/ChatManager.h"
#include "replication/OnlineSpawners.h"
#include "replication/PlayerIdentity.h"
#include "replication/PlayerNameUI.h"
#include "replication/PlayerNetworkFollow.h"

namespace boleia {

namespace {

// Builds what an online session needs to spawn walkers and vehicles and to chat.
// AddOnlineReplication loads the map and catalog, registers the vehicle and walker templates with
// the network manager, then builds spawn points, city menu, spawners and chat box between
// BeginBuild and EndBuild. The spawner kind decides where vehicle requests come from: a scene
// spawner wired to the city buttons, or the PlayerSpawner that ProxyWalker adds to the walker when
// it is given a catalog. Places, spots and buttons are parallel lists, so one index means the same
// city in all three.
Prefab ProxyWalker(std::shared_ptr<const VehicleCatalogSO> catalog) {
    return {"Pedestre", [catalog](GameObject& root) {
                root.AddComponent<net::NetworkObject>();
                root.AddComponent<net::OwnerNetworkTransform>();
                // The visible parts hang from this child, not from the root, so
                // PlayerNetworkFollow can be given the body as its visual while the network
                // components stay on the root.
                GameObject* body = kit::ChildAtLocal(&root.transform(), "Corpo");
                auto skin = kit::Paint("PedestreRoupa", {0.2f, 0.45f, 0.8f, 1});
                auto face = kit::Paint("PedestrePele", {0.85f, 0.66f, 0.5f, 1});
                kit::AddPart(&body->transform(), "Tronco", MeshBuilder::Cylinder(0.25f, 1.2f),
                             {skin}, {0, 0.6f, 0});
                kit::AddPart(&body->transform(), "Cabeca", MeshBuilder::Box(Vector3(0.3f)), {face},
                             {0, 1.4f, 0});
                auto* animator = root.AddComponent<ProxyAnimator>();
                animator->body = &body->transform();
                auto* follow = root.AddComponent<PlayerNetworkFollow>();
                follow->visual = body;
                follow->animator = animator;
                root.AddComponent<PlayerIdentity>();
                // The tag rides with the body: it goes with it when the walker is hidden.
                kit::ChildAtLocal(&body->transform(), "EtiquetaNome", Vector3(0, 2.1f, 0))
                    ->AddComponent<PlayerNameUI>();
                // The builder holds its own shared pointer to the catalog, so the catalog outlives
                // the function that made the template. With a null catalog the walker has no
                // PlayerSpawner and cannot ask for a vehicle itself.
                if (catalog) root.AddComponent<PlayerSpawner>()->catalog = catalog;
            }};
}

// The ChatManager and its network object sit on the full-size holder, and only the inner panel is
// switched. Closing the chat therefore leaves both components, and the button that reopens it, on
// an active object.
void AddChatBox(World& world, Transform* canvas) {
    GameObject* holder = world.CreateObject("Chat", canvas);
    Rect(*holder)->SetStretch();
    auto* chat = holder->AddComponent<ChatManager>();
    holder->AddComponent<net::NetworkObject>();

    // Beside the minimap, over the road; the button under the minimap's own buttons.
    GameObject* panel =
        kit::PlacePanel(&holder->transform(), "PainelChat", {0.05f, 0.07f, 0.1f, 0.82f}, 14, {0, 0},
                        {280, 140}, {480, 290});
    Transform* p = &panel->transform();
    Transform* content = nullptr;
    ScrollRect* scroll = CreateScrollView(p, "Conversa", &content);
    // The 66 at the bottom leaves room for the input row: 10 of margin, 48 of field and 8 of gap.
    Rect(*scroll)->SetStretch(10, 10, 10, 66);
    Text* display = CreateText(content, "chatDisplay", "", 20, TextAnchor::UpperLeft);
    Rect(*display)->sizeDelta = {440, 40};
    InputField* input = CreateInputField(p, "chatInput", "Escreva uma mensagem...");
    input->characterLimit = int(ChatManager::kMaxMessageBytes);
    // Field and button share the row of the 480 wide panel: the field spans 10 to 340 and the
    // button 350 to 470.
    Rect(*input)->SetAnchored({0, 1}, {10, -10}, {330, 48}, {0, 1});
    Button* send = kit::PlaceButton(p, "sendButton", "Enviar", palette::kBlue, {1, 1}, {-10, -10},
                                    {120, 48}, 22);
    chat->chatInput = input;
    chat->chatDisplay = display;
    chat->scrollRect = scroll;
    chat->sendButton = send;

    Button* toggle = kit::PlaceButton(&holder->transform(), "BtnChat", "Chat", palette::kBlue,
                                      {0, 0}, {24, 424}, {120, 52}, 22);
    // The PanelSwitch lives on the panel, so the click reads the panel's own active state and asks
    // for the opposite; no separate open flag can drift from it.
    BindClick(toggle, panel->AddComponent<PanelSwitch>(),
              [](PanelSwitch& s) { s.Show(!s.gameObject().activeSelf()); });
    panel->SetActive(false);
}

}  // namespace

// Passing no catalog gives the walker without a PlayerSpawner, the same one AddOnlineReplication
// uses for Cidades and Opcoes.
Prefab MakeProxyWalkerTemplate() {
    return ProxyWalker(nullptr);
}

void AddOnlineReplication(World& world, Transform* canvas, OnlineSpawnerKind kind) {
    std::optional<content::MapData> map = content::LoadDefaultMapData();
    std::shared_ptr<VehicleCatalogSO> catalog = content::LoadGameCatalog();
    // Both are checked before anything is registered or created, so a failed load leaves the world
    // untouched, but also without walkers and chat.
    if (!map || !catalog) {
        Log::Error("[SPAWNER] Sem mapa ou catálogo: os spawners online não foram montados");
        return;
    }
    // Every process builds the same templates; the layer finds them by name.
    net::NetworkManager* nm = net::NetworkManager::Singleton();
    // With no network manager the templates go unregistered, yet the scene objects below are still
    // built. Catalog entries without a template are skipped.
    if (nm)
        for (const VehicleEntry& e : catalog->vehicles)
            if (e.template_) nm->AddNetworkPrefab(e.template_);
    // Only Automatico hands over the catalog, since there the walker asks for the vehicle. This
    // same template is registered here and later given to the Spawner, so what is spawned matches
    // what was registered.
    const Prefab walker = ProxyWalker(kind == OnlineSpawnerKind::Automatico ? catalog : nullptr);
    if (nm) nm->AddNetworkPrefab(walker);

    // Pairs with EndBuild on the last line; a return added in between would leave the build open.
    world.BeginBuild();
    std::vector<SpawnPlace> places = SpawnPlacesFor(*map);
    GameObject* points = world.CreateObject("CidadesSpawn");
    std::vector<Transform*> spots;
    for (const SpawnPlace& place : places) {
        GameObject* point = world.CreateObject(place.nome, &points->transform());
        point->transform().SetPositionAndRotation(place.position, place.rotation);
        // The points are tagged only in the kind whose walkers carry a PlayerSpawner; the other
        // two kinds receive their places directly, by position or by transform.
        if (kind == OnlineSpawnerKind::Automatico) point->tag = std::string(names::kSpawner);
        spots.push_back(&point->transform());
    }

    // The city menu (shown once the spawner is live on the network).
    GameObject* menu = world.CreateObject("MenuCidades", canvas);
    menu->layer = kit::kUiLayer;
    Rect(*menu)->SetStretch();
    GameObject* panel = CreatePanel(&menu->transform(), "PainelCidades", palette::kPanel, 18);
    Rect(*panel)->SetAnchored({0.5f, 0.5f}, {0, 0}, {760, 640});
    Text* title = CreateText(&panel->transform(), "Titulo", "Escolha a cidade", 36,
                             TextAnchor::MiddleCenter, palette::kAccent);
    title->bold = true;
    Rect(*title)->SetAnchored({0.5f, 0}, {0, 20}, {700, 56}, {0.5f, 0});
    Text* code = kit::PlaceLabel(&panel->transform(), "txtCode", "", 26, {24, 76}, {400, 40},
                                 TextAnchor::MiddleLeft, palette::kAccent);
    Text* status = kit::PlaceLabel(&panel->transform(), "txtStatus", "", 24, {24, 580}, {712, 40},
                                   TextAnchor::MiddleCenter, palette::kMuted);
    std::vector<Button*> buttons;
    const float w = 340, h = 76, gap = 16, top = 124;
    for (size_t i = 0; i < places.size(); ++i) {
        Button* b = CreateButton(&panel->transform(), "Cidade_" + places[i].nome, places[i].nome,
                                 palette::kBlue, 28);
        // Buttons fill two columns row by row: index 3 is column 1, row 1, at x = 24 + 356 = 380
        // and y = 124 + 92 = 216. Five rows, or ten cities, end at 568, just above the status line
        // at 580; an eleventh city would land on it.
        const int col = int(i) % 2, row = int(i) / 2;
        Rect(*b)->SetAnchored({0, 0}, {24 + float(col) * (w + gap), top + float(row) * (h + gap)},
                              {w, h}, {0, 0});
        buttons.push_back(b);
    }

    // This object exists in all three kinds; in Automatico it carries its NetworkObject and no
    // spawner component.
    GameObject* spawnerObject = world.CreateObject("TruckSpawnerNetworked");
    spawnerObject->AddComponent<net::NetworkObject>();
    // Each option takes its position and rotation by value, the rotation as Euler angles turned
    // from radians into degrees, so later moves of the CidadesSpawn points do not reach it.
    if (kind == OnlineSpawnerKind::Opcoes) {
        auto* simple = spawnerObject->AddComponent<SimpleTruckSpawner>();
        simple->catalog = catalog;
        simple->joinCodeText = code;
        for (size_t i = 0; i < places.size(); ++i)
            simple->spawnOptions.push_back({places[i].nome, places[i].position,
                                            glm::degrees(glm::eulerAngles(places[i].rotation)),
                                            buttons[i]});
        // One request per player: the options lock after it; the menu goes with it.
        auto* menuSwitch = menu->AddComponent<PanelSwitch>();
        // This handler only hides the menu; the request itself is left to the SimpleTruckSpawner,
        // which holds the same button in its option.
        for (Button* b : buttons) BindClick(b, menuSwitch, [](PanelSwitch& m) { m.Show(false); });
    } else if (kind == OnlineSpawnerKind::Cidades) {
        auto* spawner = spawnerObject->AddComponent<TruckSpawnerNetworked>();
        spawner->catalog = catalog;
        spawner->menuCanvas = menu;
        spawner->painelCidades = panel;
        spawner->txtStatus = status;
        spawner->txtCode = code;
        // Unlike the options above, each city keeps a pointer to its spawn point, so the points
        // must live as long as the spawner uses them.
        for (size_t i = 0; i < places.size(); ++i)
            spawner->cidades.push_back({places[i].nome, spots[i], buttons[i]});
    } else {
        // In this kind no city button is wired to a spawner, so the menu would do nothing if it
        // stayed up.
        menu->SetActive(false);  // the walker's PlayerSpawner asks by itself
    }

    GameObject* walkers = world.CreateObject("SpawnerPedestres");
    walkers->AddComponent<net::NetworkObject>();
    walkers->AddComponent<Spawner>()->playerTemplate = walker;

    // The chat is added for every kind, and before EndBuild so that it belongs to the same build
    // as the spawners.
    AddChatBox(world, canvas);
    world.EndBuild();
}

}  // namespace boleia
