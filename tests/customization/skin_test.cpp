// Character skins: the stored address on the player's own models, the skin panel, and the
// replicated text cut to 509 bytes while the truck's driver gets the whole address.
#include <gtest/gtest.h>

#include "customization/CharacterSkinSync.h"
#include "customization/CharacterSkinUIManager.h"
#include "customization/TruckDriverSkinSync.h"
#include "platform/core/log.h"
#include "platform/net/net_fixture.h"
#include "support/picture_server.h"
#include "support/test_world.h"

namespace boleia {
namespace {

// Follows a skin address from the store or the panel through the download to the material on the
// renderer, and from the store into the network text. BuildModel makes the same small character
// for the local tests and for the network prefab. The tests detect a skin by comparing material
// pointers: the renderer starts with the original material and wears a different one once the
// picture is applied. This struct keeps the original alive for that comparison, along with the
// manager and renderer it belongs to.
struct Model {
    CharacterSkinManager* skin;
    MeshRenderer* body;
    std::shared_ptr<Material> original;
};

// The renderer and the manager's originalMaterial share one material object, so "not skinned" can
// be tested as pointer equality. The fields are filled in after AddComponent, so callers run this
// inside a build block or a prefab builder.
Model BuildModel(World& w, GameObject* root, bool loadFromStore) {
    GameObject* corpo = w.CreateObject("Corpo", &root->transform());
    auto* r = corpo->AddComponent<MeshRenderer>();
    auto m = Material::Create();
    m->name = "Pele";
    r->sharedMaterials = {m};
    auto* skin = root->AddComponent<CharacterSkinManager>();
    skin->targetRenderer = r;
    skin->originalMaterial = m;
    skin->loadFromStore = loadFromStore;
    return {skin, r, m};
}

class SkinTest : public ::testing::Test {
protected:
    test::TestWorld t;
    test::PictureServer server;

