// The showroom camera: start angles, distance and pitch limits, drag and pinch; and the plain
// showcase orbit.
#include "economy/ShopCamera.h"

#include <gtest/gtest.h>

#include "economy/CameraRotation.h"
#include "economy/VehicleShop.h"
#include "support/test_world.h"

namespace boleia {
namespace {

// Drives the showroom camera with queued touches and wheel turns, then compares its angles,
// distance and position with worked-out values. Queued input counts only at the next Step, so a
// gesture is a series of queue and step pairs. The fixture puts the pivot at (10, 0, 5) and the
// point looked at 1.5 above it. The last two tests build their own subjects: a shop that hands its
// camera a catalog entry, and the plain mouse orbit.
class ShowroomCamera : public ::testing::Test {
protected:
    test::TestWorld t;
    Transform* pivot = nullptr;
    ShopCamera* cam = nullptr;
    ShopTouchField* field = nullptr;

    void SetUp() override {
        pivot = &t.world().CreateObject("Vitrine")->transform();
        pivot->SetPosition({10, 0, 5});
        GameObject* canvas = CreateCanvas(t.world(), "Canvas");
        GameObject* area = CreatePanel(&canvas->transform(), "AreaToque", Color::Clear(), 0);
        // The fields are filled in between BeginBuild and EndBuild, so the camera starts with its
        // pivot, touch field and height in place.
        t.world().BeginBuild();
        field = area->AddComponent<ShopTouchField>();
        cam = t.world().CreateObject("CameraLoja")->AddComponent<ShopCamera>();
        cam->touchField = field;
        cam->pivot = pivot;
        cam->alturaOffset = 1.5f;
        t.world().EndBuild();
    }
    // Measures from the point 1.5 above the pivot, the offset given in SetUp. A test that changes
    // alturaOffset or the pivot has to measure for itself.
    float Distance() const {
        return glm::length(cam->transform().position() - (pivot->position() + Vector3(0, 1.5f, 0)));
    }
    // One finger (touch 0) dragged by `delta` window pixels over two frames.
    void Drag(Vector2 from, Vector2 delta) {
        // Each phase gets its own frame, so the move is measured from a position already seen.
        // Ended repeats the last position, so lifting the finger adds no movement.
        t.input().QueueTouch(0, from, TouchPhase::Began);
        t.Step();
        t.input().QueueTouch(0, from + delta, TouchPhase::Moved);
        t.Step();
        t.input().QueueTouch(0, from + delta, TouchPhase::Ended);
        t.Step();
    }
    // The fingers lie level on both sides of (640, 360): a gap of 200 puts them at x 540 and 740.
    // Both moves are queued before one Step, so the gap changes within a single frame.
    void Pinch(float startGap, float endGap) {
        Vector2 c{640, 360};
        t.input().QueueTouch(1, c - Vector2(startGap / 2, 0), TouchPhase::Began);
        t.input().QueueTouch(2, c + Vector2(startGap / 2, 0), TouchPhase::Began);
        t.Step();
        t.input().QueueTouch(1, c - Vector2(endGap / 2, 0), TouchPhase::Moved);
        t.input().QueueTouch(2, c + Vector2(endGap / 2, 0), TouchPhase::Moved);
        t.Step();
        t.input().QueueTouch(1, c - Vector2(endGap / 2, 0), TouchPhase::Ended);
        t.input().QueueTouch(2, c + Vector2(endGap / 2, 0), TouchPhase::Ended);
        t.Step();
    }
};

TEST_F(ShowroomCamera, StartsAtItsInitialAnglesLookingAtThePivot) {
    cam->distanciaAtual = 10;
    t.Step();
    EXPECT_FLOAT_EQ(cam->rotX, 88);
    EXPECT_FLOAT_EQ(cam->rotY, 9);
    EXPECT_NEAR(Distance(), 10, 1e-3f);
    Vector3 toPivot =
        glm::normalize(pivot->position() + Vector3(0, 1.5f, 0) - cam->transform().position());
    // Two unit vectors have a dot product of 1 when they point the same way; this tolerance allows
    // about 0.8 degrees.
    EXPECT_NEAR(glm::dot(toPivot, cam->transform().forward()), 1, 1e-4f);
    // Pitch 9 looks slightly down, yaw 88 looks along +X.
    EXPECT_GT(cam->transform().position().y, pivot->position().y + 1.5f);
    EXPECT_LT(cam->transform().position().x, pivot->position().x);
}

TEST_F(ShowroomCamera, InitialPitchOutsideTheLimitsIsClampedWhenEnabled) {
    cam->rotacaoInicial = {85, 0};
    // The initial angles are applied on enabling, so switching off and on makes the new value
    // count. The pitch of 85 is cut to 70 at once, without a frame.
    cam->SetEnabled(false);
    cam->SetEnabled(true);
    EXPECT_FLOAT_EQ(cam->rotY, 70);
}

TEST_F(ShowroomCamera, DistanceIsKeptInsideTheZoomLimits) {
    struct Case {
        float asked, kept;
    };
    // The limits are 3 and 15: 20 comes down to 15, 1 goes up to 3, and 9 stays. The field itself
    // is corrected, not just the position.
    for (Case c : {Case{20, 15}, {1, 3}, {9, 9}}) {
        cam->distanciaAtual = c.asked;
        t.Step();
        EXPECT_FLOAT_EQ(cam->distanciaAtual, c.kept) << c.asked;
        EXPECT_NEAR(Distance(), c.kept, 1e-3f);
    }
}

TEST_F(ShowroomCamera, DragTurnsAndPitchStopsAtItsLimits) {
    t.Step();
    Drag({400, 400}, {50, 0});  // to the right: yaw grows
    EXPECT_GT(cam->rotX, 88);
    EXPECT_FLOAT_EQ(cam->rotY, 9);
    float yaw = cam->rotX;
    t.Step(3);
    EXPECT_FLOAT_EQ(cam->rotX, yaw);  // no drag this frame, no turn

    Drag({400, 600}, {0, -500});  // far upwards: pitch to its top limit
    EXPECT_FLOAT_EQ(cam->rotY, 70);
    Drag({400, 100}, {0, 600});
    EXPECT_FLOAT_EQ(cam->rotY, -20);

    cam->inverterEixoY = true;
    // The pitch starts at its lower limit of -20, where an uninverted downward drag would leave
    // it, so only the inversion can raise it.
    Drag({400, 100}, {0, 100});  // downwards now raises the pitch
    EXPECT_GT(cam->rotY, -20);
}

TEST_F(ShowroomCamera, SpreadingTwoFingersComesCloserAndPinchingGoesAway) {
    cam->distanciaAtual = 9;
    t.Step();
    Pinch(200, 400);  // spread by 200 px: 200 × 0.5 × 0.02 = 2 m closer
    EXPECT_NEAR(cam->distanciaAtual, 7, 1e-3f);
    Pinch(400, 200);
    EXPECT_NEAR(cam->distanciaAtual, 9, 1e-3f);
    // Spread by 1100 px: 1100 × 0.5 × 0.02 = 11 m, more than the 9 m there are.
    Pinch(100, 1200);  // far beyond: stops at the near limit
    EXPECT_FLOAT_EQ(cam->distanciaAtual, 3);
}

TEST_F(ShowroomCamera, TheMouseWheelOverTheShowroomZooms) {
    cam->distanciaAtual = 9;
    t.Step();
    t.input().QueueMouseMove({640, 360});
    t.Step();
    // Checked first, so that a pointer that misses the area is not mistaken for a broken zoom.
    ASSERT_TRUE(field->hovered());
    t.input().QueueScroll(2);  // two notches away from the player: closer
    t.Step();
    EXPECT_NEAR(cam->distanciaAtual, 7, 1e-4f);
    t.Step();
    EXPECT_NEAR(cam->distanciaAtual, 7, 1e-4f);  // one notch counts once
}

TEST_F(ShowroomCamera, WithoutAPivotNothingMoves) {
    cam->pivot = nullptr;
    t.Step();
    Vector3 before = cam->transform().position();
    Drag({400, 400}, {80, 80});
    EXPECT_EQ(cam->transform().position(), before);
    // The angle must not build up unseen either, or the camera would jump once it had a pivot
    // again.
    EXPECT_FLOAT_EQ(cam->rotX, 88);
}

TEST_F(ShowroomCamera, ShopPutsAFarCatalogCameraAtTheLimitFromTheFirstFrame) {
    auto catalog = std::make_shared<VehicleCatalogSO>();
    VehicleEntry e;
    e.id = "longe";
    e.cameraDistance = 20;
    e.cameraEight = 2;
    e.template_ = Prefab{"Longe", [](GameObject&) {}};
    catalog->vehicles.push_back(e);
    Transform* point = &t.world().CreateObject("Ponto")->transform();
    point->SetPosition({-30, 0, 0});
    // Cleared, so the check below can pass only if the shop sets the pivot itself.
    cam->pivot = nullptr;
    t.world().BeginBuild();
    auto* shop = t.world().CreateObject("Loja")->AddComponent<VehicleShop>();
    shop->catalog = catalog;
    shop->previewPoint = point;
    shop->shopCamera = cam;
    t.world().EndBuild();
    t.Step();
    ASSERT_TRUE(shop->currentPreview);
    EXPECT_EQ(cam->pivot.get(), &shop->currentPreview->transform());
    EXPECT_FLOAT_EQ(cam->alturaOffset, 2);
    EXPECT_FLOAT_EQ(cam->distanciaAtual, 15);
    // Height 2 comes from the catalog entry, so the fixture's Distance(), which assumes 1.5, does
    // not fit here.
    EXPECT_NEAR(glm::length(cam->transform().position() - (point->position() + Vector3(0, 2, 0))),
                15, 1e-3f);
}

TEST(CameraRotation, TheMouseWithTheLeftButtonSwingsItAroundTheTarget) {
    test::TestWorld t;
    Transform* target = &t.world().CreateObject("Alvo")->transform();
    target->SetPosition({0, 1, 0});
    GameObject* go = t.world().CreateObject("Camera");
    go->transform().SetPosition({0, 1, -10});
    t.world().BeginBuild();
    auto* orbit = go->AddComponent<CameraRotation>();
    orbit->target = target;
    t.world().EndBuild();
    t.Step();
    // The test never sets a distance: 10 follows from the two starting positions.
    EXPECT_NEAR(orbit->distance, 10, 1e-4f);
    Vector3 start = go->transform().position();

    // Gives the pointer a known place first, so the next move is exactly 200 px.
    t.input().QueueMouseMove({300, 300});
    t.Step();
    t.input().QueueMouseMove({500, 300});  // no button: nothing turns
    t.Step();
    EXPECT_NEAR(glm::length(go->transform().position() - start), 0, 1e-4f);

    // The button goes down in a frame of its own, so the whole 20 px that follow count as a drag.
    t.input().QueueMouseButton(0, true);
    t.Step();
    t.input().QueueMouseMove({520, 300});  // 20 px × 0.1 × 5 = 10 degrees
    t.Step();
    Vector3 p = go->transform().position();
    EXPECT_NEAR(glm::length(p - target->position()), 10, 1e-3f);
    Vector3 a = glm::normalize(start - target->position());
    Vector3 b = glm::normalize(p - target->position());
    // Rounding can push the dot product just past 1, where acos gives no number, hence the clamp.
    EXPECT_NEAR(glm::degrees(std::acos(glm::clamp(glm::dot(a, b), -1.f, 1.f))), 10, 0.05f);
    Vector3 toTarget = glm::normalize(target->position() - p);
    EXPECT_NEAR(glm::dot(toTarget, go->transform().forward()), 1, 1e-4f);
}

}  // namespace
}  // namespace boleia
