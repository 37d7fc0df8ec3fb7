// Vehicle paint slots: addresses stored per slot, pictures cached and put on the slot's own
// material, resets, the paint panel's rows and the status bar widget.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "customization/PaintUIManager.h"
#include "customization/SliderCorEstado.h"
#include "customization/VehiclePaintManager.h"
#include "platform/core/log.h"
#include "platform/render/mesh_builder.h"
#include "platform/render/texture.h"
#include "platform/ui/ui.h"
#include "support/picture_server.h"
#include "support/test_world.h"

namespace boleia {
namespace {

namespace fs = std::filesystem;

// Paints the slots of a small vehicle with pictures from a local server and checks the stored
// address, the cache file, the log and the renderers' materials after each step. SetSkin stores an
// address and starts the work, which finishes some frames later, so tests wait for a log line
// before they look at the material. Log, store and cache directory carry over between calls within
// a test, which is why a second wait for the same line needs a cleared log. Separate tests at the
// end cover the cache of other players' pictures and the status bar widget.
class PaintTest : public ::testing::Test {
protected:
    test::TestWorld t;
    test::PictureServer server;
    // Both slots start from this one material, so paint that leaked from one slot into the shared
    // material would show on the other.
    std::shared_ptr<Material> body = Material::Create("Standard");
    std::shared_ptr<Material> glass = Material::Create("Standard");
    // The renderers of slots "Cabine" and "Lateral". Both are null until Vehicle() runs, and a
    // second call points them at the newer vehicle.
    MeshRenderer* side = nullptr;
    MeshRenderer* other = nullptr;

    PaintTest() {
        body->name = "Carroceria";
        glass->name = "Vidro";
        // A red tint rather than white, so that a painted copy turning white is a visible change.
        body->SetColor(Color(0.9f, 0.1f, 0.1f, 1));
    }