    // Assembles the model between BeginBuild and EndBuild so that its fields are set before the
    // component starts, then steps once to let it start.
    Model Spawn(bool loadFromStore) {
        World& w = t.world();
        w.BeginBuild();
        Model m = BuildModel(w, w.CreateObject("Motorista"), loadFromStore);
        w.EndBuild();
        t.Step();
        return m;
    }
    // Steps until the renderer's material is no longer the original one. The picture comes from a
    // server, so the number of steps needed is not fixed.
    bool WaitSkinned(const Model& m) {
        return test::StepUntilReal(t, [&] { return m.body->sharedMaterial() != m.original.get(); });
    }
};

TEST_F(SkinTest, NothingStoredMeansNothingDownloaded) {
    Model m = Spawn(true);
    t.Step(20);
    // A download that must not happen cannot be waited for, so the test runs a fixed number of
    // steps and then reads the counter.
    EXPECT_EQ(m.skin->downloadsStarted, 0);
    EXPECT_EQ(m.body->sharedMaterial(), m.original.get());
    EXPECT_EQ(m.skin->GetSkin(), "");
}

TEST_F(SkinTest, OutsideTheOnlineWorldEveryModelWearsTheStoredSkin) {
    t.store().SetString("PLAYER_SKIN", server.Url("/pic.png"));
    Model m = Spawn(false);  // forced on: this scene is not "Online"
    EXPECT_TRUE(m.skin->loadFromStore);
    ASSERT_TRUE(WaitSkinned(m));
    EXPECT_EQ(m.skin->GetSkin(), server.Url("/pic.png"));
    EXPECT_TRUE(m.skin->runtimeMaterial->GetTexture("_MainTex"));
    EXPECT_EQ(m.original->GetTexture("_MainTex").texture, nullptr);  // the original is kept
}

TEST_F(SkinTest, InTheOnlineWorldTheTemplateDecides) {
    t.store().SetString("PLAYER_SKIN", server.Url("/pic.png"));
    t.world().RegisterScene("Online", [](World&) {});
    // The scene is registered as "Online" but loaded as "online", so the result also depends on
    // the name matching regardless of case.
    t.world().LoadSceneNow("online");
    Model other = Spawn(false);
    t.Step(30);
    EXPECT_FALSE(other.skin->loadFromStore);
    EXPECT_EQ(other.skin->downloadsStarted, 0);
}

TEST_F(SkinTest, APanelAppliesStoresAndResetsForTheNextStartToo) {
    Model m = Spawn(false);
    World& w = t.world();
    GameObject* panel = w.CreateObject("PainelSkin");
    auto* ui = panel->AddComponent<CharacterSkinUIManager>();
    ui->input = CreateInputField(&panel->transform(), "input", "");
    ui->applyBtn = CreateButton(&panel->transform(), "applyBtn", "Aplicar");
    ui->resetBtn = CreateButton(&panel->transform(), "resetBtn", "Restaurar");
    t.Step();
    // The test never assigns target: the panel has to find the one skin manager in the world by
    // itself.
    EXPECT_EQ(ui->target.get(), m.skin);
    ui->applyBtn->Press();  // empty: nothing
    EXPECT_FALSE(t.store().HasKey("PLAYER_SKIN"));
    ui->input->SetText("file:///etc/passwd");
    ui->applyBtn->Press();
    EXPECT_FALSE(t.store().HasKey("PLAYER_SKIN"));
    // The log line shows that the address was refused for its scheme, and not skipped silently
    // like the empty text above.
    EXPECT_TRUE(Log::Contains("[SKIN] endereço recusado: endereço não é http:// nem https://"));
    ui->input->SetText(server.Url("/pic.png"));
    ui->applyBtn->Press();
    EXPECT_TRUE(Log::Contains("[SKIN] aplicada: " + server.Url("/pic.png")));
    // Reading through a reopened store shows that the address was really saved and is not just
    // held in memory.
    EXPECT_EQ(t.ReopenStore()->GetString("PLAYER_SKIN"), server.Url("/pic.png"));
    ASSERT_TRUE(WaitSkinned(m));
    ui->resetBtn->Press();
    EXPECT_TRUE(Log::Contains("[SKIN] resetada"));
    EXPECT_EQ(m.body->sharedMaterial(), m.original.get());
    EXPECT_EQ(ui->input->text(), "");
    EXPECT_TRUE(m.skin->runtimeMaterial);  // kept with its address
    // After a reset GetSkin still returns the last address although the original material is back,
    // so it does not tell what the model is wearing.
    EXPECT_EQ(m.skin->GetSkin(), server.Url("/pic.png"));
    EXPECT_FALSE(t.ReopenStore()->HasKey("PLAYER_SKIN"));  // no skin after a restart
}

TEST_F(SkinTest, AFailedDownloadChangesNothingAndSaysNothing) {
    Model m = Spawn(false);
    Log::Clear();
    m.skin->ApplySkin(server.Url("/text"));
    test::StepUntilReal(t, [&] { return server.Hits("/text") > 0; });
    // The hit proves only that the request reached the server. The extra steps give the reply time
    // to be handled before the material is checked.
    t.Step(30);
    EXPECT_EQ(m.body->sharedMaterial(), m.original.get());
    EXPECT_FALSE(m.skin->runtimeMaterial);
    m.skin->ApplySkin("  ");
    // The address is remembered even though its download gave no picture, and a blank address does
    // not replace it.
    EXPECT_EQ(m.skin->GetSkin(), server.Url("/text"));
}

// The character and its truck on a host: its own address goes out whole to the driver table
// and cut to 509 bytes (at a character boundary) into the replicated text.
TEST(SkinSync, TheReplicatedTextIsCutTo509BytesAndTheDriverGetsItWhole) {
    net::test::NetPeer host(net::test::FreeUdpPort());
    host.world().MakeCurrent();
    host.manager->AddNetworkPrefab(Prefab{"Personagem", [](GameObject& root) {
                                              root.AddComponent<net::NetworkObject>();
                                              Model m = BuildModel(root.world(), &root, false);
                                              root.AddComponent<CharacterSkinSync>()->skinManager =
                                                  m.skin;
                                              root.AddComponent<TruckDriverSkinSync>()->driverSkin =
                                                  m.skin;
                                          }});
    // 506 ASCII bytes, then "ã" (2 bytes) twice: byte 509 falls inside the second "ã".
    std::string url = "https://exemplo.com.br/" + std::string(483, 'a') + "ãã.png";
    // The prefix is 23 bytes and 23 + 483 = 506. The two "ã" add 4 and ".png" adds 4, which gives
    // 514 bytes, so the text is over the limit. The assert also catches a source file not saved as
    // UTF-8.
    ASSERT_EQ(url.size(), 506u + 4 + 4);
    host.t->store().SetString("PLAYER_SKIN", url);
    ASSERT_TRUE(host.manager->StartHost());
    GameObject* go =
        host.world().Instantiate(*host.manager->networkConfig.Prefabs.Find("Personagem"));
    ASSERT_TRUE(go);
    // Client id 0 is the host, so the character belongs to it and the address sent is the one
    // stored above.
    go->GetComponent<net::NetworkObject>()->SpawnWithOwnership(0);
    auto* sync = go->GetComponent<CharacterSkinSync>();
    ASSERT_TRUE(net::test::StepAll({&host}, [&] { return !sync->GetSyncedSkin().empty(); }));
    // The first "ã" fills bytes 507 and 508, the second 509 and 510. Cutting at 509 would leave
    // half a character, so the text ends at 506 + 2 = 508.
    EXPECT_EQ(sync->GetSyncedSkin(), url.substr(0, 508));
    EXPECT_EQ(sync->GetSyncedSkin().size(), 508u);
    EXPECT_EQ(TruckDriverSkinSync::savedSkins()[0], url);
    EXPECT_EQ(go->GetComponent<CharacterSkinManager>()->GetSkin(), url);
}

}  // namespace
}  // namespace boleia
