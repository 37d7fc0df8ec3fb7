// The customization the game's vehicle templates carry: paint slots on the parts a player
// would paint, panels whose picture stands upright and fills the side, accessories that start
// hidden, and the seated driver's skin with its sync.
#include <gtest/gtest.h>

#include "content/vehicles/Customization.h"
#include "content/vehicles/GameVehicles.h"
#include "customization/Customizer.h"
#include "customization/TruckDriverSkinSync.h"
#include "customization/VehiclePaintSync.h"
#include "support/test_world.h"

namespace boleia {
namespace {

std::vector<std::string> SlotNames(const VehiclePaintManager& p) {
    std::vector<std::string> out;
    for (const auto& s : p.slots)
        out.push_back(s.slotName + "/" + VehiclePaintManager::EffectiveSaveName(s));
    return out;
}

TEST(VehicleCustomization, EveryVehicleHasItsSlotsAccessoriesAndDriver) {
    test::TestWorld t;
    struct Case {
        Prefab prefab;
        std::vector<std::string> slots;
        size_t accessories;
        bool driver;
    };
    const std::vector<Case> cases = {
        {content::MakeGameVehicleTemplate("tractor_unit"), {"Cabine/TractorUnit_Cabine"}, 5, true},
        {content::MakeGameVehicleTemplate("box_truck"),
         {"Cabine/BoxTruck_Cabine", "Baú Esquerda/BoxTruck_Bau_Esquerda",
          "Baú Direita/BoxTruck_Bau_Direita"},
         5,
         true},
        {content::MakeGameVehicleTemplate("bus"), {"Lateral/Bus_Lateral"}, 3, true},
        {content::MakeGameVehicleTemplate("car"), {"Lataria/Car_Lataria"}, 3, true},
        {content::MakeGameTrailerTemplate("semi_trailer_3axle", content::TrailerBody::Bau),
         {"Lateral Esquerda/Carreta_Bau_Esquerda", "Lateral Direita/Carreta_Bau_Direita"},
         1,
         false},
        {content::MakeGameTrailerTemplate("semi_trailer_2axle", content::TrailerBody::Graneleiro),
         {"Lateral Esquerda/Carreta_Graos_Esquerda", "Lateral Direita/Carreta_Graos_Direita"},
         1,
         false},
        {content::MakeGameTrailerTemplate("car_trailer", content::TrailerBody::Carretinha),
         {"Lateral Esquerda/Carretinha_Esquerda", "Lateral Direita/Carretinha_Direita"},
         1,
         false},
    };
    for (const Case& c : cases) {
        GameObject* go = t.world().Instantiate(c.prefab);
        ASSERT_TRUE(go) << c.prefab.name;
        t.Step();
        auto* paint = go->GetComponent<VehiclePaintManager>();
        ASSERT_TRUE(paint) << c.prefab.name;
        EXPECT_EQ(SlotNames(*paint), c.slots) << c.prefab.name;
        for (const auto& s : paint->slots) {
            ASSERT_FALSE(s.meshes.empty());
            for (const auto& r : s.meshes)
                EXPECT_EQ(r->sharedMaterials.front(), s.originalMat) << s.slotName;
        }
        EXPECT_EQ(go->GetComponent<VehiclePaintSync>()->paint.get(), paint);
        auto* custom = go->GetComponent<Customizer>();
        ASSERT_TRUE(custom);
        EXPECT_EQ(custom->id + "(Clone)", go->name);  // the vehicle id
        EXPECT_EQ(custom->acessorio.size(), c.accessories) << c.prefab.name;
        for (const auto& a : custom->acessorio) {
            ASSERT_TRUE(a.acessorio) << a.nome;
            EXPECT_FALSE(a.acessorio->activeSelf()) << a.nome;  // a new vehicle: none installed
        }
        auto* driver = go->GetComponent<TruckDriverSkinSync>();
        EXPECT_EQ(driver != nullptr, c.driver) << c.prefab.name;
        if (driver) {
            ASSERT_TRUE(driver->driverSkin);
            EXPECT_EQ(driver->driverSkin->gameObject().name, "Driver");
            EXPECT_TRUE(driver->driverSkin->targetRenderer);
        }
        t.world().Destroy(go);
        t.Step();
    }
}

// Seen from outside, the picture's left edge is at the viewer's left and its top at the top:
// on the left side (-X) the front is on the viewer's left, on the right side the rear.
TEST(VehicleCustomization, PaintPanelsShowThePictureUprightAndFillingTheSide) {
    for (float side : {-1.f, 1.f}) {
        auto mesh = content::PaintPanelMesh(13.6f, 2.8f, side);
        const auto& v = mesh->vertices();
        const auto& uv = mesh->uv();
        ASSERT_EQ(v.size(), 4u);
        for (size_t i = 0; i < 4; ++i) {
            // u: 0 at the viewer's left end; the viewer's left is +Z (front) on the left side.
            const float leftEnd = side < 0 ? 6.8f : -6.8f;
            EXPECT_FLOAT_EQ(uv[i].x, v[i].z == leftEnd ? 0.f : 1.f) << side;
            EXPECT_FLOAT_EQ(uv[i].y, v[i].y > 0 ? 1.f : 0.f) << side;  // v up
            EXPECT_FLOAT_EQ(std::abs(v[i].z), 6.8f);                   // the whole length
            EXPECT_FLOAT_EQ(std::abs(v[i].y), 1.4f);                   // the whole height
        }
        // Front faces point out of the side.
        const auto& tri = mesh->indices();
        ASSERT_EQ(tri.size(), 6u);
        Vector3 n = glm::cross(v[tri[1]] - v[tri[0]], v[tri[2]] - v[tri[0]]);
        EXPECT_GT(n.x * side, 0) << side;
    }
}

}  // namespace
}  // namespace boleia
