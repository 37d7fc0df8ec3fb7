// TruckSpawner: the stored shop index picks the vehicle, clamped into the catalog; a place
// button spawns it tagged "Truck" and closes the menu; bad set-ups warn and spawn nothing.
#include "replication/TruckSpawner.h"

#include <gtest/gtest.h>

#include "replication/SelectedVehicle.h"
#include "support/test_world.h"

namespace boleia {
namespace {

// Drives the spawner through its button in a small hand-built menu, with a catalog of empty
// prefabs standing in for vehicles. Build lays out the menu and the place, wires them into a
// TruckSpawner and steps once so that it has started. A test then sets the stored index or damages
// the set-up, presses the button and reads the spawned object, the menu state and the log. The
// last test calls the selection functions directly, without a world.
VehicleEntry Entry(std::string id, Prefab prefab = {}) {
    VehicleEntry e;
    e.id = std::move(id);
    e.template_ = std::move(prefab);
    return e;
}

// The builder adds nothing, as only the name matters: an instance is called after its prefab with
// "(Clone)" appended.
Prefab Named(const char* name) {
    return Prefab{name, [](GameObject&) {}};
}

class SpawnerTest : public ::testing::Test {
protected:
    test::TestWorld tw;
    TruckSpawner* spawner = nullptr;
    Button* button = nullptr;
    GameObject* menu = nullptr;
    GameObject* panel = nullptr;
    GameObject* place = nullptr;

    // The log outlives a test, and an old message would satisfy Log::Contains.
    void SetUp() override { Log::Clear(); }

    void Build(std::shared_ptr<VehicleCatalogSO> catalog) {
        World& w = tw.world();
        // The spawner is added before its fields are filled, so the whole wiring sits inside one
        // build and the step that starts it comes last.
        w.BeginBuild();
        GameObject* canvas = CreateCanvas(w, "Canvas");
        menu = w.CreateObject("MenuLocais", &canvas->transform());
        panel = CreatePanel(&menu->transform(), "PainelLocais", Color::White());
        // Hidden at first, so a visible panel later proves that the spawner opened it.
        panel->SetActive(false);
        button = CreateButton(&panel->transform(), "Local_Campinas", "Campinas");
        place = w.CreateObject("Campinas");
        // Position and yaw are both far from zero, so a vehicle left at the origin or unturned
        // would fail the test.
        place->transform().SetPosition({-445, 12, 690});
        place->transform().SetEulerAngles({0, 90, 0});
        spawner = w.CreateObject("TruckSpawner")->AddComponent<TruckSpawner>();
        spawner->catalog = std::move(catalog);
        spawner->spawnPoints.push_back({"Campinas", &place->transform(), button});
        spawner->esse = menu;
        spawner->painelLocais = panel;
        w.EndBuild();
        tw.Step();
    }
    // n may be 0 to 3, as there are three names; 0 gives an empty catalog, which is a different
    // case from a null one.
    static std::shared_ptr<VehicleCatalogSO> Catalog(int n) {
        auto c = std::make_shared<VehicleCatalogSO>();
        const char* names[] = {"Primeiro", "Segundo", "Terceiro"};
        for (int i = 0; i < n; ++i) c->vehicles.push_back(Entry(names[i], Named(names[i])));
        return c;
    }
};

TEST_F(SpawnerTest, ThePlaceButtonSpawnsTheStoredSelectionClampedIntoTheCatalog) {
    // Three entries make 0 to 2 valid: 99 is clamped to 2, -4 to 0, and an unset key counts as 0.
    struct Case {
        std::optional<int> stored;
        const char* expected;
    };
    for (Case c : {Case{std::nullopt, "Primeiro(Clone)"},
                   {1, "Segundo(Clone)"},
                   {2, "Terceiro(Clone)"},
                   {99, "Terceiro(Clone)"},
                   {-4, "Primeiro(Clone)"}}) {
        SCOPED_TRACE(c.stored.value_or(-1000));
        // The rounds share one store, so the key is deleted first; otherwise an earlier value
        // could pass for the unset case.
        tw.store().DeleteKey(kSelectedIndexKey);
        if (c.stored) tw.store().SetInt(kSelectedIndexKey, *c.stored);
        Build(Catalog(3));
        EXPECT_TRUE(panel->activeSelf());  // shown when the spawner first runs
        ASSERT_TRUE(button->Press());
        GameObject* truck = spawner->spawned.get();
        ASSERT_NE(truck, nullptr);
        EXPECT_EQ(truck->name, c.expected);
        EXPECT_EQ(truck->tag, "Truck");
        EXPECT_NEAR(glm::distance(truck->transform().position(), place->transform().position()), 0,
                    1e-4f);
        EXPECT_NEAR(truck->transform().eulerAngles().y, 90, 0.01f);
        EXPECT_FALSE(panel->activeSelf());
        EXPECT_FALSE(menu->activeSelf());
        EXPECT_TRUE(Log::Contains("Spawnado caminhão selecionado no menu em: Campinas"));
        // Build adds a new spawner to the same world in each round, so the old one goes together
        // with its truck.
        tw.world().Destroy(truck);
        tw.world().Destroy(&spawner->gameObject());
        tw.Step();
    }
}

TEST_F(SpawnerTest, AnEmptyOrMissingCatalogWarnsAndKeepsThePanelOpen) {
    for (bool missing : {false, true}) {
        SCOPED_TRACE(missing);
        // Both rounds expect the same warning, and the first one's would hide a missing second.
        Log::Clear();
        Build(missing ? nullptr : Catalog(0));
        button->Press();
        EXPECT_FALSE(spawner->spawned);
        EXPECT_TRUE(Log::Contains("Nenhum veículo válido selecionado"));
        EXPECT_TRUE(panel->activeSelf());
        EXPECT_TRUE(menu->activeSelf());
        EXPECT_EQ(tw.world().FindWithTag("Truck"), nullptr);
    }
}

TEST_F(SpawnerTest, APlaceWithoutItsTransformIsRefused) {
    Build(Catalog(2));
    // The button and the spawnPoints entry survive; only the transform they lead to is gone.
    tw.world().Destroy(place);
    tw.Step();
    button->Press();
    EXPECT_TRUE(Log::Contains("Local selecionado inválido!"));
    spawner->SelecionarLocal(nullptr);
    EXPECT_FALSE(spawner->spawned);
    EXPECT_EQ(tw.world().FindWithTag("Truck"), nullptr);
    EXPECT_TRUE(panel->activeSelf());
}

// With two entries, 7 is clamped to 1, which is "b". The entry is found but its template is empty,
// so SelectedTemplate gives an empty prefab while SelectedEntry still returns the entry. A null
// catalog gives a null entry.
TEST(SelectedVehicle, FollowsTheSameClampForEverySpawner) {
    auto c = std::make_shared<VehicleCatalogSO>();
    c->vehicles.push_back(Entry("a", Named("A")));
    c->vehicles.push_back(Entry("b"));  // an entry without its template
    EXPECT_EQ(SelectedTemplate(c.get(), 0).name, "A");
    EXPECT_FALSE(SelectedTemplate(c.get(), 1));
    EXPECT_FALSE(SelectedTemplate(c.get(), 7));
    EXPECT_EQ(SelectedEntry(c.get(), 7)->id, "b");
    EXPECT_EQ(SelectedEntry(nullptr, 0), nullptr);
}

}  // namespace
}  // namespace boleia
