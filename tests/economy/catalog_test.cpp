// The vehicle catalog: the game's data, index clamping and the loader's refusals.
#include "economy/VehicleCatalog.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "content/vehicles/GameVehicles.h"
#include "support/test_world.h"

namespace boleia {
namespace {

// Checks the catalog in three stages: the shipped data, index lookup on a list built in memory,
// and the JSON loader fed from temporary files. This helper makes an entry with just an id and an
// optional prefab, which is enough where the other values do not matter. The loader tests pass
// their own resolver to turn template names into prefabs, so they do not depend on the game's
// vehicles. On failure the loader must return false, name the faulty entry in the error and leave
// the output catalog untouched.
VehicleEntry Entry(std::string id, Prefab prefab = {}) {
    VehicleEntry e;
    e.id = std::move(id);
    e.template_ = std::move(prefab);
    return e;
}

TEST(GameCatalog, ListsOneVehicleOfEachKindWithPricesTemplatesAndShowroomValues) {
    test::TestWorld tw;
    std::shared_ptr<VehicleCatalogSO> catalog = content::LoadGameCatalog();
    ASSERT_TRUE(catalog);
    ASSERT_GE(catalog->count(), 6);
    std::set<TipoCaminhao> kinds;
    std::set<std::string> ids;
    for (const VehicleEntry& e : catalog->vehicles) {
        SCOPED_TRACE(e.id);
        // insert reports false in second when the id is already in the set, so a duplicate fails
        // here under its own trace.
        EXPECT_TRUE(ids.insert(e.id).second);
        EXPECT_FALSE(e.displayName.empty());
        EXPECT_GE(e.price, 0);
        EXPECT_GT(e.cameraDistance, 0);
        EXPECT_FALSE(e.selected);
        kinds.insert(e.tipo);
        // Fatal, unlike the checks above, because the prefab is instantiated next.
        ASSERT_TRUE(e.template_);
        // The template declares the same kind as its entry.
        GameObject* v = tw.world().Instantiate(e.template_);
        auto* info = v->GetComponent<TipoCaminhaoInfo>();
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->tipo, e.tipo);
    }
    // The set drops repeated kinds, so reaching the full count means that no kind lacks a vehicle,
    // however many entries share one.
    EXPECT_EQ(int(kinds.size()), kTipoCaminhaoCount);
}

TEST(CatalogIndex, IsClampedIntoTheList) {
    VehicleCatalogSO c;
    for (const char* id : {"a", "b", "c", "d", "e"}) c.vehicles.push_back(Entry(id));
    struct Case {
        int index, expected;
    };
    // Five entries make 0 to 4 the valid range: 5 and 99 fall back to 4, while -1 and -100 rise to
    // 0. At follows the same rule and returns an entry even for an index outside the list.
    for (Case k : {Case{0, 0}, {2, 2}, {4, 4}, {5, 4}, {99, 4}, {-1, 0}, {-100, 0}}) {
        EXPECT_EQ(c.ClampIndex(k.index), k.expected) << k.index;
        EXPECT_EQ(c.At(k.index)->id, c.vehicles[size_t(k.expected)].id);
    }
    EXPECT_EQ(c.IndexOf("c"), 2);
    // -1 means not found. Passed on to At it would be clamped to 0 and give the first vehicle, so
    // callers must test for it first.
    EXPECT_EQ(c.IndexOf("z"), -1);
    VehicleCatalogSO empty;
    // With no entries there is nothing to clamp to: the index becomes -1 and At returns null.
    EXPECT_EQ(empty.ClampIndex(0), -1);
    EXPECT_EQ(empty.At(0), nullptr);
}

class CatalogLoader : public ::testing::Test {
protected:
    test::TempDir dir;
    // The temporary stream is destroyed at the end of its statement, which flushes and closes the
    // file before the loader opens it. A second call overwrites the first file.
    std::string Write(const std::string& text) {
        std::string path = (dir.path() / "catalog.json").string();
        std::ofstream(path) << text;
        return path;
    }
    // Knows a single name. Any other gives an empty prefab, which the loader must report as an
    // unknown template.
    static Prefab Resolve(const std::string& name) {
        if (name != "known") return {};
        return Prefab{"Known", [](GameObject&) {}};
    }
};

TEST_F(CatalogLoader, ReadsEntriesInOrder) {
    VehicleCatalogSO out;
    std::string error;
    ASSERT_TRUE(LoadVehicleCatalog(Write(R"({"vehicles": [
        {"id": "x", "displayName": "Xis", "price": 10, "template": "known", "tipo": "Onibus",
         "cameraDistance": 9, "cameraEight": 1.5},
        {"id": "y", "displayName": "Ípsilon", "price": 0, "template": "known", "tipo": "Carro",
         "cameraDistance": 5, "cameraEight": 0.5}]})"),
                                   Resolve, out, error))
        << error;
    ASSERT_EQ(out.count(), 2);
    EXPECT_EQ(out.vehicles[0].id, "x");
    EXPECT_EQ(out.vehicles[0].tipo, TipoCaminhao::Onibus);
    EXPECT_EQ(out.vehicles[1].displayName, "Ípsilon");
    EXPECT_EQ(out.vehicles[1].tipo, TipoCaminhao::Carro);
    EXPECT_FLOAT_EQ(out.vehicles[1].cameraEight, 0.5f);
    // The capital K comes from the resolver's prefab, not from the "known" in the JSON, so this
    // shows that the resolver's result was stored.
    EXPECT_EQ(out.vehicles[1].template_.name, "Known");
}

