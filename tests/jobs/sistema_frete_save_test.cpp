// Saving and restoring a running freight job: a trailer job and a body-load job across a
// restart, the record's members and float values, another vehicle, and records that must be
// refused (kept in the store, the restore panel hidden, the game going on).
#include <gtest/gtest.h>

#include "content/freight/FreightPanels.h"
#include "content/freight/RidePanels.h"
#include "core/Prefs.h"
#include "economy/DinheiroManager.h"
#include "jobs/SistemaFrete.h"
#include "platform/core/log.h"
#include "platform/physics/physics.h"
#include "support/test_world.h"

namespace boleia {
namespace {

using SF = SistemaFrete;
using TC = TipoCaminhao;

// SetUp creates only the money manager; each test calls Build with the vehicle it needs. Restart
// then plays the next run of the game: it clears the scene, reloads the store and builds again.
struct SaveFixture : ::testing::Test {
    test::TestWorld t{0.02f};
    SistemaFrete* sistema = nullptr;
    GameObject* truck = nullptr;

    void SetUp() override {
        t.world().MakeCurrent();
        t.world().BeginBuild();
        t.world().CreateObject("Dinheiro")->AddComponent<DinheiroManager>();
        t.world().EndBuild();
    }

    // A scene as the game builds it: the freight system with its panels, two depots and two
    // cargo kinds, and the vehicle `name` ("(Clone)" as the spawner names it).
    void Build(const std::string& name, TC tipo) {
        World& w = t.world();
        w.BeginBuild();
        GameObject* canvas = CreateCanvas(w, "Hud");
        sistema = w.CreateObject("SistemaFrete")->AddComponent<SistemaFrete>();
        content::AddFreightPanels(*sistema, &canvas->transform());
        content::AddFreightRestorePanel(*sistema, &canvas->transform());
        // An empty template is enough, since the tests only check that a destination icon exists.
        sistema->modeloIconeDestino = Prefab{"Destino", [](GameObject&) {}};
        for (const char* nome : {"Porto", "Usina"}) {
            auto p = std::make_shared<SF::PontoFrete>();
            p->nome = nome;
            // The list is still empty for the first depot, which puts Porto at z = 0 and Usina at
            // z = 900. This works because the depot is appended at the end of each pass.
            const float z = sistema->pontosDeFrete.empty() ? 0.f : 900.f;
            auto point = [&](const char* n, Vector3 at) {
                Transform* tr = &w.CreateObject(std::string(nome) + n)->transform();
                tr->SetPosition(at);
                return tr;
            };
            p->pontoStart = point("Start", {0, 0, z});
            p->pontoFinish = point("Finish", {0, 0, z + 5});
            p->pontoSpawnTrailer = point("Trailer", {10, 0.3f, z});
            sistema->pontosDeFrete.push_back(p);
        }
        auto caixas = std::make_shared<SF::CargaInfo>();
        caixas->nome = "Caixas";
        caixas->tipoPermitido = TC::Carroceria;
        // Must equal the name of the hidden child under the vehicle's body, created below, as the
        // load is found by that name.
        caixas->nomeObjetoInterno = "CargaCaixas";
        auto soja = std::make_shared<SF::CargaInfo>();
        soja->nome = "Soja";
        soja->tipoPermitido = TC::Reboque;
        soja->modeloReboque = Prefab{"ReboqueTeste", [](GameObject& r) { r.tag = "Trailer"; }};
        // TakeJob and the saved cargaIndex count on this order: 0 is the body load, 1 the trailer
        // cargo.
        sistema->cargas = {caixas, soja};
        truck = w.CreateObject(name);
        truck->tag = "Truck";
        // Without gravity the truck does not fall while the world steps, so its restored position
        // can be compared exactly.
        truck->AddComponent<Rigidbody>()->useGravity = false;
        truck->AddComponent<TipoCaminhaoInfo>()->tipo = tipo;
        GameObject* body = w.CreateObject("Carroceria", &truck->transform());
        // Starts hidden, so seeing it active later means that the job switched it on.
        w.CreateObject("CargaCaixas", &body->transform())->SetActive(false);
        w.EndBuild();
        t.Step(3);
    }
    // Everything goes, and the store is read back from disk: the next run of the game.
    void Restart(const std::string& name, TC tipo) {
        // The money manager is spared because Build does not create it, only SetUp does.
        for (GameObject* go : t.world().RootObjects())
            if (go->name != "Dinheiro") t.world().Destroy(go);
        // Gives the old objects a step to go away before Build creates new ones with the same
        // names and tags.
        t.Step();
        t.RestartStore();
        Build(name, tipo);
    }
    // Goes straight to SelecionarFrete with Porto as origin and Usina as destination. The cargo is
    // not matched to the vehicle here, so a test may pair them freely.
    void TakeJob(int carga, float pay = 667) {
        SF::Frete f;
        f.carga = sistema->cargas[size_t(carga)];
        f.destino = sistema->pontosDeFrete[1];
        f.recompensa = int(pay);
        sistema->origemAtual = sistema->pontosDeFrete[0];
        sistema->SelecionarFrete(f);
    }
    bool RestoreShown() const { return sistema->painelCarregarFrete->activeSelf(); }
};

TEST_F(SaveFixture, ATrailerJobComesBackAfterARestartWithItsTrailerRaised) {
    Build("cavalo(Clone)", TC::Reboque);
    EXPECT_FALSE(RestoreShown());
    TakeJob(1);
    ASSERT_TRUE(sistema->btnSalvarFrete->gameObject().activeSelf());
    // Fractions that a short decimal form would lose, so a save with too few digits fails the
    // exact comparison below.
    const Vector3 parked(12.345678f, 0.1f, -3.3333333f);
    const Quaternion turned = glm::angleAxis(0.7f, Vector3(0, 1, 0));
    sistema->trailerInstanciado->transform().SetPositionAndRotation(parked, turned);
    truck->transform().SetPosition({1.1f, 0.5f, 2.2f});
    ASSERT_TRUE(sistema->btnSalvarFrete->Press());

    FreteSaveData saved;
    std::string erro;
    // The record is read through a reopened store, so it shows what was really written rather than
    // what is in memory.
    ASSERT_TRUE(FreteSaveData::FromJson(t.ReopenStore()->GetString("FRETE_SAVE"), saved, erro));
    EXPECT_TRUE(saved.emFrete);
    // The spawner's "(Clone)" ending is not part of the saved id.
    EXPECT_EQ(saved.truckId, "cavalo");
    EXPECT_TRUE(saved.usaReboque);
    EXPECT_EQ(saved.cargaIndex, 1);
    EXPECT_EQ(saved.destinoIndex, 1);
    EXPECT_EQ(saved.posTrailer, parked);  // bit for bit
    EXPECT_EQ(saved.rotTrailer, sistema->trailerInstanciado->transform().rotation());

    Restart("cavalo(Clone)", TC::Reboque);
    EXPECT_TRUE(RestoreShown());
    Log::Clear();
    ASSERT_TRUE(sistema->btnCarregarFrete->Press());
    EXPECT_TRUE(Log::Contains("Frete carregado completo!"));
    EXPECT_TRUE(sistema->emFrete);
    EXPECT_FALSE(RestoreShown());
    EXPECT_EQ(sistema->textoValorAtual->text, "Valor: R$667");
    EXPECT_EQ(sistema->textoDestinoAtual->text, "Destino: Usina");
    EXPECT_TRUE(sistema->iconeDestinoAtual);
    EXPECT_EQ(truck->transform().position(), Vector3(1.1f, 0.5f, 2.2f));
    EXPECT_FALSE(sistema->trailerInstanciado);
    // The trailer appears after a delay, not with the rest of the job: still absent at 0.4 s,
    // present at 0.6 s.
    t.StepSeconds(0.4f);
    EXPECT_FALSE(sistema->trailerInstanciado);  // after 0.5 s
    t.StepSeconds(0.2f);
    ASSERT_TRUE(sistema->trailerInstanciado);
    // The trailer comes back 0.2 above its saved height, here y = 0.1 + 0.2, with x and z
    // unchanged.
    EXPECT_EQ(sistema->trailerInstanciado->transform().position(), parked + Vector3(0, 0.2f, 0));

    sistema->ChegouNoDestino();
    sistema->FinalizarFrete();
    // Delivery removes the record both from the running preferences and from the store on disk.
    EXPECT_FALSE(Prefs().HasKey("FRETE_SAVE"));
    EXPECT_FALSE(t.ReopenStore()->HasKey("FRETE_SAVE"));
    EXPECT_FALSE(RestoreShown());
}

TEST_F(SaveFixture, ABodyJobComesBackWithItsLoadAndCanBeRestoredAgain) {
    Build("caminhao_bau(Clone)", TC::Carroceria);
    TakeJob(0);
    sistema->SalvarFrete();
    Restart("caminhao_bau(Clone)", TC::Carroceria);
    sistema->CarregarFrete();
    ASSERT_TRUE(sistema->cargaAtual);
    EXPECT_EQ(sistema->cargaAtual->name, "CargaCaixas");
    EXPECT_TRUE(sistema->cargaAtual->activeSelf());
    EXPECT_EQ(sistema->textoValorAtual->text, "Valor: R$667");
    Log::Clear();
    // A second load while the job is running is refused and must not start it again.
    sistema->CarregarFrete();
    EXPECT_TRUE(Log::Contains("Já está em frete!"));
    // Loading does not use up the record, so a player who quits once more before delivery can
    // still resume.
    Restart("caminhao_bau(Clone)", TC::Carroceria);  // the record stays until delivery
    EXPECT_TRUE(RestoreShown());
}

TEST_F(SaveFixture, AnotherVehicleSeesNoPanelAndForcingItIsRefused) {
    Build("cavalo(Clone)", TC::Reboque);
    TakeJob(1);
    sistema->SalvarFrete();
    Restart("sedan(Clone)", TC::Carro);
    EXPECT_FALSE(RestoreShown());
    Log::Clear();
    // The hidden panel is not the only guard: CarregarFrete compares the vehicles itself, using
    // the names without "(Clone)".
    sistema->CarregarFrete();
    EXPECT_TRUE(Log::Contains("Truck diferente! Save: cavalo | Atual: sedan"));
    EXPECT_FALSE(sistema->emFrete);
}

TEST_F(SaveFixture, ASaveWithoutAVehicleNeverShowsThePanel) {
    Build("cavalo(Clone)", TC::Reboque);
    TakeJob(0);
    // With the vehicle gone, the save still writes a record, but with an empty truckId.
    t.world().Destroy(truck);
    t.Step();
    sistema->SalvarFrete();
    EXPECT_NE(Prefs().GetString("FRETE_SAVE").find("\"truckId\":\"\""), std::string::npos);
    Restart("cavalo(Clone)", TC::Reboque);
    // The vehicle of the new run is cavalo, which does not match the empty id, so the panel stays
    // hidden.
    EXPECT_FALSE(RestoreShown());
}

TEST_F(SaveFixture, AVehicleSavedUnderTheGroundIsPutBackOnIt) {
    Build("cavalo(Clone)", TC::Reboque);
    t.world().BeginBuild();
    GameObject* ground = t.world().CreateObject("Chao");
    // A box one unit high centred at y = -0.5 has its top at y = 0, the level the expected heights
    // are measured from.
    ground->transform().SetPosition({0, -0.5f, 0});
    ground->AddComponent<BoxCollider>()->size = {200, 1, 200};  // top at y = 0
    t.world().EndBuild();
    t.Step();
    // Three cases: far below, at y = -7, the result is 0.5 above the ground; above it, at 1.5, the
    // position comes back unchanged; slightly sunk, at -0.3, it is lifted just to the surface at
    // 0.
    const Vector3 under = SF::PosicaoSobreOChao({3, -7, 4}, truck);
    EXPECT_NEAR(under.y, 0.5f, 1e-4f);
    EXPECT_EQ(SF::PosicaoSobreOChao({3, 1.5f, 4}, truck), Vector3(3, 1.5f, 4));
    EXPECT_NEAR(SF::PosicaoSobreOChao({3, -0.3f, 4}, truck).y, 0, 1e-4f);  // sunk a little
}

// [SECTION] Records that are refused

struct BadRecord {
    // `name` becomes the test's suffix and the failure message; `json` is stored exactly as
    // written.
    const char* name;
    const char* json;
};

class BadSave : public SaveFixture, public ::testing::WithParamInterface<BadRecord> {};

TEST_P(BadSave, IsRefusedWithALogLineAndKept) {
    Build("cavalo(Clone)", TC::Reboque);
    Prefs().SetString("FRETE_SAVE", GetParam().json);
    // Cleared after Build, so the line looked for below can only come from the refresh of the
    // panel.
    Log::Clear();
    sistema->AtualizarBotaoCarregar();
    EXPECT_FALSE(RestoreShown());
    EXPECT_TRUE(Log::Contains("[FRETE] Frete salvo ignorado")) << GetParam().name;
    // Loading is forced past the hidden panel to show that it rejects the record on its own.
    sistema->CarregarFrete();
    EXPECT_FALSE(sistema->emFrete);
    // The refused text is left untouched, neither deleted nor rewritten.
    EXPECT_EQ(Prefs().GetString("FRETE_SAVE"), GetParam().json);
    t.Step(3);  // the game goes on
}

// The scene has two depots and two cargos, so cargo index 2 is the first one out of range. 1e300
// is valid JSON but exceeds the largest float, about 3.4e38. Members absent from a row read as
// zero, so an omission is not what gets it refused. The lambda's names must be unique and use only
// letters, digits and underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(
    Table, BadSave,
    ::testing::Values(
        BadRecord{"not_json", "{\"emFrete\":true,"}, BadRecord{"not_an_object", "[1,2,3]"},
        BadRecord{
            "depot_beyond_list",
            R"({"emFrete":true,"origemIndex":0,"destinoIndex":7,"cargaIndex":0,"truckId":"cavalo"})"},
        BadRecord{
            "negative_depot",
            R"({"emFrete":true,"origemIndex":-1,"destinoIndex":1,"cargaIndex":0,"truckId":"cavalo"})"},
        BadRecord{
            "cargo_beyond_list",
            R"({"emFrete":true,"origemIndex":0,"destinoIndex":1,"cargaIndex":2,"truckId":"cavalo"})"},
        BadRecord{"null_position",
                  R"({"emFrete":true,"posTruck":{"x":null,"y":0,"z":0},"truckId":"cavalo"})"},
        BadRecord{"overflowing_float",
                  R"({"emFrete":true,"posTrailer":{"x":1e300,"y":0,"z":0},"truckId":"cavalo"})"},
        BadRecord{"pay_as_text", R"({"emFrete":true,"recompensa":"667","truckId":"cavalo"})"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FreteSaveDataJson, MembersInOrderAndMissingOnesReadAsZero) {
    FreteSaveData s;
    s.emFrete = true;
    // Neither 0.1 nor one third is exact in binary, so equality after the round trip needs enough
    // digits to be written.
    s.posTruck = {0.1f, 1.0f / 3.0f, -12345.678f};
    s.truckId = "sedan";
    const std::string text = s.ToJson();
    const char* order[] = {"emFrete",    "origemIndex", "destinoIndex", "cargaIndex",
                           "posTrailer", "rotTrailer",  "posTruck",     "rotTruck",
                           "recompensa", "truckId",     "usaReboque",   "nomeCargaInterna"};
    // Each member must be found beyond the one before it. Starting at 0 works for the first too,
    // since position 0 is the opening brace.
    size_t at = 0;
    for (const char* member : order) {
        size_t found = text.find(std::string("\"") + member + "\"");
        ASSERT_NE(found, std::string::npos) << member;
        EXPECT_GT(found, at) << member;
        at = found;
    }
    FreteSaveData back;
    std::string erro;
    ASSERT_TRUE(FreteSaveData::FromJson(text, back, erro));
    EXPECT_EQ(back.posTruck, s.posTruck);
    // `back` still holds "sedan" from the first parse, so the empty truckId below shows that
    // missing members are reset rather than left as they were.
    ASSERT_TRUE(FreteSaveData::FromJson(R"({"emFrete":true})", back, erro));
    EXPECT_EQ(back.recompensa, 0);
    EXPECT_EQ(back.truckId, "");
    EXPECT_EQ(back.posTrailer, Vector3(0));
}

}  // namespace
}  // namespace boleia
