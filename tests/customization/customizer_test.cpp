// Accessories: installed or not per vehicle id and position, shown on the model, toggled from
// the panel's rows.
#include <gtest/gtest.h>

#include "customization/CustomizerUIManager.h"
#include "platform/ui/ui.h"
#include "support/test_world.h"

namespace boleia {
namespace {

// Builds a vehicle with accessories and a panel of rows in a test world, toggles accessories by
// pressing rows or by calling the vehicle, and checks the flags, the models, the row texts and the
// stored values. The tests share one store through the world, under the keys CUSTOM_T_ plus
// position, so a value written before Vehicle() is what that vehicle starts with. Where a test
// needs both, Vehicle() runs before Panel(), and the rows follow the order of the accessory list.
class CustomizerTest : public ::testing::Test {
protected:
    test::TestWorld t;
    GameObject* rows = nullptr;
    GameObject* panel = nullptr;

    Customizer* Vehicle(const std::vector<std::string>& names, bool templateInstalled = true) {
        World& w = t.world();
        w.BeginBuild();
        GameObject* root = w.CreateObject("Caminhao");
        auto* c = root->AddComponent<Customizer>();
        // A fixed id makes vehicles built in one test share their keys, which the reordering test
        // relies on.
        c->id = "T";
        for (const std::string& n : names) {
            Customizer::Acessorio a;
            a.nome = n;
            a.instalado = templateInstalled;
            // "Sem modelo" leaves the model pointer unset, the case of an accessory with nothing
            // to show.
            if (n != "Sem modelo") a.acessorio = w.CreateObject(n, &root->transform());
            c->acessorio.push_back(a);
        }
        w.EndBuild();
        t.Step();
        return c;
    }
    CustomizerUIManager* Panel() {
        World& w = t.world();
        w.BeginBuild();
        rows = w.CreateObject("Linhas");
        panel = w.CreateObject("Painel");
        // Kept inactive until the container and the template are set, so the panel is first
        // enabled with both in place.
        panel->SetActive(false);
        auto* ui = panel->AddComponent<CustomizerUIManager>();
        ui->container = &rows->transform();
        ui->itemTemplate = Prefab{"Item", [](GameObject& root) {
                                      root.AddComponent<Button>();
                                      CreatePanel(&root.transform(), "Icon", Color::White());
                                      CreateText(&root.transform(), "Name", "");
                                      CreateText(&root.transform(), "Status", "");
                                  }};
        w.EndBuild();
        panel->SetActive(true);
        t.Step();
        return ui;
    }
    // Needs Panel() first, since rows is null before it. The index is not checked against the
    // number of rows.
    std::string Status(int i) {
        return rows->transform().children()[size_t(i)]->Find("Status")->GetComponent<Text>()->text;
    }
};

TEST_F(CustomizerTest, ANewVehicleShowsNothingWhateverTheTemplateSays) {
    Customizer* c = Vehicle({"Barra de Luzes", "Para-sol"}, true);
    for (const auto& a : c->acessorio) {
        EXPECT_FALSE(a.instalado);
        EXPECT_FALSE(a.acessorio->activeSelf());
    }
    Panel();
    ASSERT_EQ(rows->transform().children().size(), 2u);
    EXPECT_EQ(Status(0), "Não Instalado");
    EXPECT_EQ(rows->transform().children()[1]->Find("Name")->GetComponent<Text>()->text,
              "Para-sol");
}

TEST_F(CustomizerTest, ATapInstallsShowsAndStoresEveryKey) {
    Customizer* c = Vehicle({"Barra de Luzes", "Sem modelo", "Saias Laterais"});
    Panel();
    rows->transform().children()[2]->GetComponent<Button>()->Press();
    t.Step();
    EXPECT_TRUE(c->acessorio[2].acessorio->activeSelf());
    EXPECT_EQ(Status(2), "Instalado");
    EXPECT_EQ(Status(0), "Não Instalado");
    auto store = t.ReopenStore();  // flushed
    // The default of -1 tells a stored 0 from a missing key: one press on row 2 writes 0, 0 and 1.
    EXPECT_EQ(store->GetInt("CUSTOM_T_0", -1), 0);
    EXPECT_EQ(store->GetInt("CUSTOM_T_1", -1), 0);
    EXPECT_EQ(store->GetInt("CUSTOM_T_2", -1), 1);
    // An accessory without a model still toggles and is stored.
    rows->transform().children()[1]->GetComponent<Button>()->Press();
    t.Step();
    EXPECT_TRUE(c->acessorio[1].instalado);
    EXPECT_EQ(t.ReopenStore()->GetInt("CUSTOM_T_1"), 1);
    EXPECT_EQ(Status(1), "Instalado");
    // Out of range: nothing.
    c->AlternarAcessorio(-1);
    // Valid positions are 0 to 2, so 3 is the first one past the end.
    c->AlternarAcessorio(3);
    EXPECT_EQ(t.store().GetInt("CUSTOM_T_0", 7), 0);
    // Disabled: the rows go.
    panel->SetActive(false);
    t.Step();
    EXPECT_TRUE(rows->transform().children().empty());
}

TEST_F(CustomizerTest, KeysGoByPositionSoReorderingMovesTheChoice) {
    // Stored before any vehicle exists: position 0 is "Para-sol" in the first list and "Barra de
    // Luzes" in the second, so the second inherits the choice.
    t.store().SetInt("CUSTOM_T_0", 1);
    Customizer* c = Vehicle({"Para-sol", "Barra de Luzes"});
    EXPECT_TRUE(c->acessorio[0].acessorio->activeSelf());
    EXPECT_FALSE(c->acessorio[1].acessorio->activeSelf());
    Customizer* reordered = Vehicle({"Barra de Luzes", "Para-sol"});
    EXPECT_EQ(reordered->acessorio[0].nome, "Barra de Luzes");
    EXPECT_TRUE(reordered->acessorio[0].instalado);
}

}  // namespace
}  // namespace boleia
