// Player names and the chat: the name cut and its default, tags shown to the others only, chat
// lines named by the server, the own lines green, long messages cut, and rich text that stays
// inside its own line.
#include <algorithm>

#include "platform/ui/rich_text.h"
#include "replication/ChatManager.h"
#include "replication/LocalWalker.h"
#include "replication/PlayerIdentity.h"
#include "replication/PlayerNameUI.h"
#include "replication/PlayerNetworkFollow.h"
#include "replication/sync_fixture.h"

namespace boleia {
namespace {

using test::SyncPair;

// The name tag sits on a child object rather than on the root, so Tag() below has to search the
// children of the object that holds PlayerIdentity.
Prefab PlayerPrefab() {
    return {
        "JogadorTeste", [](GameObject& root) {
            root.AddComponent<net::NetworkObject>();
            root.AddComponent<PlayerIdentity>();
            root.world().CreateObject("Etiqueta", &root.transform())->AddComponent<PlayerNameUI>();
        }};
}

// The builder runs for each copy, so the host's chat and the client's chat have their own display
// and input field. That lets the chat test compare what the two sides show for the same message.
Prefab ChatPrefab() {
    return {"ChatTeste", [](GameObject& root) {
                root.AddComponent<net::NetworkObject>();
                auto* chat = root.AddComponent<ChatManager>();
                chat->chatDisplay = CreateText(&root.transform(), "chatDisplay", "");
                chat->chatInput = CreateInputField(&root.transform(), "chatInput", "");
            }};
}

// Both prefabs are registered on both peers before a test spawns anything, because a peer can
// build its copy of a spawned object only from a prefab it knows. PlayerPrefab() and ChatPrefab()
// return a new value at each call, so the registered prefab and the one a test passes to Spawn
// belong together by name, not by being the same object.
struct Identity : SyncPair {
    void SetUp() override {
        SyncPair::SetUp();
        for (auto* p : Peers()) {
            p->manager->AddNetworkPrefab(PlayerPrefab());
            p->manager->AddNetworkPrefab(ChatPrefab());
        }
    }
    std::string NameOn(net::test::NetPeer& p, uint64_t id) {
        return On<PlayerIdentity>(p, id)->GetPlayerName();
    }
    // Finds the tag on peer p's own copy of the player. The same id gives a different PlayerNameUI
    // on the host and on the client, and they differ in whether they are shown.
    PlayerNameUI* Tag(net::test::NetPeer& p, uint64_t id) {
        return On<PlayerIdentity>(p, id)->gameObject().GetComponentInChildren<PlayerNameUI>(true);
    }
};

// The cut has to fall between letters, not bytes. The 14 letters kept take 28 bytes and the
// fifteenth would end at byte 30, so a cut at byte 29 would leave half a letter and invalid UTF-8.
TEST_F(Identity, NamesAreCutToWholeLettersAndDefaultToJogador) {
    // The client typed no name; the host typed 16 two-byte letters (32 bytes).
    host->t->store().SetString("PLAYER_NAME", "ÁÉÍÓÚÂÊÔÃÕÇÀÜÏÖË");
    // The stored name is set before this spawn, so it is already there when the host's player
    // object starts. The client's store is left without the key, which is what leads to the
    // default name.
    const uint64_t hostPlayer = Spawn(PlayerPrefab(), 0);
    const uint64_t clientPlayer = Spawn(PlayerPrefab(), 1);
    Run(0.3);
    EXPECT_EQ(NameOn(*client, hostPlayer), "ÁÉÍÓÚÂÊÔÃÕÇÀÜÏ") << "the first 14 letters";
    EXPECT_EQ(NameOn(*host, clientPlayer), "Jogador");
    // Tags: every other player's shown with the name, the own one hidden.
    EXPECT_TRUE(Tag(*client, hostPlayer)->shown);
    EXPECT_EQ(Tag(*client, hostPlayer)->text->text, "ÁÉÍÓÚÂÊÔÃÕÇÀÜÏ");
    // The four tag checks cover both players on both peers: a tag is hidden exactly where the
    // viewing peer owns the player.
    EXPECT_FALSE(Tag(*host, hostPlayer)->shown);
    EXPECT_TRUE(Tag(*host, clientPlayer)->shown);
    EXPECT_FALSE(Tag(*client, clientPlayer)->shown);
}

TEST(NameTag, APointInFrontProjectsOnScreenAndOneBehindDoesNot) {
    test::TestWorld t;
    auto* cam = t.world().CreateObject("Camera")->AddComponent<Camera>();
    Vector2 at;
    // The camera stands at the origin looking along +z, so a point straight ahead lands in the
    // middle of the 1280 by 720 screen: 1280 / 2 = 640 and 720 / 2 = 360.
    ASSERT_TRUE(PlayerNameUI::Project(*cam, Vector3(0, 0, 10), {1280, 720}, &at));
    EXPECT_NEAR(at.x, 640, 0.01f);
    EXPECT_NEAR(at.y, 360, 0.01f);
    ASSERT_TRUE(PlayerNameUI::Project(*cam, Vector3(1, 1, 10), {1280, 720}, &at));
    EXPECT_GT(at.x, 640) << "right of the centre";
    EXPECT_LT(at.y, 360) << "above it (y grows downwards)";
    // Dividing by a negative depth would put this point at the centre of the screen too, so the
    // position can't reveal that it lies behind. The return value has to, and callers must check
    // it before using the output.
    EXPECT_FALSE(PlayerNameUI::Project(*cam, Vector3(0, 0, -10), {1280, 720}, &at));
}

// The scale is 15 / distance, held between 0.5 and 1: 20 m gives 0.75, 30 m gives 0.5, and 100 m
// would give 0.15 but stays at 0.5. The alpha falls in a straight line from 1 at 150 m to 0 at 250
// m, so 200 m gives 0.5. The size has therefore stopped changing long before the fade begins.
TEST(NameTag, ShrinksWithDistanceDownToItsSmallestSizeAndFadesBeforeItsLimit) {
    // The tag belongs to no object or world here: LookAt works from the component's own fields and
    // the distance alone.
    PlayerNameUI tag;  // defaults: full size to 15 m, half size at least, fading from 150 m
    struct Case {
        float distance, scale, alpha;
    } cases[] = {{0, 1, 1},      {15, 1, 1},        {30, 0.5f, 1},  {100, 0.5f, 1},
                 {150, 0.5f, 1}, {200, 0.5f, 0.5f}, {250, 0.5f, 0}, {20, 0.75f, 1}};
    for (const Case& c : cases) {
        const PlayerNameUI::Look look = tag.LookAt(c.distance);
        EXPECT_NEAR(look.scale, c.scale, 1e-4f) << c.distance << " m";
        EXPECT_NEAR(look.alpha, c.alpha, 1e-4f) << c.distance << " m";
    }
}

TEST(NameTag, ThreeTrucksInARowShowSmallerTagsFartherAwayAndTheNearestOnTop) {
    test::TestWorld t;
    GameObject* camera = t.world().CreateObject("Camera");
    camera->tag = "MainCamera";
    camera->AddComponent<Camera>();
    // Created nearest first, so the nearest label starts at the bottom of the draw order.
    std::vector<PlayerNameUI*> tags;
    // The distances pick one case each: 10 m is inside the full-size range, 25 m is scaled to
    // about 15 / 25 = 0.6 without fading, and 200 m is at the smallest size and about half faded.
    for (float z : {10.f, 25.f, 200.f}) {
        GameObject* truck = t.world().CreateObject("Caminhao" + std::to_string(int(z)));
        truck->transform().SetPosition(Vector3(0, 2, z));
        auto* tag = t.world()
                        .CreateObject("EtiquetaNome", &truck->transform())
                        ->AddComponent<PlayerNameUI>();
        tag->SetName("Jogador");
        tag->Show(true);
        tags.push_back(tag);
    }
    // The labels are made and updated while the world runs, so sizes, colours and order can be
    // read only after some frames.
    t.Step(6);
    // The text's parent is the label object. It is what gets switched on, resized and ordered
    // among its siblings, while the fade is read from the text's own colour.
    auto label = [](PlayerNameUI* tag) { return &tag->text->transform().parent()->gameObject(); };
    for (PlayerNameUI* tag : tags) ASSERT_TRUE(label(tag)->activeSelf());
    const float near = Rect(*label(tags[0]))->sizeDelta.x, mid = Rect(*label(tags[1]))->sizeDelta.x,
                far = Rect(*label(tags[2]))->sizeDelta.x;
    EXPECT_NEAR(near, PlayerNameUI::kFullSize.x, 0.5f) << "readable close up";
    EXPECT_LT(mid, near);
    EXPECT_NEAR(far, PlayerNameUI::kFullSize.x * tags[2]->minScale, 0.5f);
    EXPECT_LT(tags[2]->text->color.a, tags[1]->text->color.a) << "the far one fades";
    EXPECT_EQ(tags[1]->text->color.a, 1.f);
    // Drawn in the order far, middle, near: each later sibling is nearer.
    EXPECT_LT(label(tags[2])->transform().GetSiblingIndex(),
              label(tags[1])->transform().GetSiblingIndex());
    // Creation order alone would give near, middle, far, the reverse of what is checked here, so
    // these comparisons hold only if the labels are sorted by distance. Later siblings are drawn
    // over earlier ones.
    EXPECT_LT(label(tags[1])->transform().GetSiblingIndex(),
              label(tags[0])->transform().GetSiblingIndex());
}

// The flag for an own line changes two things: the colour, and the name, where "Você" replaces the
// name passed in. Each line ends with a newline, so lines can be appended to the display as they
// are.
TEST(ChatText, LinesAreColouredByWhoSentThem) {
    EXPECT_EQ(ChatManager::ChatLine("oi", "Ana", false), "<color=#FFFFFF>Ana: oi</color>\n");
    EXPECT_EQ(ChatManager::ChatLine("oi", "Ana", true), "<color=#00FF00>Você: oi</color>\n");
}

TEST(ChatText, AMessagesRichTextStaysInsideItsLine) {
    struct Case {
        const char* message;
        const char* contained;
    };
    // Tags left open are closed at the end, innermost first, so colour then bold ends with
    // </b></color>. A closing tag without an opening one gets an opening tag put in front, in the
    // line's own colour; otherwise it would end the colour wrapped around the whole line. Text
    // that is no valid tag, such as an unfinished "<color", a spaced "< b >" or an unknown colour
    // name, passes through unchanged and needs no closing.
    const Case cases[] = {
        {"<color=red>vermelho</color> normal", "<color=red>vermelho</color> normal"},
        {"<color=red>sem fim", "<color=red>sem fim</color>"},
        {"<b>negrito", "<b>negrito</b>"},
        {"<color=red><b>dois", "<color=red><b>dois</b></color>"},
        {"fecha</color> demais", "<color=#FFFFFF>fecha</color> demais"},
        {"<color", "<color"},
        {"a < b > c", "a < b > c"},
        {"<color=naoexiste>x", "<color=naoexiste>x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChatManager::ContainRichText(c.message, "#FFFFFF"), c.contained) << c.message;
    // Whatever a message holds, the next line keeps its own colour and is not bold.
    for (const char* bad : {"<color=red>", "<b>", "</color></color>", "<color", "<color=#f00"}) {
        // The second line is an own line, so its green differs from both the first line's white
        // and the parser's white default. A colour that leaks in, or one that is closed too early,
        // would show.
        std::string display =
            ChatManager::ChatLine(bad, "Ana", false) + ChatManager::ChatLine("depois", "Bia", true);
        std::vector<TextRun> runs = ParseRichText(display, Color::White(), false);
        auto it = std::find_if(runs.begin(), runs.end(), [](const TextRun& r) {
            return r.text.find("depois") != std::string::npos;
        });
        // Checked before the iterator is dereferenced: if the first line swallowed the second as
        // part of a tag, no run would hold "depois".
        ASSERT_NE(it, runs.end()) << bad;
        const TextRun& last = *it;
        EXPECT_EQ(last.color, Color(0, 1, 0, 1)) << bad;
        EXPECT_FALSE(last.bold) << bad;
    }
}

TEST_F(Identity, ChatLinesAreNamedByTheServerAndTheOwnLineIsGreen) {
    const uint64_t chat = Spawn(ChatPrefab(), 0);
    // The id isn't needed, but the object is: the server takes the sender's name from it. Without
    // a player object the host would be named by its id, as the client is further down.
    const uint64_t hostPlayer = Spawn(PlayerPrefab(), 0);
    (void)hostPlayer;
    host->world().MakeCurrent();
    auto* hostChat = On<ChatManager>(*host, chat);
    hostChat->chatInput->SetText("Olá, <b>pessoal");
    hostChat->SendChatMessage();
    auto* clientChat = On<ChatManager>(*client, chat);
    // The line reaches the client over the network some steps later, so the test steps both peers
    // until it shows instead of counting frames.
    ASSERT_TRUE(
        net::test::StepAll(Peers(), [&] { return !clientChat->chatDisplay->text.empty(); }));
    // The message's open <b> is closed before the line's </color>, so the tags stay properly
    // nested on both peers.
    EXPECT_EQ(clientChat->chatDisplay->text,
              "<color=#FFFFFF>Jogador: Olá, <b>pessoal</b></color>\n");
    EXPECT_EQ(hostChat->chatDisplay->text, "<color=#00FF00>Você: Olá, <b>pessoal</b></color>\n");
    EXPECT_EQ(hostChat->chatInput->text(), "") << "cleared for the next one";

    // The client has no player object: it is named by its id. Blanks send nothing; a long
    // message is cut on the server.
    client->world().MakeCurrent();
    clientChat->chatInput->SetText("   ");
    clientChat->SendChatMessage();
    EXPECT_EQ(clientChat->chatInput->text(), "   ") << "kept, not sent";
    // Calling the request directly skips the input field and whatever the sending side does with
    // it, so the length limit seen below is the server's own.
    clientChat->SendChatServerRpc(std::string(1000, 'x'));
    ASSERT_TRUE(net::test::StepAll(
        Peers(), [&] { return hostChat->chatDisplay->text.find("ID 1") != std::string::npos; }));
    // The cut applies to the message before it is wrapped: the closing tag and the newline are
    // still there after exactly kMaxMessageBytes letters. The test searches for the line, since
    // the host's display also keeps its earlier one.
    const std::string line =
        "<color=#FFFFFF>ID 1: " + std::string(ChatManager::kMaxMessageBytes, 'x') + "</color>\n";
    EXPECT_NE(hostChat->chatDisplay->text.find(line), std::string::npos);
}

// The visible body is a child of its own, apart from the root that carries the network components.
// Hiding it leaves the root active, so updates still arrive and can show the body again.
Prefab ProxyPrefab() {
    return {"PedestreTeste", [](GameObject& root) {
                root.AddComponent<net::NetworkObject>();
                root.AddComponent<net::OwnerNetworkTransform>();
                GameObject* body = root.world().CreateObject("Corpo", &root.transform());
                auto* animator = root.AddComponent<ProxyAnimator>();
                animator->body = &body->transform();
                auto* f = root.AddComponent<PlayerNetworkFollow>();
                f->visual = body;
                f->animator = animator;
            }};
}

TEST_F(Identity, TheProxyWalkerFollowsTheOwnersWalkerAndHidesWithIt) {
    for (auto* p : Peers()) p->manager->AddNetworkPrefab(ProxyPrefab());
    client->world().MakeCurrent();
    GameObject* walker = client->world().CreateObject("Motorista");
    walker->tag = "Player";
    walker->transform().SetPosition(Vector3(5, 0, 7));
    LocalWalker::Current().walker = walker;
    LocalWalker::Current().currentState = [] { return 2; };  // dancing
    // The walker and its state source are set before this spawn, so the client's copy finds them
    // when it starts. The position then goes from the walker to the client's copy, and from there
    // to the host's copy.
    const uint64_t id = Spawn(ProxyPrefab(), 1);
    auto* theirs = On<PlayerNetworkFollow>(*host, id);
    ASSERT_TRUE(net::test::StepAll(Peers(), [&] {
        return glm::length(theirs->transform().position() - Vector3(5, 0, 7)) < 0.01f;
    }));
    // The owner already sees the real walker, so its own proxy would be drawn on top of it.
    EXPECT_FALSE(On<PlayerNetworkFollow>(*client, id)->visual->activeSelf()) << "the owner's own";
    EXPECT_TRUE(theirs->visual->activeSelf());
    // The state is waited for separately from the position, because the two travel as different
    // values and need not arrive in the same step.
    ASSERT_TRUE(net::test::StepAll(Peers(), [&] { return theirs->animState.Value() == 2; }));
    EXPECT_TRUE(theirs->animator->GetBool("Dance"));
    for (const char* other : {"Idle", "Walk", "Run"})
        EXPECT_FALSE(theirs->animator->GetBool(other));

    walker->SetActive(false);  // gone into the truck
    ASSERT_TRUE(net::test::StepAll(Peers(), [&] { return !theirs->visual->activeSelf(); }));
    walker->SetActive(true);
    ASSERT_TRUE(net::test::StepAll(Peers(), [&] { return theirs->visual->activeSelf(); }));
    // A state without an animation must clear the four flags rather than leave the last one on. It
    // is checked with no step in between, so the replicated state 2 can't set "Dance" again first.
    theirs->ApplyAnimation(7);
    for (const char* p : {"Idle", "Walk", "Dance", "Run"})
        EXPECT_FALSE(theirs->animator->GetBool(p));
    // Current() is reached without going through the fixture, so it is emptied by hand; otherwise
    // it could carry this walker and its state into a later test.
    LocalWalker::Current() = {};
}

TEST(NameTag, FollowsTheCameraOnTheScreenNotJustAnyMainCamera) {
    test::TestWorld t;
    // A driving rig's eye tagged "MainCamera" that looks away, and the camera that draws last.
    GameObject* eye = t.world().CreateObject("MainCamera");
    eye->tag = "MainCamera";
    eye->AddComponent<Camera>();
    // Turned half round, the eye has the truck at z = 20 behind it. If the tag projected through
    // this camera it would be hidden, so the last check separates the two cameras.
    eye->transform().SetRotation(glm::angleAxis(glm::radians(180.f), Vector3(0, 1, 0)));
    GameObject* shown = t.world().CreateObject("CameraVeiculo");
    // The higher depth makes this camera draw after the eye, over its picture, so this is the view
    // the player sees. It has no "MainCamera" tag, so a search by tag would miss it.
    shown->AddComponent<Camera>()->depth = 1;
    GameObject* truck = t.world().CreateObject("Caminhao");
    truck->transform().SetPosition(Vector3(0, 2, 20));
    auto* tag =
        t.world().CreateObject("EtiquetaNome", &truck->transform())->AddComponent<PlayerNameUI>();
    tag->SetName("Dani");
    tag->Show(true);
    t.Step(3);
    EXPECT_EQ(PlayerNameUI::ScreenCamera(t.world()), shown->GetComponent<Camera>());
    EXPECT_TRUE(tag->text->transform().parent()->gameObject().activeSelf()) << "drawn";
}

}  // namespace
}  // namespace boleia
