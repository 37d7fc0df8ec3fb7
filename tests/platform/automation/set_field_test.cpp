// set-field: writing a live behaviour's listed fields from a script, and the refusals for
// fields that are not there, cannot be set, or cannot take the value.
#include <gtest/gtest.h>

#include "platform/automation/script_driver.h"
#include "platform/sky/sky.h"
#include "support/test_world.h"

namespace boleia {
namespace {

// Runs one-line set-field scripts against live behaviours and checks both the values written and
// the reasons given for refusals. SetFieldProbe offers one field for each kind of value, and
// RunScript plays a script in a given world and returns the pass and fail counts with the printed
// lines. The world is kept between runs, so written values stay and can be checked after the whole
// table has been played. The last test uses the same path on the sky's clock and checks that the
// sky reacts.
enum class Marcha { Re = -1, Neutro = 0, Drive = 1 };

// One field of every kind the registry knows.
class SetFieldProbe : public Behaviour {
public:
    int count = 1;
    // The narrow type gives a range to test: 255 is accepted, while 256 must be refused and not
    // wrap round to 0.
    uint8_t small = 3;
    float speed = 2.5f;
    double distance = 4;
    bool ligado = false;
    std::string nome = "inicial";
    Marcha marcha = Marcha::Neutro;
    Ref<GameObject> alvo;
    std::vector<int> lista{1, 2};
    Vector3 ponto{0};
    // Listed like the fields, so a path finds it, but it can only be read.
    static constexpr const char* CHAVE = "PROBE_KEY";
    int Dobro() const { return count * 2; }