TEST_F(CatalogLoader, RefusesBadEntriesAndLeavesTheCatalogAsItWas) {
    // A valid entry placed ahead of the faulty one, which puts the fault at vehicles[1]. Used
    // twice, it also serves as the repeated id.
    const std::string good =
        R"({"id": "a", "displayName": "A", "price": 1, "template": "known", "tipo": "Reboque",
            "cameraDistance": 8, "cameraEight": 1})";
    struct Case {
        const char* name;
        std::string entries, message;
    };
    // Each case breaks one rule. 9e42 and 1e39 are valid JSON numbers that fit a double, but an
    // int ends at 2147483647 and a float near 3.4e38, so they need range checks before conversion.
    // "price above" is longer than "price" to tell this refusal from a missing or negative price.
    const Case cases[] = {
        {"missing price",
         R"({"id": "b", "displayName": "B", "template": "known", "tipo": "Reboque",
             "cameraDistance": 8, "cameraEight": 1})",
         "price"},
        {"unknown tipo",
         R"({"id": "b", "displayName": "B", "price": 1, "template": "known", "tipo": "Trator",
             "cameraDistance": 8, "cameraEight": 1})",
         "Trator"},
        {"unknown template",
         R"({"id": "b", "displayName": "B", "price": 1, "template": "nope", "tipo": "Reboque",
             "cameraDistance": 8, "cameraEight": 1})",
         "nope"},
        {"repeated id", good, "repeated"},
        {"negative price",
         R"({"id": "b", "displayName": "B", "price": -5, "template": "known", "tipo": "Carro",
             "cameraDistance": 8, "cameraEight": 1})",
         "price"},
        {"price beyond an int",
         R"({"id": "b", "displayName": "B", "price": 9e42, "template": "known", "tipo": "Carro",
             "cameraDistance": 8, "cameraEight": 1})",
         "price above"},
        {"camera distance beyond a float",
         R"({"id": "b", "displayName": "B", "price": 1, "template": "known", "tipo": "Carro",
             "cameraDistance": 1e39, "cameraEight": 1})",
         "finite"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VehicleCatalogSO out;
        out.vehicles.push_back(Entry("before"));
        std::string error;
        EXPECT_FALSE(LoadVehicleCatalog(Write(R"({"vehicles": [)" + good + ", " + c.entries + "]}"),
                                        Resolve, out, error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_NE(error.find("vehicles[1]"), std::string::npos) << error;
        // The first entry was valid, so a loader that appended as it read would leave two vehicles
        // here. The output may change only once the whole file has passed.
        ASSERT_EQ(out.count(), 1);
        EXPECT_EQ(out.vehicles[0].id, "before");
    }
    VehicleCatalogSO out;
    std::string error;
    EXPECT_FALSE(LoadVehicleCatalog((dir.path() / "none.json").string(), Resolve, out, error));
    EXPECT_NE(error.find("cannot open"), std::string::npos);
}

}  // namespace
}  // namespace boleia
