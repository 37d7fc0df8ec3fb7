// Speed cameras: the grades at their boundaries, the notice's texts, a fine the balance cannot
// cover, the black-and-white photo, and two paired cameras that fine a passage once.
#include <gtest/gtest.h>

#include "content/vehicles/VehicleTemplates.h"
#include "core/GameNames.h"
#include "economy/DinheiroManager.h"
#include "platform/format/format.h"
#include "platform/render/texture.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle/vehicle_settings.h"
#include "road/Radar.h"
#include "support/test_world.h"

namespace boleia {
namespace {

// Checks speed grading first through Radar's static functions, then through a whole passage in a
// physics world. There, two trigger zones stand 60 units apart on the path of a floating truck,
// and Pass drives it through them at a set speed. A camera that fines writes to the one notice
// both share and debits the ledger, so the tests read the outcome from the notice, the balance and
// the history. Each test gets a fresh world from the fixture.
TEST(RadarGrades, BoundariesBelongToTheLowerGrade) {
    struct Case {
        float speed;
        bool fined;
        const char* grade;
        float fine;
    } cases[] = {
        {66.0f, false, "", 0},
        {66.1f, true, "Média", 130.16f},
        {72.0f, true, "Média", 130.16f},
        {72.1f, true, "Grave", 195.23f},
        {90.0f, true, "Grave", 195.23f},
        {90.1f, true, "Gravíssima", 880.41f},
        {200.0f, true, "Gravíssima", 880.41f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Radar::Multavel(c.speed, 60), c.fined) << c.speed;
        // Speeds that are not fined have no grade, so the empty grade in those rows is never
        // compared.
        if (!c.fined) continue;
        Radar::Gravidade g = Radar::Classificar(c.speed, 60);
        EXPECT_STREQ(g.natureza, c.grade) << c.speed;
        EXPECT_FLOAT_EQ(g.valor, c.fine) << c.speed;
    }
    // Other limits keep the same shares: 110 km/h exactly at 110 % of 100 is not fined.
    EXPECT_FALSE(Radar::Multavel(110, 100));
    // 150 is exactly 150 % of the limit, the top of this grade, just as 90 is for a limit of 60.
    EXPECT_STREQ(Radar::Classificar(150, 100).natureza, "Grave");
}

class SpeedCamera : public ::testing::Test {
protected:
    SpeedCamera() : tw(0.02f) {
        // The notice's decimal comma comes from this culture. It outlives the fixture, so the
        // destructor puts the invariant one back for later tests.
        SetCurrentCulture(Culture::FromName("pt-BR"));
        VehicleSettings::Reset();
        names::ApplyToEngine();
        World& w = tw.world();
        w.MakeCurrent();
        ledger = w.CreateObject("Dinheiro")->AddComponent<DinheiroManager>();
        Transform* canvas = &CreateCanvas(w, "Hud")->transform();
        notice = CreatePanel(canvas, "PainelRadar", Color::White());
        Transform* n = &notice->transform();
        valor = CreateText(n, "textoValorMulta", "");
        atual = CreateText(n, "textoVelocidadeAtual", "");
        via = CreateText(n, "textoVelocidadeDaVia", "");
        natureza = CreateText(n, "textoNaturezaMulta", "");
        foto = CreatePanel(n, "imagemTruck", Color::White())->GetComponent<Image>();
        // Hidden at the start, so a visible notice proves that a camera opened it.
        notice->SetActive(false);
        a = Camera("RadarA", 0);
        b = Camera("RadarB", 60);
        auto def = content::FindVehicleDefinition("tractor_unit");
        // Same height as the zones and 40 units before the first one, which spans z -3 to 3; the
        // second spans 57 to 63.
        GameObject* o =
            w.Instantiate(content::MakeVehiclePrefab(*def), {0, 50, -40}, QuaternionIdentity());
        o->tag = "Truck";
        truck = o->GetComponent<VehicleController>();
        Rigidbody* rb = truck->rigidbody();
        // Nothing lies under the truck, so with gravity it would drop out of the zones.
        rb->useGravity = false;
        tw.Step();
    }
    ~SpeedCamera() override { SetCurrentCulture(Culture::Invariant()); }

    Radar* Camera(const char* name, float z) {
        GameObject* go = tw.world().CreateObject(name);
        go->transform().SetPosition({0, 50, z});
        auto* zone = go->AddComponent<BoxCollider>();
        zone->isTrigger = true;
        zone->size = {10, 10, 6};
        auto* r = go->AddComponent<Radar>();
        r->painelMulta = notice;
        r->textoValorMulta = valor;
        r->textoVelocidadeAtual = atual;
        r->textoVelocidadeDaVia = via;
        r->textoNaturezaMulta = natureza;
        r->imagemTruck = foto;
        GameObject* cam = tw.world().CreateObject("Camera", &go->transform());
        // Inside this class, Camera names the method, so the component type needs its namespace.
        r->camRadar = cam->AddComponent<boleia::Camera>();
        r->camRadar->SetEnabled(false);
        return r;
    }