    // Dobro() is listed with its parentheses, while scripts name it without them, as
    // SetFieldProbe.Dobro.
    BOLEIA_FIELDS(SetFieldProbe, count, small, speed, distance, ligado, nome, marcha, alvo, lista,
                  ponto, CHAVE, Dobro())
};

struct ScriptRun {
    int passed = 0, failed = 0;
    std::vector<std::string> out;
};

// Each call has its own driver, so counts and output start afresh, but it works on the caller's
// world. The driver steps before the world in every frame, for 20 frames at most.
ScriptRun RunScript(test::TestWorld& t, const std::string& script) {
    ScriptDriver driver;
    ScriptRun run;
    driver.print = [&](const std::string& s) { run.out.push_back(s); };
    driver.LoadText(script);
    for (int frames = 0; frames < 20 && driver.Step(t.world()); ++frames) t.Step();
    run.passed = driver.passed();
    run.failed = driver.failed();
    return run;
}

TEST(SetField, SetsNumbersBoolsTextsAndEnumsAndRefusesTheRest) {
    test::TestWorld t;
    GameObject* object = t.world().CreateObject("Probe");
    auto* probe = object->AddComponent<SetFieldProbe>();
    // The second instance makes SetFieldProbe[1] valid and gives the "2 live" in the out-of-range
    // message. The bare name means the first one, on Probe.
    t.world().CreateObject("Second")->AddComponent<SetFieldProbe>();

    struct Case {
        const char* line;
        const char* failure;  // "" when it must hold
    } cases[] = {
        {"set-field SetFieldProbe.count -42", ""},
        {"set-field SetFieldProbe.small 255", ""},
        {"set-field SetFieldProbe.speed 0.125", ""},
        {"set-field SetFieldProbe.distance 1e3", ""},
        {"set-field SetFieldProbe.ligado true", ""},
        {"set-field SetFieldProbe.nome \"Zé da Boleia\"", ""},
        {"set-field SetFieldProbe.marcha -1", ""},
        {"set-field SetFieldProbe[1].count 7", ""},
        {"set-field SetFieldProbe.nada 1", "no field 'nada' in SetFieldProbe"},
        {"set-field SetFieldProbe.count dois",
         "SetFieldProbe.count takes a whole number, not 'dois'"},
        {"set-field SetFieldProbe.count 1.5", "SetFieldProbe.count takes a whole number"},
        {"set-field SetFieldProbe.small 256", "SetFieldProbe.small takes a number from 0 to 255"},
        {"set-field SetFieldProbe.speed rapido",
         "SetFieldProbe.speed takes a number, not 'rapido'"},
        {"set-field SetFieldProbe.speed nan", "SetFieldProbe.speed takes a number"},
        {"set-field SetFieldProbe.ligado yes", "SetFieldProbe.ligado takes true or false"},
        {"set-field SetFieldProbe.marcha D", "SetFieldProbe.marcha takes a whole number (an enum"},
        {"set-field SetFieldProbe.alvo Probe", "SetFieldProbe.alvo is an object reference"},
        {"set-field SetFieldProbe.lista 3", "SetFieldProbe.lista is a list"},
        {"set-field SetFieldProbe.ponto 1", "SetFieldProbe.ponto is a list"},
        {"set-field SetFieldProbe.CHAVE x", "SetFieldProbe.CHAVE is a constant"},
        {"set-field SetFieldProbe.Dobro 4", "SetFieldProbe.Dobro is computed by the behaviour"},
        {"set-field SetFieldProbe.lista[0] 3", "only a behaviour's own field can be set"},
        {"set-field SetFieldProbe[5].count 3", "SetFieldProbe[5] out of range (2 live)"},
        {"set-field Probe/x 3", "is not Behaviour.field or Behaviour[k].field"},
        {"set-field Nenhum.campo 3", "no live Nenhum"},
    };
    // The refused lines come after the accepted ones for the same fields, so a refusal that still
    // wrote something would spoil the final values below.
    for (const Case& c : cases) {
        ScriptRun run = RunScript(t, std::string(c.line) + "\n");
        if (*c.failure == '\0') {
            EXPECT_EQ(run.failed, 0) << c.line << ": " << (run.out.empty() ? "" : run.out[0]);
            continue;
        }
        EXPECT_EQ(run.failed, 1) << c.line;
        // ASSERT guards the read of out[0] on the next line.
        ASSERT_EQ(run.out.size(), 1u) << c.line;
        // The table holds only part of each message, so this searches for it inside the printed
        // line.
        EXPECT_NE(run.out[0].find(c.failure), std::string::npos) << run.out[0];
    }
    // Still -42 after the refused "dois" and "1.5", and untouched by the 7 written to the second
    // instance.
    EXPECT_EQ(probe->count, -42);
    EXPECT_EQ(probe->small, 255);
    EXPECT_FLOAT_EQ(probe->speed, 0.125f);
    EXPECT_DOUBLE_EQ(probe->distance, 1000);
    EXPECT_TRUE(probe->ligado);
    EXPECT_EQ(probe->nome, "Zé da Boleia");
    // An enum is set by its number: -1 is Marcha::Re.
    EXPECT_EQ(probe->marcha, Marcha::Re);
    EXPECT_EQ(probe->lista, (std::vector<int>{1, 2})) << "refused values change nothing";
    EXPECT_EQ(t.world().Find("Second")->GetComponent<SetFieldProbe>()->count, 7);
}

// What the command is for: a script sets the clock to midnight and the sky follows.
TEST(SetField, SetsTheSkyClockToMidnight) {
    test::TestWorld t;
    auto* sky = t.world().CreateObject("Ceu")->AddComponent<SkyCalendar>();
    // One frame lets the sky work out its state. It must start in daylight, or the change to night
    // would prove nothing.
    t.Step();
    ASSERT_FALSE(sky->isNight);
    // With minutesPerSecond at 0 the clock stands still, so the hour is still 0 after the wait.
    // The wait gives the sky frames in which to follow the new hour.
    ScriptRun run = RunScript(t,
                              "set-field SkyCalendar.hour 0\n"
                              "set-field SkyCalendar.minutesPerSecond 0\n"
                              "wait 0.1\n"
                              "expect-field SkyCalendar.hour 0\n"
                              "expect-field SkyCalendar.isNight true\n");
    EXPECT_EQ(run.failed, 0) << (run.out.empty() ? "" : run.out[0]);
    // Each of the five lines counts as a pass, the set-field and wait lines too.
    EXPECT_EQ(run.passed, 5);
    // The sun itself must be below the horizon, not just the night flag set.
    EXPECT_LT(sky->sunElevationDeg, -6);
}

}  // namespace
}  // namespace boleia
