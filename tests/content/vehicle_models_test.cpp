// Vehicle and trailer templates with their models: named points where the cameras, hands,
// driver and rides look for them, meshed wheels the controller moves, lamps, mirrors, beacon,
// the kind and the spawn wiring; trailers tagged "Trailer".
#include "content/vehicles/GameVehicles.h"

#include <gtest/gtest.h>

#include "platform/render/mesh_renderer.h"
#include "platform/vehicle/vehicle_trailer.h"
#include "replication/OnSpawnTruck.h"
#include "support/test_world.h"

namespace boleia::content {
namespace {

// Builds vehicles and trailers from their templates, instantiates them in a test world and looks
// up children by path to check what other systems rely on. The parameterized test runs once per
// vehicle kind and compares the instance with the definition it was built from; the plain tests
// cover sharing between instances, trailer bodies and refused names. A point counts as inside the
// body when it lies in at least one box, with 0.05 of slack per side: a box of size 2 centred on 0
// reaches from -1.05 to 1.05 on that axis.
bool Inside(const VehicleDefinition& d, Vector3 p) {
    for (const BoxPart& b : d.boxes)
        if (glm::all(glm::lessThanEqual(glm::abs(p - b.center), b.size * 0.5f + 0.05f)))
            return true;
    return false;
}

// Takes null, so the result of a failed Find can be passed straight in and counts as not meshed. A
// renderer without materials or a filter without a mesh fails as well.
bool Meshed(const Transform* t) {
    auto* r = t ? t->gameObject().GetComponent<MeshRenderer>() : nullptr;
    return r && !r->sharedMaterials.empty() && t->gameObject().GetComponent<MeshFilter>() &&
           t->gameObject().GetComponent<MeshFilter>()->mesh;
}

struct VehicleCase {
    const char* file;
    TipoCaminhao tipo;
};

class VehicleModels : public ::testing::TestWithParam<VehicleCase> {
protected:
    test::TestWorld tw;
};

TEST_P(VehicleModels, CarryTheNamedPointsPartsKindAndSpawnWiring) {
    const VehicleCase c = GetParam();
    std::optional<VehicleDefinition> def = FindVehicleDefinition(c.file);
    ASSERT_TRUE(def);
    Prefab prefab = MakeGameVehicleTemplate(c.file);
    ASSERT_TRUE(prefab);
    // Placed at the origin without rotation, so positions in the world and positions relative to
    // the root agree.
    GameObject* v = tw.world().Instantiate(prefab, {0, 0, 0}, QuaternionIdentity());
    Transform& root = v->transform();

    // Points the cameras, hands, driver, enter/exit and rides use.
    Transform* pivot = root.Find("PivotCam");
    ASSERT_NE(pivot, nullptr);
    EXPECT_EQ(pivot->parent(), &root);
    Transform* eye = root.Find("CamInterna");
    ASSERT_NE(eye, nullptr);
    EXPECT_TRUE(Inside(*def, eye->localPosition)) << "the driver's eyes are inside the body";
    Transform* hands = root.Find("Hands");
    ASSERT_NE(hands, nullptr);
    ASSERT_GE(hands->childCount(), 1);
    // World positions are compared here, so the two points need not share a parent.
    EXPECT_LT(glm::distance(hands->position(), eye->position()), 0.9f);
    Transform* driver = root.Find("Driver");
    ASSERT_NE(driver, nullptr);
    EXPECT_GT(driver->gameObject().GetComponentsInChildren<MeshRenderer>().size(), 1u);
    ASSERT_NE(root.Find("EnterPoint"), nullptr);
    Transform* seat = root.Find("PassengerPivot");
    ASSERT_NE(seat, nullptr);
    // The pivot is raised by 0.4 before the test, so it is the space above the seat point that has
    // to be within the body.
    EXPECT_TRUE(Inside(*def, seat->localPosition + Vector3(0, 0.4f, 0)));
    EXPECT_LT(eye->localPosition.x, 0) << "the driver sits on the left";

    // Every wheel model the controller moves has a tyre and rim.
    auto* controller = v->GetComponent<VehicleController>();
    ASSERT_NE(controller, nullptr);
    // Two wheels are expected for each axle, so a definition with three axles needs six. This also
    // ties the controller to the definition loaded above, not to a fixed count.
    ASSERT_EQ(controller->wheels.size(), def->axles.size() * 2);
    for (const VehicleWheel& w : controller->wheels) {
        ASSERT_TRUE(w.wheelModel);
        EXPECT_EQ(w.wheelModel->gameObject().name, "Model");
        EXPECT_TRUE(Meshed(w.wheelModel.get()));
        // Exactly two material slots, one for the tyre and one for the rim.
        EXPECT_EQ(w.wheelModel->gameObject().GetComponent<MeshRenderer>()->sharedMaterials.size(),
                  2u);
    }

    // Lamps whose glass glows through the emission keyword, mirrors and the beacon.
    for (const char* lamp : {"Luzes/FarolEsquerdo", "Luzes/FarolDireito", "Luzes/LanternaEsquerda",
                             "Luzes/LanternaDireita", "Luzes/SetaDianteiraEsquerda",
                             "Luzes/SetaTraseiraDireita", "Luzes/ReEsquerda"}) {
        Transform* l = root.Find(lamp);
        // Stops the test when a lamp is missing, because the next line dereferences it.
        ASSERT_TRUE(Meshed(l)) << lamp;
        Material* m = l->gameObject().GetComponent<MeshRenderer>()->sharedMaterial();
        EXPECT_GT(m->GetColor("_EmissionColor").r, 0.5f) << lamp;
    }
    for (const char* part :
         {"RetrovisorEsquerdo", "RetrovisorDireito", "Giroflex", "Volante", "PainelInstrumentos"})
        EXPECT_TRUE(Meshed(root.Find(part))) << part;
    // Front lamps face forward, tail lamps back.
    EXPECT_GT(root.Find("Luzes/FarolEsquerdo")->localPosition.z, 0);
    // Forward is +z and the left side is -x in the vehicle's own frame, which the mirror checks
    // below use too.
    EXPECT_LT(root.Find("Luzes/LanternaEsquerda")->localPosition.z, 0);
    EXPECT_LT(root.Find("RetrovisorEsquerdo")->localPosition.x, 0);
    EXPECT_GT(root.Find("RetrovisorDireito")->localPosition.x, 0);

    // The shell the cab view hides is on its own layer; the cab's inside is not.
    int shell = 0;
    // Passing true takes in inactive children, so a shell part that starts switched off is still
    // counted.
    for (MeshRenderer* r : v->GetComponentsInChildren<MeshRenderer>(true))
        if (r->gameObject().layer == kVehicleShellLayer) ++shell;
    EXPECT_GT(shell, 0);
    // A camera that masks out the shell layer must still draw the steering wheel, so it has to
    // stay on the ordinary vehicle layer.
    EXPECT_EQ(root.Find("Volante")->gameObject().layer, kVehicleLayer);

    auto* info = v->GetComponent<TipoCaminhaoInfo>();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->tipo, c.tipo);
    auto* spawn = v->GetComponent<OnSpawnTruck>();
    ASSERT_NE(spawn, nullptr);
    // The spawn component must point at the controller of this very instance; a reference left on
    // the template's own controller would fail here.
    EXPECT_EQ(spawn->carController.get(), controller);
    EXPECT_EQ(v->tag, "Untagged") << "only the spawner makes a vehicle the player's \"Truck\"";
}

// The last argument names each run after its definition file. GoogleTest accepts only letters,
// digits and underscores there and needs the names to be unique, so a new case has to keep to
// both.
INSTANTIATE_TEST_SUITE_P(SixKinds, VehicleModels,
                         ::testing::Values(VehicleCase{"tractor_unit", TipoCaminhao::Reboque},
                                           VehicleCase{"dump_truck", TipoCaminhao::Cacamba},
                                           VehicleCase{"box_truck", TipoCaminhao::Carroceria},
                                           VehicleCase{"bus", TipoCaminhao::Onibus},
                                           VehicleCase{"car", TipoCaminhao::Carro},
                                           VehicleCase{"car_towing", TipoCaminhao::CarroReboque}),
                         [](const auto& info) { return std::string(info.param.file); });

// Equality here is of the mesh and material references, not of their contents, so a template that
// built fresh copies for each instance would fail even if they looked the same. One wheel mesh and
// the first material of the cab stand for the rest.
TEST(VehicleModelKit, InstancesOfOneTemplateShareMeshesAndMaterials) {
    test::TestWorld tw;
    Prefab prefab = MakeGameVehicleTemplate("box_truck");
    GameObject* a = tw.world().Instantiate(prefab);
    GameObject* b = tw.world().Instantiate(prefab);
    auto wheel = [](GameObject* v) { return v->transform().Find("Wheels/Wheel0/Model"); };
    EXPECT_EQ(wheel(a)->gameObject().GetComponent<MeshFilter>()->mesh,
              wheel(b)->gameObject().GetComponent<MeshFilter>()->mesh);
    EXPECT_EQ(a->transform()
                  .Find("Carroceria/Cabine")
                  ->gameObject()
                  .GetComponent<MeshRenderer>()
                  ->sharedMaterials[0],
              b->transform()
                  .Find("Carroceria/Cabine")
                  ->gameObject()
                  .GetComponent<MeshRenderer>()
                  ->sharedMaterials[0]);
}

TEST(TrailerModels, EachBodyIsATaggedTrailerWithMeshedWheelsAndTailLamps) {
    test::TestWorld tw;
    struct Case {
        const char* file;
        TrailerBody body;
        const char* part;
    };
    // Each case names a part that its body should bring. Two definition files appear twice with
    // different bodies, which shows that the body argument, and not the file, decides the part.
    for (Case c : {Case{"semi_trailer_3axle", TrailerBody::Bau, "Carroceria/Bau"},
                   {"semi_trailer_3axle", TrailerBody::Frigorifico, "Carroceria/UnidadeFrio"},
                   {"semi_trailer_2axle", TrailerBody::Graneleiro, "Carroceria/Lona"},
                   {"semi_trailer_2axle", TrailerBody::Madeira, "Carroceria/Tora"},
                   {"car_trailer", TrailerBody::Carretinha, "Carroceria/Cambao"}}) {
        SCOPED_TRACE(c.part);
        Prefab prefab = MakeGameTrailerTemplate(c.file, c.body, 5000);
        ASSERT_TRUE(prefab);
        GameObject* t = tw.world().Instantiate(prefab);
        EXPECT_EQ(t->tag, "Trailer");
        auto* trailer = t->GetComponent<VehicleTrailer>();
        ASSERT_NE(trailer, nullptr);
        for (const auto& w : trailer->wheels) EXPECT_TRUE(Meshed(w.wheelModel.get()));
        EXPECT_TRUE(Meshed(t->transform().Find(c.part)));
        EXPECT_TRUE(Meshed(t->transform().Find("Luzes/LanternaEsquerda")));
        // The truck spawn wiring belongs to drivable vehicles and must not end up on a trailer.
        EXPECT_EQ(t->GetComponent<OnSpawnTruck>(), nullptr);
    }
    // The two builders do not accept each other's definitions: a tractor unit gives no trailer and
    // a car trailer gives no vehicle. An unknown name also yields an empty prefab that the caller
    // can test.
    EXPECT_FALSE(MakeGameTrailerTemplate("tractor_unit", TrailerBody::Bau));
    EXPECT_FALSE(MakeGameVehicleTemplate("car_trailer"));
    EXPECT_FALSE(MakeGameVehicleTemplate("no_such_vehicle"));
}

}  // namespace
}  // namespace boleia::content