    // Moves the floating truck north through the cameras at `kmh` (its controller measures it).
    void Pass(float kmh, float seconds) {
        for (float t = 0; t < seconds; t += 0.02f) {
            // Set again before every step, so nothing that slows the truck builds up over the
            // pass. The 0.02 s matches the world's step, and 3.6 turns km/h into units per second.
            truck->rigidbody()->SetVelocity({0, 0, kmh / 3.6f});
            tw.Step();
        }
    }

    test::TestWorld tw;
    DinheiroManager* ledger = nullptr;
    GameObject* notice = nullptr;
    Text *valor = nullptr, *atual = nullptr, *via = nullptr, *natureza = nullptr;
    Image* foto = nullptr;
    Radar *a = nullptr, *b = nullptr;
    VehicleController* truck = nullptr;
};

TEST_F(SpeedCamera, FinesShowsTheNoticeWithAGreyPhotoForSixSeconds) {
    ledger->saldo = 1000;
    // 91 km/h is about 25.3 units per second, so 2.1 s carries the truck from -40 to about 13. It
    // is 152 % of the limit, the top grade.
    Pass(91, 2.1f);  // into the first zone only
    ASSERT_TRUE(a->multou);
    EXPECT_TRUE(notice->activeSelf());
    EXPECT_EQ(valor->text, "R$ 880,41");
    EXPECT_EQ(atual->text, Format("{0:F1} km/h", truck->speed));
    EXPECT_NEAR(truck->speed, 91, 0.1f);
    EXPECT_EQ(via->text, "60,0 km/h");
    EXPECT_EQ(natureza->text, "Gravíssima");
    EXPECT_NEAR(ledger->saldo, 1000 - 880.41f, 1e-3f);
    EXPECT_EQ(ledger->historico[0].descricao, "Multa de Velocidade");
    ASSERT_NE(foto->texture, nullptr);
    const render::Image& px = foto->texture->pixels();
    ASSERT_EQ(px.width, Radar::kLadoFoto);
    ASSERT_EQ(px.height, Radar::kLadoFoto);
    // Samples one pixel in 997, four bytes each: equal red, green and blue mean grey, and alpha
    // must stay opaque.
    for (size_t i = 0; i < px.rgba.size(); i += 4 * 997) {
        EXPECT_EQ(px.rgba[i], px.rgba[i + 1]);
        EXPECT_EQ(px.rgba[i], px.rgba[i + 2]);
        EXPECT_EQ(px.rgba[i + 3], 255);
    }
    // Left rolling, the truck would reach the second camera during the wait and could open the
    // shared notice again.
    truck->rigidbody()->SetVelocity(Vector3(0));
    tw.StepSeconds(6.1f);
    EXPECT_FALSE(notice->activeSelf());
    EXPECT_FALSE(a->multou);
}

TEST_F(SpeedCamera, AFineTheBalanceCannotCoverStillShowsTheNotice) {
    ledger->saldo = 500;
    // 158 % of the limit costs 880.41, more than the 500 held, so the balance must stay whole
    // rather than go negative.
    Pass(95, 2.1f);
    EXPECT_TRUE(notice->activeSelf());
    EXPECT_FLOAT_EQ(ledger->saldo, 500);
}

TEST_F(SpeedCamera, PairedCamerasPassedWithinSixSecondsFineOnce) {
    // The link is set both ways, as each camera knows only the one it names.
    a->outroRadarProximo = b;
    b->outroRadarProximo = a;
    ledger->saldo = 1000;
    Pass(80, 5.5f);  // 122 units: through both zones within 3 s
    EXPECT_GT(truck->transform().position().z, 65);
    // 80 is 133 % of 60, the middle grade; two separate fines would have taken 390.46.
    EXPECT_NEAR(ledger->saldo, 1000 - 195.23f, 1e-3f);
    EXPECT_EQ(ledger->historico.size(), 1u);
}

TEST_F(SpeedCamera, UnpairedCamerasFineEachAndALegalSpeedIsNotFined) {
    ledger->saldo = 1000;
    // 65 stays under the 66 at which fining starts, though it is above the posted 60.
    Pass(65, 6);
    EXPECT_FLOAT_EQ(ledger->saldo, 1000);
    EXPECT_FALSE(notice->activeSelf());
    truck->transform().SetPosition({0, 50, -40});
    tw.Step(3);
    // The zones are about 3 s apart at this speed, inside the six seconds of the paired case, so
    // only the missing link makes both cameras fine: 2 x 130.16 = 260.32.
    Pass(70, 6);
    EXPECT_NEAR(ledger->saldo, 1000 - 2 * 130.16f, 1e-3f);
}

}  // namespace
}  // namespace boleia