    // A vehicle with slots "Cabine" (blank save name) and "Lateral" (save name "Bau_E").
    VehiclePaintManager* Vehicle(bool loadOnStart = true) {
        // The slots and loadOnStart are filled in before EndBuild and the first step, because
        // loading on start reads them.
        World& w = t.world();
        w.BeginBuild();
        GameObject* root = w.CreateObject("Veiculo");
        GameObject* a = w.CreateObject("PainelCabine", &root->transform());
        side = a->AddComponent<MeshRenderer>();
        // Entry 0 is the slot's original material. The glass in entry 1 must come through painting
        // and resetting unchanged.
        side->sharedMaterials = {body, glass};
        GameObject* b = w.CreateObject("PainelLateral", &root->transform());
        other = b->AddComponent<MeshRenderer>();
        other->sharedMaterials = {body};
        auto* paint = root->AddComponent<VehiclePaintManager>();
        paint->loadOnStart = loadOnStart;
        // A save name of spaces only counts as blank, so this slot falls back to its own name and
        // uses SKIN_Cabine.
        paint->slots.push_back({"Cabine", "  ", body, {side}, nullptr});
        // This slot's key and cache file are named SKIN_Bau_E, not SKIN_Lateral.
        paint->slots.push_back({"Lateral", "Bau_E", body, {other}, nullptr});
        w.EndBuild();
        t.Step();
        return paint;
    }
    bool CacheExists(const std::string& name) {
        return fs::exists(t.dataDir() / "vehicle_skins" / name);
    }
    // Looks through the whole log, so a line left from an earlier paint satisfies it at once;
    // clear the log before waiting for the same text again. A timeout records a failure but
    // returns only from this helper, and the calling test goes on.
    void WaitFor(const std::string& logText) {
        ASSERT_TRUE(test::StepUntilReal(t, [&] { return Log::Contains(logText); })) << logText;
    }
};

TEST_F(PaintTest, APictureIsStoredCachedAndPutOnTheSlotsOwnMaterial) {
    VehiclePaintManager* paint = Vehicle();
    const std::string url = server.Url("/pic.png");
    paint->SetSkin("Cabine", url);
    // Checked without a step in between: the address is stored inside the call, before the picture
    // arrives.
    EXPECT_EQ(t.store().GetString("SKIN_Cabine"), url);
    EXPECT_EQ(t.ReopenStore()->GetString("SKIN_Cabine"), url);  // flushed
    WaitFor("[PAINT] Aplicado slot Cabine com sucesso");
    EXPECT_TRUE(Log::Contains("[PAINT] baixado e salvo local: Cabine"));
    EXPECT_TRUE(CacheExists("SKIN_Cabine.png"));
    const auto& slot = paint->slots[0];
    ASSERT_TRUE(slot.instancedMat);
    EXPECT_NE(slot.instancedMat, body);
    EXPECT_TRUE(slot.instancedMat->GetTexture("_BaseMap"));
    // The base colour multiplies the picture, so the body's red must not carry over into the copy.
    EXPECT_EQ(slot.instancedMat->color(), Color(1, 1, 1, 1));
    // Only this slot's renderer, only the body's entry; the shared material is untouched.
    EXPECT_EQ(side->sharedMaterials[0], slot.instancedMat);
    EXPECT_EQ(side->sharedMaterials[1], glass);
    EXPECT_EQ(other->sharedMaterials[0], body);
    EXPECT_FALSE(body->GetTexture("_BaseMap"));
}

TEST_F(PaintTest, TheSameAddressAgainComesFromTheCacheWithoutADownload) {
    VehiclePaintManager* paint = Vehicle();
    const std::string url = server.Url("/pic.png");
    paint->SetSkin("Cabine", url);
    WaitFor("[PAINT] Aplicado slot Cabine com sucesso");
    // Without this the next wait would match the first paint's line and return before the second
    // had run.
    Log::Clear();
    paint->SetSkin("Cabine", url);
    WaitFor("[PAINT] Aplicado slot Cabine com sucesso");
    EXPECT_TRUE(Log::Contains("[PAINT] carregado local: Cabine"));
    EXPECT_EQ(paint->downloadsStarted, 1);
    EXPECT_EQ(server.Hits("/pic.png"), 1);
}

TEST_F(PaintTest, ANewAddressDeletesTheOldPictureBeforeDownloading) {
    VehiclePaintManager* paint = Vehicle();
    // The widths differ, 16 against 32, so the last check can tell which picture ended up on the
    // slot.
    server.Put("a.png", test::MakeTestPng(16, 16));
    server.Put("b.png", test::MakeTestPng(32, 8));
    paint->SetSkin("Cabine", server.Url("/p/a.png"));
    WaitFor("[PAINT] Aplicado slot Cabine com sucesso");
    Log::Clear();
    paint->SetSkin("Cabine", server.Url("/p/b.png"));
    EXPECT_FALSE(CacheExists("SKIN_Cabine.png"));  // gone at once, before the download
    WaitFor("[PAINT] Aplicado slot Cabine com sucesso");
    EXPECT_TRUE(Log::Contains("[PAINT] baixado e salvo local: Cabine"));
    auto texture = paint->slots[0].instancedMat->GetTexture("_BaseMap").texture;
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->Width(), 32);
}

TEST_F(PaintTest, ASaveNameNamesTheKeyAndTheFileWhileThePanelKeepsItsOwnCopy) {
    VehiclePaintManager* paint = Vehicle();
    GameObject* rows = t.world().CreateObject("Linhas");
    // No row template is needed here, since Apply is called directly instead of through a row's
    // button.
    auto* ui = t.world().CreateObject("Painel")->AddComponent<PaintUIManager>();
    ui->target = paint;
    ui->container = &rows->transform();
    const std::string url = server.Url("/pic.png");
    // One call writes two keys: the panel's copy under the slot name, SKIN_Lateral, and the
    // vehicle's own under the save name, SKIN_Bau_E. Only the save name is used for the cache
    // file.
    ui->Apply("Lateral", url);
    EXPECT_EQ(t.store().GetString("SKIN_Bau_E"), url);
    EXPECT_EQ(t.store().GetString("SKIN_Lateral"), url);
    EXPECT_TRUE(Log::Contains("[UI] Apply slot Lateral = " + url));
    WaitFor("[PAINT] Aplicado slot Lateral com sucesso");
    EXPECT_TRUE(CacheExists("SKIN_Bau_E.png"));
    EXPECT_FALSE(CacheExists("SKIN_Lateral.png"));
    EXPECT_EQ(VehiclePaintManager::EffectiveSaveName(paint->slots[0]), "Cabine");  // blank
}

TEST_F(PaintTest, ResetOfANeverPaintedSlotPutsBackEntriesNamedLikeTheOriginal) {
    VehiclePaintManager* paint = Vehicle();
    auto copy = Material::Copy(*body);  // "Carroceria (Instance)": named like the original
    // The copy is put on the renderer by hand and the slot knows nothing of it, so the reset can
    // recognise it only by its name. "Vidro" does not match and stays.
    side->sharedMaterials = {copy, glass};
    paint->ResetSlot("Cabine");
    EXPECT_EQ(side->sharedMaterials[0], body);
    EXPECT_EQ(side->sharedMaterials[1], glass);
    EXPECT_FALSE(t.store().HasKey("SKIN_Cabine"));
    EXPECT_FALSE(CacheExists("SKIN_Cabine.png"));
    EXPECT_TRUE(Log::Contains("[PAINT] Slot Cabine resetado automaticamente"));
}

TEST_F(PaintTest, ResetOfAPaintedSlotForgetsItsAddressPictureAndCopy) {
    VehiclePaintManager* paint = Vehicle();
    paint->SetSkin("Cabine", server.Url("/pic.png"));
    WaitFor("[PAINT] Aplicado slot Cabine com sucesso");
    // The reset takes effect within the call, so the checks below need no step or wait.
    paint->ResetSlot("Cabine");
    EXPECT_EQ(side->sharedMaterials[0], body);
    EXPECT_FALSE(paint->slots[0].instancedMat);
    EXPECT_FALSE(CacheExists("SKIN_Cabine.png"));
    // Reading through a reopened store shows that the removal of the key was flushed too.
    EXPECT_FALSE(t.ReopenStore()->HasKey("SKIN_Cabine"));
}

TEST_F(PaintTest, BadAddressesChangeNothingAndSayWhy) {
    VehiclePaintManager* paint = Vehicle();
    paint->SetSkin("Cabine", server.Url("/pic.png"));
    WaitFor("[PAINT] Aplicado slot Cabine com sucesso");
    auto painted = paint->slots[0].instancedMat;
    struct Case {
        std::string url, warning;
        bool stored;  // refused before storing, or stored and failed on download
    };
    // The order matters. The two refused addresses come first because they expect the file from
    // /pic.png to be still in the cache; the first stored one deletes it and no later case writes
    // it back. The second address is 2109 characters long, while the last two are well formed and
    // fail only on what the server sends.
    const std::vector<Case> cases = {
        {"file:///etc/passwd",
         "[PAINT] Falha download slot Cabine: endereço não é http:// nem https://", false},
        {"http://x/" + std::string(2100, 'a'),
         "[PAINT] Falha download slot Cabine: endereço longo demais", false},
        {server.Url("/text"), "[PAINT] Falha download slot Cabine: não é uma imagem PNG nem JPEG",
         true},
        {server.Url("/giant.png"), "[PAINT] Falha download slot Cabine: imagem de 10000 × 10000",
         true},
    };
    for (const Case& c : cases) {
        Log::Clear();
        // Read anew in each pass, so a refused address is compared with what was stored just
        // before it.
        const std::string before = t.store().GetString("SKIN_Cabine");
        paint->SetSkin("Cabine", c.url);
        ASSERT_TRUE(test::StepUntilReal(t, [&] { return Log::Contains(c.warning); })) << c.url;
        EXPECT_EQ(t.store().GetString("SKIN_Cabine"), c.stored ? c.url : before) << c.url;
        // A refused address leaves the old picture; a stored one drops it and writes nothing.
        EXPECT_EQ(CacheExists("SKIN_Cabine.png"), !c.stored) << c.url;
        // Compares pointers: a failed attempt must keep the very same copy, not make a new one
        // that looks alike.
        EXPECT_EQ(paint->slots[0].instancedMat, painted);  // the part keeps its paint
        EXPECT_EQ(side->sharedMaterials[0], painted);
    }
    Log::Clear();
    paint->SetSkin("Nenhum", server.Url("/pic.png"));
    paint->ApplySkin("Nenhum", server.Url("/pic.png"));
    paint->ResetSlot("Nenhum");
    // Each of the three calls with an unknown slot logs exactly one line, and the blank address
    // below must leave the count at 3.
    EXPECT_EQ(Log::Count(), 3u);
    EXPECT_TRUE(Log::Contains("[PAINT] Slot não encontrado: Nenhum"));
    paint->SetSkin("Cabine", "   ");  // blank: ignored without a message
    EXPECT_EQ(Log::Count(), 3u);
}

TEST_F(PaintTest, ADamagedCacheFileIsDeletedAndDownloadedAgain) {
    fs::create_directories(t.dataDir() / "vehicle_skins");
    { std::ofstream(t.dataDir() / "vehicle_skins" / "SKIN_Cabine.png") << "lixo"; }
    // The broken file and its address are both in place before Vehicle(), because that is where
    // loading on start begins.
    t.store().SetString("SKIN_Cabine", server.Url("/pic.png"));
    VehiclePaintManager* paint = Vehicle();  // loads the stored address on start
    WaitFor("[PAINT] Aplicado slot Cabine com sucesso");
    EXPECT_TRUE(Log::Contains("[PAINT] baixado e salvo local: Cabine"));
    EXPECT_EQ(paint->downloadsStarted, 1);
    // The damaged file held 4 bytes, so anything over 10 shows that it was replaced.
    EXPECT_GT(fs::file_size(t.dataDir() / "vehicle_skins" / "SKIN_Cabine.png"), 10u);
}

TEST_F(PaintTest, StoredPaintComesBackOnTheNextSpawnUnlessLoadOnStartIsOff) {
    // The key uses the save name, so it belongs to slot 1, "Lateral"; slot 0 has nothing stored
    // and must stay unpainted.
    t.store().SetString("SKIN_Bau_E", server.Url("/pic.png"));
    VehiclePaintManager* quiet = Vehicle(false);
    // Nothing is logged when no load starts, so this lets 30 frames pass instead of waiting for a
    // line.
    t.Step(30);
    EXPECT_FALSE(quiet->slots[1].instancedMat);
    VehiclePaintManager* paint = Vehicle(true);
    WaitFor("[PAINT] Aplicado slot Lateral com sucesso");
    EXPECT_TRUE(paint->slots[1].instancedMat);
    EXPECT_FALSE(paint->slots[0].instancedMat);
}

TEST_F(PaintTest, BaseMapMaterialsGetAWhiteBaseColourWhateverTheirShader) {
    // Both shaders name the base map "_BaseMap" ("_MainTex" is the same slot), so the
    // "_BaseMap" branch serves every material the engine makes.
    for (const char* shader : {"Standard", "Unlit"}) {
        // Replaced before Vehicle(), which hands the current body to the slots as their original
        // material.
        body = Material::Create(shader);
        body->name = "Carroceria";
        body->SetColor(Color(0.2f, 0.3f, 0.4f, 1));
        VehiclePaintManager* paint = Vehicle();
        // The second pass would otherwise find the success line of the first.
        Log::Clear();
        paint->ApplySkin("Cabine", server.Url("/pic.png"));
        WaitFor("[PAINT] Aplicado slot Cabine com sucesso");
        auto& m = *paint->slots[0].instancedMat;
        EXPECT_EQ(m.shader(), body->shader());
        EXPECT_TRUE(m.GetTexture("_BaseMap")) << shader;
        EXPECT_TRUE(m.GetTexture("_MainTex")) << shader;
        EXPECT_EQ(m.color(), Color(1, 1, 1, 1)) << shader;
        EXPECT_FALSE(t.store().HasKey("SKIN_Cabine"));  // ApplySkin stores nothing
    }
}

TEST_F(PaintTest, ARendererWithoutTheSlotsMaterialIsReported) {
    VehiclePaintManager* paint = Vehicle();
    // Swapped after the vehicle is built: the slot still has the body as its original, but no
    // entry of this renderer matches it.
    other->sharedMaterials = {glass};
    paint->ApplySkin("Lateral", server.Url("/pic.png"));
    // The success line comes even though no renderer entry was changed, so on its own it does not
    // prove that the paint is visible.
    WaitFor("[PAINT] Aplicado slot Lateral com sucesso");
    EXPECT_TRUE(Log::Contains(
        "[PAINT] Nenhum material correspondente encontrado em PainelLateral para slot Lateral"));
    EXPECT_EQ(other->sharedMaterials[0], glass);
}

TEST_F(PaintTest, ThePanelHasOneRowPerSlotWithItsStoredAddress) {
    // Loading on start is off, so the only paint in this test comes from pressing a row's button.
    VehiclePaintManager* paint = Vehicle(false);
    // The panel reads its copy under the slot name, so the key is SKIN_Lateral although the slot
    // saves as "Bau_E".
    t.store().SetString("SKIN_Lateral", "https://exemplo.com.br/lateral.png");
    World& w = t.world();
    w.BeginBuild();
    GameObject* rows = w.CreateObject("Linhas");
    GameObject* panel = w.CreateObject("Painel");
    // Inactive while the fields are filled in, because the rows are built when the panel is
    // enabled.
    panel->SetActive(false);
    auto* ui = panel->AddComponent<PaintUIManager>();
    ui->container = &rows->transform();
    // The rows are reached through these child names, so renaming one here breaks the lookups
    // below.
    ui->inputTemplate = Prefab{"Linha", [](GameObject& root) {
                                   CreateText(&root.transform(), "Name", "");
                                   CreateInputField(&root.transform(), "Input", "");
                                   CreateButton(&root.transform(), "Apply", "Aplicar");
                                   CreateButton(&root.transform(), "Reset", "Restaurar");
                               }};
    w.EndBuild();
    panel->SetActive(true);  // finds the vehicle in the scene and builds its rows
    t.Step();
    EXPECT_EQ(ui->target.get(), paint);
    ASSERT_EQ(rows->transform().children().size(), 2u);
    Transform* lateral = rows->transform().children()[1];
    EXPECT_EQ(lateral->Find("Name")->GetComponent<Text>()->text, "Lateral");
    auto* input = lateral->Find("Input")->GetComponent<InputField>();
    EXPECT_EQ(input->text(), "https://exemplo.com.br/lateral.png");
    EXPECT_EQ(input->placeholder->text, "Skin.png");
    EXPECT_EQ(rows->transform().children()[0]->Find("Input")->GetComponent<InputField>()->text(),
              "");
    // The row applies whatever its field holds when the button is pressed, so the text has to be
    // set first.
    input->SetText(server.Url("/pic.png"));
    lateral->Find("Apply")->GetComponent<Button>()->Press();
    WaitFor("[PAINT] Aplicado slot Lateral com sucesso");
    lateral->Find("Reset")->GetComponent<Button>()->Press();
    EXPECT_TRUE(Log::Contains("[PAINT] Slot Lateral resetado automaticamente"));
    panel->SetActive(false);
    panel->SetActive(true);  // rebuilt: the old rows go at the end of the frame
    // Without this step the count could still include the two old rows next to the two new ones.
    t.Step();
    EXPECT_EQ(rows->transform().children().size(), 2u);
}

TEST(RemotePaintCache, OtherPlayersPicturesAreNamedByAHashAndTheOldestGoFirst) {
    // The address contains "../" on purpose: the file name is made from a hash, so no part of the
    // address can lead out of the directory.
    const std::string a =
        VehiclePaintManager::RemoteCacheFile("https://exemplo.com.br/../../x.png");
    EXPECT_EQ(a.rfind("vehicle_skins/remote/", 0), 0u);
    EXPECT_EQ(a.size(), std::string("vehicle_skins/remote/").size() + 16 + 4);  // hex + ".png"
    EXPECT_EQ(a.find(".."), std::string::npos);
    EXPECT_NE(a, VehiclePaintManager::RemoteCacheFile("https://exemplo.com.br/y.png"));
    // The same address must give the same name each time, or a cached picture would not be found
    // again.
    EXPECT_EQ(a, VehiclePaintManager::RemoteCacheFile("https://exemplo.com.br/../../x.png"));

    test::TempDir dir;
    const fs::path remote = dir.path() / "vehicle_skins" / "remote";
    fs::create_directories(remote);
    const auto now = fs::file_time_type::clock::now();
    for (int i = 0; i < 4; ++i) {
        const fs::path f = remote / ("f" + std::to_string(i) + ".png");
        // The temporary stream closes at the end of this statement, so the write is over before
        // the next line sets the file's time.
        std::ofstream(f) << std::string(1000, 'x');
        fs::last_write_time(f, now - std::chrono::hours(10 - i));  // f0 the oldest
    }
    // Four files of 1000 bytes make 4000. Removing f0 leaves 3000, still over 2500; removing f1
    // leaves 2000, which fits, so f2 and f3 stay.
    VehiclePaintManager::TrimRemoteCache(dir.path(), 2500);
    EXPECT_FALSE(fs::exists(remote / "f0.png"));
    EXPECT_FALSE(fs::exists(remote / "f1.png"));
    EXPECT_TRUE(fs::exists(remote / "f2.png"));
    EXPECT_TRUE(fs::exists(remote / "f3.png"));
}

TEST(SliderCorEstado, ShowsTheValueItsPercentAndItsColour) {
    test::TestWorld t;
    GameObject* go = t.world().CreateObject("Barra");
    auto* bar = go->AddComponent<SliderCorEstado>();
    bar->nome = "Combustível";
    t.Step();  // no controls yet: nothing happens
    bar->slider = CreateSlider(&go->transform(), "Slider", 0, 1, 0);
    bar->fillImage = CreatePanel(&go->transform(), "Fill", Color::White())->GetComponent<Image>();
    bar->valorTexto = CreateText(&go->transform(), "Texto", "");
    // The slider field is the expected position after limiting to 0..1, so it differs from valor
    // only for 1.5 and -1.
    struct Case {
        float valor;
        const char* texto;
        Color cor;
        float slider;
    };
    // Text and colour come from the same value but not by the same rounding. 0.2499 reads 25% yet
    // is red, since the colour uses the unrounded value, while exactly 0.25 is already orange. For
    // the text, 12.5 becomes 12 and 13.5 becomes 14, as rounding halves to the even number gives.
    const std::vector<Case> cases = {
        {1.5f, "Combustível 100%", bar->corVerde, 1},
        {0.8f, "Combustível 80%", bar->corVerde, 0.8f},
        {0.125f, "Combustível 12%", bar->corVermelha, 0.125f},
        {0.135f, "Combustível 14%", bar->corVermelha, 0.135f},
        {0.5f, "Combustível 50%", bar->corAmarela, 0.5f},
        {0.25f, "Combustível 25%", bar->corLaranja, 0.25f},
        {0.2499f, "Combustível 25%", bar->corVermelha, 0.2499f},
        {-1, "Combustível 0%", bar->corVermelha, 0},
    };
    for (const Case& c : cases) {
        // Only the value is set; the text, colour and slider follow during the next step.
        bar->valor = c.valor;
        t.Step();
        EXPECT_EQ(bar->valorTexto->text, c.texto) << c.valor;
        EXPECT_EQ(bar->fillImage->color, c.cor) << c.valor;
        EXPECT_FLOAT_EQ(bar->slider->value(), c.slider) << c.valor;
    }
}

}  // namespace
}  // namespace boleia
